/*
 * Packs a resource into a byte image and restores it, both directions agreeing on an 8-byte prefix
 * ahead of the chunk.
 */
#include "shading/QorShadingFiles.h"

#include "core/QorChunk.h"
#include "core/QorResource.h"

#include <cstring>
#include <limits>

std::vector<uint8_t> QorShadingFiles::Image(const QorResource& resource, const char magic[4]) {
    const int32_t length = resource.GetSaveSize(0);
    std::vector<uint8_t> image(static_cast<size_t>(length) + 8);
    int offset = QorChunk::WriteBytes(image.data(), 0, reinterpret_cast<const uint8_t*>(magic), 4);
    offset = QorChunk::WriteUInt32(image.data(), offset, static_cast<uint32_t>(length));
    // The buffer does not grow here, so GetSaveSize has to match what Save writes.
    resource.Save(image.data(), offset);
    return image;
}

bool QorShadingFiles::Load(QorResource& resource, const uint8_t* data, size_t size, const char magic[4], uint16_t tag) {
    if (data == nullptr || size < 8 || std::memcmp(data, magic, 4) != 0)
        return false;
    uint32_t length = 0;
    QorChunk::ReadUInt32(QorLoadBuffer(data, 8), 4, length);
    // The size test above keeps size - 8 from wrapping. A 108-byte image may state at most 100;
    // extra trailing bytes are tolerated. The second limit protects the int32_t cast below.
    if (length > size - 8 || length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return false;
    const QorLoadBuffer chunk(data + 8, static_cast<int32_t>(length));
    QorChunkHeader header;
    if (QorChunk::ReadHeader(chunk, 0, header) < 0 || !header.Is(tag))
        return false;
    return resource.Load(chunk, 0) >= 0;
}
