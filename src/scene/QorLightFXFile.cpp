#include "scene/QorLightFXFile.h"

#include "core/QorChunk.h"
#include "core/QorChunkTags.h"
#include "platform/QorFile.h"
#include "scene/QorLightFX.h"

#include <cstring>
#include <memory>

namespace QorLightFXFile {

const char* GetMessage(Result result) {
    switch (result) {
    case Result::kCannotOpen:
        return kCannotOpenText;
    case Result::kIncorrectType:
        return kIncorrectTypeText;
    case Result::kOk:
        break;
    }
    return nullptr;
}

std::vector<uint8_t> Encode(const QorLightFX& effects) {
    const int32_t length = effects.GetSaveSize(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(kHeaderSize) + static_cast<size_t>(length));
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    QorChunk::WriteUInt32(bytes.data(), 4, static_cast<uint32_t>(length));
    effects.Save(bytes.data(), kHeaderSize);
    return bytes;
}

Result Decode(const uint8_t* data, size_t size, QorLightFX& effects) {
    if (data == nullptr || size < static_cast<size_t>(kHeaderSize) || size > static_cast<size_t>(kMaxFileSize) ||
        std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return Result::kIncorrectType;
    uint32_t length = 0;
    QorChunk::ReadUInt32(QorLoadBuffer(data, kHeaderSize), 4, length);
    if (length > size - kHeaderSize)
        return Result::kIncorrectType;
    const QorLoadBuffer chunk(data + kHeaderSize, static_cast<int32_t>(length));
    // The reader skips a chunk of another tag without a word; in a file of its own that is no
    // light effect at all.
    QorChunkHeader header;
    if (QorChunk::ReadHeader(chunk, 0, header) < 0 || !header.Is(QOR_CHUNK_LIGHT_EFFECTS) ||
        header.end != static_cast<int32_t>(length))
        return Result::kIncorrectType;
    // Read into a record of its own: the caller's tracks stay bound to its controls until it
    // takes the whole of the file.
    auto loaded = std::make_unique<QorLightFX>();
    if (loaded->Load(chunk, 0) != static_cast<int>(length))
        return Result::kIncorrectType;
    effects.CopyFrom(*loaded);
    return Result::kOk;
}

Result Read(const std::string& path, QorLightFX& effects) {
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(path, bytes, kMaxFileSize))
        return Result::kCannotOpen;
    return Decode(bytes.data(), bytes.size(), effects);
}

Result Write(const std::string& path, const QorLightFX& effects) {
    const std::vector<uint8_t> bytes = Encode(effects);
    return QorWriteWholeFile(path, bytes.data(), static_cast<int64_t>(bytes.size())) ? Result::kOk
                                                                                     : Result::kCannotOpen;
}

} // namespace QorLightFXFile
