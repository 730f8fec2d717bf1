#include "platform/QorFile.h"
#include "platform/QorPrompts.h"
#include "render/QorPhotonMaps.h"

#include <vector>

namespace {

bool FailPhotonMapFile(const char* text) {
    QorPrompt::MessageBox(text, "", QorPromptButtons::kOk, QorPromptIcon::kError);
    return false;
}

} // namespace

bool QorPhotonMap::SaveFile(const QorString& name) const {
    const int32_t length = photons_.GetSaveSize();
    std::vector<uint8_t> bytes(static_cast<size_t>(length) + 8);
    int offset = QorChunk::WriteUInt32(bytes.data(), 0, kFileMagic);
    offset = QorChunk::WriteUInt32(bytes.data(), offset, static_cast<uint32_t>(length));
    photons_.Save(bytes.data(), offset);
    // Written whole to a temporary file and renamed, so a failed save leaves the old file.
    if (name.IsEmpty() || !QorWriteWholeFile(name.ToStdString(), bytes.data(), static_cast<int64_t>(bytes.size())))
        return FailPhotonMapFile("The file couln't not be open.");
    return true;
}

bool QorPhotonMap::LoadFile(const QorString& name) {
    std::vector<uint8_t> bytes;
    // A file larger than any photon store is refused before it is read.
    if (name.IsEmpty() || !QorReadWholeFile(name.ToStdString(), bytes, kMaxFileSize))
        return FailPhotonMapFile("The file couln't not be open.");
    return LoadFileBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
}

bool QorPhotonMap::LoadFileBytes(const uint8_t* data, int64_t size) {
    if (size < 0 || size > kMaxFileSize)
        return FailPhotonMapFile("Incorrect file type.");
    const QorLoadBuffer buffer(data, static_cast<int32_t>(size));
    uint32_t magic = 0, length = 0;
    if (QorChunk::ReadUInt32(buffer, 0, magic) == QOR_LOAD_FAILED || magic != kFileMagic)
        return FailPhotonMapFile("Incorrect file type.");
    if (QorChunk::ReadUInt32(buffer, 4, length) == QOR_LOAD_FAILED)
        return FailPhotonMapFile("Incorrect file type.");
    if (length == 0)
        return false;
    // The stated length must be what follows and hold one photon chunk exactly; only then is
    // the store replaced.
    QorChunkHeader header;
    if (static_cast<int64_t>(length) != size - 8 || QorChunk::ReadHeader(buffer, 8, header) == QOR_LOAD_FAILED ||
        !header.Is(QorPhotonArray::kChunkTag) || header.length != static_cast<int32_t>(length) ||
        photons_.Load(buffer, 8) == QOR_LOAD_FAILED)
        return FailPhotonMapFile("Incorrect file type.");
    return true;
}
