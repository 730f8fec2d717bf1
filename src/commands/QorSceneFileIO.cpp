#include "commands/QorSceneFileIO.h"

#include "core/QorChunk.h"
#include "core/QorChunkTags.h"
#include "core/QorSceneFile.h"
#include "engine/QorGlobal.h"
#include "platform/QorFile.h"

#include <limits>
#include <memory>

namespace {

QorLoadBuffer View(const std::vector<uint8_t>& bytes) {
    return QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

} // namespace

const char* QorSceneFileIO::GetMessage(OpenResult result) {
    switch (result) {
    case OpenResult::kOk:
        return "";
    case OpenResult::kCannotOpen:
        return "The file could not be open.";
    case OpenResult::kWrongType:
        return "Incorrect file type.";
    case OpenResult::kDecompressionFailed:
        break;
    }
    return "The file decompression failed.";
}

const char* QorSceneFileIO::GetMessage(SaveResult result) {
    switch (result) {
    case SaveResult::kOk:
        return "";
    case SaveResult::kCannotSave:
        return "The file could not be saved.";
    case SaveResult::kCompressionFailed:
        break;
    }
    return "The file compression failed.";
}

QorSceneFileIO::OpenResult QorSceneFileIO::ReadChunk(const QorString& path, std::vector<uint8_t>& chunk) {
    chunk.clear();
    QorFile file;
    if (file.OpenRead(path) != 0)
        return OpenResult::kCannotOpen;
    const int64_t length = file.GetLength();
    if (length < 0)
        return OpenResult::kCannotOpen;
    // Too big to be a scene file: look at the magic only, to tell which answer it gets.
    const int64_t wanted = length > QorSceneFile::kMaxFileSize ? 4 : length;
    std::vector<uint8_t> bytes(static_cast<size_t>(wanted));
    int64_t count = 0;
    if (file.Read(wanted, bytes.data(), &count) != 0 || count != wanted)
        return OpenResult::kCannotOpen;
    file.Close();
    if (wanted != length) {
        std::vector<uint8_t> ignored;
        return QorSceneFile::Read(bytes.data(), wanted, ignored) == QorSceneFile::Status::kWrongType
                   ? OpenResult::kWrongType
                   : OpenResult::kDecompressionFailed;
    }
    switch (QorSceneFile::Read(bytes.data(), length, chunk)) {
    case QorSceneFile::Status::kOk:
        break;
    case QorSceneFile::Status::kWrongType:
        return OpenResult::kWrongType;
    case QorSceneFile::Status::kDamaged:
        return OpenResult::kDecompressionFailed;
    }
    if (!IsSceneChunk(chunk)) {
        chunk.clear();
        return OpenResult::kDecompressionFailed;
    }
    return OpenResult::kOk;
}

bool QorSceneFileIO::IsSceneChunk(const std::vector<uint8_t>& chunk) {
    if (chunk.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    const QorLoadBuffer buffer = View(chunk);
    QorChunkHeader header;
    if (QorChunk::ReadHeader(buffer, 0, header) == QOR_LOAD_FAILED || !header.Is(QOR_CHUNK_SCENE_ROOT) ||
        header.end != buffer.Size())
        return false;
    return QorGlobal::HasSoundLayout(buffer, QorChunk::kHeaderSize, header.end);
}

bool QorSceneFileIO::LoadChunk(QorGlobal& global, const std::vector<uint8_t>& chunk) {
    // Damage that only the records' own readers see is found after the reset: the scene as it was
    // is kept to be put back then.
    const std::vector<uint8_t> before = SaveChunk(global);
    global.Reset();
    if (global.Load(View(chunk), 0) == static_cast<int>(chunk.size()))
        return true;
    global.Reset();
    global.Load(View(before), 0);
    return false;
}

QorSceneFileIO::OpenResult QorSceneFileIO::Open(QorGlobal& global, const QorString& path) {
    std::vector<uint8_t> chunk;
    const OpenResult result = ReadChunk(path, chunk);
    if (result != OpenResult::kOk)
        return result;
    return LoadChunk(global, chunk) ? OpenResult::kOk : OpenResult::kDecompressionFailed;
}

std::vector<uint8_t> QorSceneFileIO::SaveChunk(const QorGlobal& global) {
    const int32_t size = global.GetSaveSize(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size > 0 ? size : 0));
    if (size <= 0 || global.Save(bytes.data(), 0) != size)
        bytes.clear();
    return bytes;
}

QorSceneFileIO::SaveResult QorSceneFileIO::Save(const QorGlobal& global, const QorString& path) {
    // The chunk goes into a buffer that is not zeroed first: the save writes every byte of it.
    const int32_t size = global.GetSaveSize(0);
    if (size <= 0)
        return SaveResult::kCompressionFailed;
    const std::unique_ptr<uint8_t[]> chunk(new uint8_t[static_cast<size_t>(size)]);
    if (global.Save(chunk.get(), 0) != size)
        return SaveResult::kCompressionFailed;
    const std::vector<uint8_t> file = QorSceneFile::Wrap(chunk.get(), size);
    if (file.empty())
        return SaveResult::kCompressionFailed;
    return QorWriteWholeFile(path.ToStdString(), file.data(), static_cast<int64_t>(file.size()))
               ? SaveResult::kOk
               : SaveResult::kCannotSave;
}
