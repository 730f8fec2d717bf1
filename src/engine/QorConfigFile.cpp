/*
 * Converts the configuration records to and from one byte image and moves that image to and from
 * disk. SaveConfig builds the whole image in memory before writing; LoadConfig reads the file,
 * passes its bytes to ReadImage and reports problems to the user. BuildImage and ReadImage must go
 * through the records in the same order, because a chunk is found only by where the previous one
 * ended.
 */
#include "engine/QorConfigFile.h"

#include "command/QorCommandTable.h"
#include "core/QorChunk.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "platform/QorFile.h"
#include "platform/QorPaths.h"
#include "platform/QorPrompts.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

constexpr char kMagic[4] = {'Y', 'V', 'C', '1'};
constexpr int kFileHeaderSize = 8;
// Far above any real file (the defaults take about 15 KB); a larger one is read only this far.
constexpr int64_t kMaxPayloadSize = int64_t{64} << 20;

constexpr const char* kCannotOpen = "The config file couldn't not be open.";
constexpr const char* kCannotOpenOrCreate = "The config file couldn't not be open or created.";
constexpr const char* kWrongType = "Incorrect config file type.";

void ShowError(const char* text) {
    QorPrompt::MessageBox(text, std::string(), QorPromptButtons::kOk, QorPromptIcon::kError);
}

// One record's chunk: read it when its header fits the payload, and go on after its length even
// when its body is damaged. False when the header itself does not fit: nothing after it can be found.
template <typename Record> bool LoadRecord(Record& record, const QorLoadBuffer& payload, int& offset) {
    // The header is read here only to learn where the chunk ends; Load starts again from the same
    // offset. If the preferences chunk ends at 57, the next record starts at 57, however far Load
    // got.
    QorChunkHeader header;
    if (QorChunk::ReadHeader(payload, offset, header) < 0)
        return false;
    record.Load(payload, offset);
    offset = header.end;
    return true;
}

} // namespace

namespace QorConfigFile {

std::string DefaultPath() {
    return QorPaths::ConfigFilePath();
}

int64_t GetPayloadSize(const QorConfigRecords& records) {
    // Widening the first term makes the whole sum 64-bit.
    return int64_t{records.preferences.GetSaveSize(0)} + records.colorScheme.GetSaveSize(0) +
           records.viewGrid.GetSaveSize(0) + records.animationGrid.GetSaveSize(0) + records.imagePaths.GetSaveSize(0) +
           records.commandTable.GetSaveSize(0);
}

std::vector<uint8_t> BuildImage(const QorConfigRecords& records) {
    const int64_t payload = GetPayloadSize(records);
    // Offsets are int, so a larger image cannot be addressed. The empty result is the signal that
    // SaveConfig treats as failure.
    if (payload > std::numeric_limits<int32_t>::max() - kFileHeaderSize)
        return {};
    std::vector<uint8_t> image(static_cast<size_t>(payload + kFileHeaderSize));
    uint8_t* buffer = image.data();
    int offset = QorChunk::WriteBytes(buffer, 0, kMagic, 4);
    offset = QorChunk::WriteUInt32(buffer, offset, static_cast<uint32_t>(payload));
    // Save receives no buffer size, so each record must write exactly what its GetSaveSize
    // promised.
    offset = records.preferences.Save(buffer, offset);
    offset = records.colorScheme.Save(buffer, offset);
    offset = records.viewGrid.Save(buffer, offset);
    offset = records.animationGrid.Save(buffer, offset);
    offset = records.imagePaths.Save(buffer, offset);
    records.commandTable.Save(buffer, offset);
    return image;
}

bool SaveConfig(const QorConfigRecords& records, const std::string& path) {
    const std::vector<uint8_t> image = BuildImage(records);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent folder, so there is nothing to create.
    const bool folderReady = folder.empty() || QorPaths::EnsureFolder(folder);
    if (image.empty() || !folderReady || !QorWriteWholeFile(path, image.data(), static_cast<int64_t>(image.size()))) {
        ShowError(kCannotOpen);
        return false;
    }
    return true;
}

QorConfigLoadResult ReadImage(QorConfigRecords& records, const uint8_t* data, int64_t size) {
    if (data == nullptr || size < 4 || std::memcmp(data, kMagic, 4) != 0)
        return QorConfigLoadResult::kWrongType;
    uint32_t stored = 0;
    // With 4 to 7 bytes the magic can match while the length stays 0; the result is still kRead.
    if (size >= kFileHeaderSize)
        std::memcpy(&stored, data + 4, 4);
    const int64_t present = std::max<int64_t>(size - kFileHeaderSize, 0);
    // The smallest bound wins: a stored length of 5000 in a 3008-byte file gives 3000. The cap
    // also keeps the cast to int32_t in range.
    const int64_t length = std::min({int64_t{stored}, present, kMaxPayloadSize});
    const QorLoadBuffer payload(data + kFileHeaderSize, static_cast<int32_t>(length));

    // In file order, each from where the previous ended.
    int offset = 0;
    bool found = LoadRecord(records.preferences, payload, offset);
    // After the first header that does not fit, the remaining records are skipped and keep their
    // values.
    found = found && LoadRecord(records.colorScheme, payload, offset);
    found = found && LoadRecord(records.viewGrid, payload, offset);
    found = found && LoadRecord(records.animationGrid, payload, offset);
    found = found && LoadRecord(records.imagePaths, payload, offset);
    found = found && LoadRecord(records.commandTable, payload, offset);
    return QorConfigLoadResult::kRead;
}

QorConfigLoadResult LoadConfig(QorConfigRecords& records, const std::string& path,
                               const std::function<void(int32_t)>& setUndoDepth) {
    // Both ways out go through this, so the undo depth is delivered after a failure too.
    const auto finish = [&](QorConfigLoadResult result) {
        if (setUndoDepth)
            setUndoDepth(records.preferences.undoDepth);
        return result;
    };

    QorFile file;
    if (file.OpenRead(path) != 0) {
        // Only a missing file is made from the records: an existing one that cannot be read is
        // the user's and must not be replaced by the defaults.
        std::error_code error;
        // A failed check counts as existing; a file that is simply missing leaves error clear.
        const bool exists = std::filesystem::exists(std::filesystem::path(path), error) || error;
        if (!exists)
            SaveConfig(records, path);
        // The result of SaveConfig is not needed, as reopening shows whether the file is there
        // now.
        if (exists || file.OpenRead(path) != 0) {
            ShowError(kCannotOpenOrCreate);
            return finish(QorConfigLoadResult::kCannotOpen);
        }
    }

    const int64_t length = std::min(file.GetLength(), kMaxPayloadSize + kFileHeaderSize);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(length, 0)));
    int64_t count = 0;
    // After a failed read, only the bytes that arrived are kept and parsed.
    if (!bytes.empty() && file.Read(static_cast<int64_t>(bytes.size()), bytes.data(), &count) != 0)
        bytes.resize(static_cast<size_t>(std::max<int64_t>(count, 0)));
    file.Close();

    // An empty file fails the magic test here and is reported as the wrong type.
    const QorConfigLoadResult result = ReadImage(records, bytes.data(), static_cast<int64_t>(bytes.size()));
    if (result == QorConfigLoadResult::kWrongType)
        ShowError(kWrongType);
    return finish(result);
}

} // namespace QorConfigFile
