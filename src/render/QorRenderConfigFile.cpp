/*
 * Saves and loads a render configuration as one file: a magic number and a length, then four
 * chunks in fixed order for the settings and the global, caustics and media maps. Saving builds
 * the whole image in memory and writes it only if no non-finite value was met. Loading tries the
 * chunks on scratch objects before it touches the caller's targets, so a refused file leaves them
 * unchanged. A failed save or load shows a message box and returns false.
 */
#include "render/QorRenderConfigFile.h"

#include "core/QorChunk.h"
#include "core/QorChunkTags.h"
#include "platform/QorFile.h"
#include "platform/QorPrompts.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderSettings.h"

#include <array>

namespace {

// The order must match the Save calls in Image and the Load calls in LoadBytes, since Check walks
// the file by it.
constexpr std::array<uint16_t, 4> kChunkTags = {QOR_CHUNK_RENDER_SETTINGS, 0x7100, 0x7200, 0x7300};

bool FailConfigFile(const char* text) {
    QorPrompt::MessageBox(text, "", QorPromptButtons::kOk, QorPromptIcon::kError);
    return false;
}

bool Complete(const QorRenderConfigFile::Targets& targets) {
    return targets.settings != nullptr && targets.global != nullptr && targets.caustics != nullptr &&
           targets.media != nullptr;
}

} // namespace

std::vector<uint8_t> QorRenderConfigFile::Image(const Targets& targets) {
    if (!Complete(targets))
        return {};
    // The stated length leaves out the header, which is what Check compares with. The sizes must
    // agree with what the Save calls write, as the buffer is not grown later.
    const int32_t length = targets.settings->GetSaveSize(0) + targets.global->GetSaveSize(0) +
                           targets.caustics->GetSaveSize(0) + targets.media->GetSaveSize(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(kHeaderSize + length));
    int offset = QorChunk::WriteUInt32(bytes.data(), 0, kMagic);
    offset = QorChunk::WriteInt32(bytes.data(), offset, length);
    offset = targets.settings->Save(bytes.data(), offset);
    offset = targets.global->Save(bytes.data(), offset);
    offset = targets.caustics->Save(bytes.data(), offset);
    targets.media->Save(bytes.data(), offset);
    return bytes;
}

bool QorRenderConfigFile::Save(const QorString& path, const Targets& targets) {
    if (path.IsEmpty() || !Complete(targets))
        return FailConfigFile(kCannotOpen);
    // The scope has to be open before Image runs, because non-finite values are noted while the
    // chunks are being written.
    QorChunk::NonFiniteScope note(QorChunk::NonFinite::kNote);
    const std::vector<uint8_t> bytes = Image(targets);
    if (note.Met())
        return FailConfigFile(kNotFinite);
    if (!QorWriteWholeFile(path.ToStdString(), bytes.data(), static_cast<int64_t>(bytes.size())))
        return FailConfigFile(kCannotOpen);
    return true;
}

bool QorRenderConfigFile::Load(const QorString& path, const Targets& targets) {
    std::vector<uint8_t> bytes;
    if (path.IsEmpty() || !QorReadWholeFile(path.ToStdString(), bytes, kMaxFileSize))
        return FailConfigFile(kCannotOpen);
    return LoadBytes(bytes.data(), static_cast<int64_t>(bytes.size()), targets);
}

// Every chunk is read into a scratch object first (the maps' copies follow no files), so a
// damaged chunk is found before the first real object changes.
bool QorRenderConfigFile::Check(const uint8_t* data, int64_t size, const Targets& targets) {
    const QorLoadBuffer buffer(data, static_cast<int32_t>(size));
    uint32_t magic = 0;
    int32_t length = 0;
    if (QorChunk::ReadUInt32(buffer, 0, magic) == QOR_LOAD_FAILED || magic != kMagic)
        return false;
    // A file shorter or longer than its stated length is refused whole.
    if (QorChunk::ReadInt32(buffer, 4, length) == QOR_LOAD_FAILED || static_cast<int64_t>(length) != size - kHeaderSize)
        return false;
    int offset = kHeaderSize;
    for (uint16_t tag : kChunkTags) {
        QorChunkHeader header;
        if (QorChunk::ReadHeader(buffer, offset, header) == QOR_LOAD_FAILED)
            return false;
        // Another tag is skipped by its reader; only its own chunk must read whole.
        int end = header.end;
        if (header.Is(tag)) {
            if (tag == QOR_CHUNK_RENDER_SETTINGS) {
                QorRenderSettings scratch;
                // Starting from the current settings gives the trial load the same state that the
                // real one will start from.
                scratch.CopyFrom(*targets.settings);
                end = scratch.Load(buffer, offset);
            } else if (tag == 0x7100) {
                QorGlobalMap scratch;
                scratch.followFiles = false;
                end = scratch.Load(buffer, offset);
            } else {
                QorPhotonMap scratch(tag == 0x7200 ? QorPhotonMap::kCaustics : QorPhotonMap::kMedia);
                scratch.followFiles = false;
                end = scratch.Load(buffer, offset);
            }
        }
        // A reader that fails or stops anywhere but at the chunk's stated end refuses the file.
        if (end != header.end)
            return false;
        offset = end;
    }
    // Bytes left over after the fourth chunk refuse the file too.
    return offset == static_cast<int>(size);
}

bool QorRenderConfigFile::LoadBytes(const uint8_t* data, int64_t size, const Targets& targets) {
    if (!Complete(targets))
        return FailConfigFile(kCannotOpen);
    // The size limits are tested before Check, which narrows the size to 32 bits and subtracts the
    // header from it.
    if (data == nullptr || size < kHeaderSize || size > kMaxFileSize || !Check(data, size, targets))
        return FailConfigFile(kWrongType);
    const QorLoadBuffer buffer(data, static_cast<int32_t>(size));
    QorRenderSettings& settings = *targets.settings;
    // The scene's own output and camera stay.
    const QorString fileName = settings.GetFileName();
    const QorString folder = settings.GetOutputFolder();
    const int32_t format = settings.GetFormat();
    const int32_t camera = settings.GetCamera();
    // Each Load returns where the next chunk starts, so the calls must keep this order. The
    // results are not tested here because Check has already read the same bytes through.
    int offset = settings.Load(buffer, kHeaderSize);
    offset = targets.global->Load(buffer, offset);
    offset = targets.caustics->Load(buffer, offset);
    targets.media->Load(buffer, offset);
    settings.SetFileName(fileName);
    settings.SetOutputFolder(folder);
    settings.SetFormat(format);
    settings.SetCamera(camera);
    return true;
}
