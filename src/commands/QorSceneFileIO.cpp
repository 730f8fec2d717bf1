#include "commands/QorSceneFileIO.h"

#include "commands/QorScenePlan.h"

#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrResource.h"
#include "core/QorChunk.h"
#include "core/QorChunkTags.h"
#include "core/QorSceneFile.h"
#include "engine/QorGlobal.h"
#include "interchange/import/QorImportPlan.h"
#include "platform/QorFile.h"
#include "platform/QorMemoryRoom.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorObject.h"
#include "scene/QorTransformFinite.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <vector>

const char* QorSceneFileIO::GetMessage(OpenResult result) {
    switch (result) {
    case OpenResult::kOk:
        return "";
    case OpenResult::kCannotOpen:
        return "The file could not be open.";
    case OpenResult::kWrongType:
        return "Incorrect file type.";
    case OpenResult::kDamaged:
        return "The file is damaged and could not be read.";
    case OpenResult::kNoMemory:
        return QorImportPlan::kNoMemory;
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
    case SaveResult::kTooDeep:
        return "The scene tree nests deeper than a scene file can hold.";
    case SaveResult::kNotFinite:
        return "The file could not be saved: the scene holds a value that is not finite.";
    case SaveResult::kTooLarge:
        return "The scene is too large to be saved.";
    case SaveResult::kNoMemory:
        return QorImportPlan::kNoMemory;
    case SaveResult::kCompressionFailed:
        break;
    }
    return "The file compression failed.";
}

namespace {

bool IsSceneBytes(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    const QorLoadBuffer buffer(data, static_cast<int32_t>(size));
    QorChunkHeader header;
    if (QorChunk::ReadHeader(buffer, 0, header) == QOR_LOAD_FAILED || !header.Is(QOR_CHUNK_SCENE_ROOT) ||
        header.end != buffer.Size())
        return false;
    return QorGlobal::HasSoundLayout(buffer, QorChunk::kHeaderSize, header.end);
}

// The file's scene root chunk, checked whole, in a block no one zeroed first. A chunk the process
// cannot hold beside the open scene (sceneBytes, its save size) is refused for memory, not as damage.
QorSceneFileIO::OpenResult ReadBlock(const QorString& path, QorByteBlock& chunk, uint64_t sceneBytes = 0) {
    using QorSceneFileIO::OpenResult;
    chunk = QorByteBlock();
    QorFile file;
    if (file.OpenRead(path) != 0)
        return OpenResult::kCannotOpen;
    const int64_t length = file.GetLength();
    if (length < 0)
        return OpenResult::kCannotOpen;
    // Too big to be a scene file: look at the magic only, to tell which answer it gets.
    const int64_t wanted = length > QorSceneFile::kMaxFileSize ? 4 : length;
    QorByteBlock bytes(static_cast<size_t>(wanted));
    int64_t count = 0;
    if (file.Read(wanted, bytes.Data(), &count) != 0 || count != wanted)
        return OpenResult::kCannotOpen;
    file.Close();
    if (wanted != length) {
        std::vector<uint8_t> ignored;
        return QorSceneFile::Read(bytes.Data(), wanted, ignored) == QorSceneFile::Status::kWrongType
                   ? OpenResult::kWrongType
                   : OpenResult::kDecompressionFailed;
    }
    const auto fits = [sceneBytes](uint32_t uncompressed) {
        return uncompressed <= QorImportPlan::MeasureRoom(uncompressed, sceneBytes).available;
    };
    switch (QorSceneFile::Read(bytes.Data(), length, chunk, fits)) {
    case QorSceneFile::Status::kOk:
        break;
    case QorSceneFile::Status::kNoRoom:
        return OpenResult::kNoMemory;
    case QorSceneFile::Status::kWrongType:
        return OpenResult::kWrongType;
    case QorSceneFile::Status::kDamaged:
        return OpenResult::kDecompressionFailed;
    }
    if (!IsSceneBytes(chunk.Data(), chunk.Size())) {
        chunk = QorByteBlock();
        return OpenResult::kDecompressionFailed;
    }
    return OpenResult::kOk;
}

// A node's not-listed byte is not saved: the lights that keep their target out of the scene tree
// (ambient, point, object) set it again, so the tree lists what it listed before the save.
void ListLightTargetsAsCreated(const QorGlobal& global) {
    const QorWorld* world = global.GetWorld();
    if (world == nullptr)
        return;
    for (QorWorldNode* node : world->GetNodes(0, true)) {
        const QorModifierStackEntry* entry = node->GetStack().GetCount() > 0 ? node->GetStack().GetEntry(0) : nullptr;
        if (auto* light = entry != nullptr ? dynamic_cast<QorModifierCtrLight*>(entry->modifier) : nullptr)
            light->ListTargetForType();
    }
}

QorSceneFileIO::OpenResult LoadBytes(QorGlobal& global, const uint8_t* data, size_t size) {
    using QorSceneFileIO::OpenResult;
    const QorLoadBuffer buffer(data, static_cast<int32_t>(size));
    const int32_t sceneBytes = global.GetSaveSize(0);
    if (!QorScenePlan::Check(QorScenePlan::Count(buffer, 0), sceneBytes > 0 ? static_cast<uint64_t>(sceneBytes) : 0)
             .fits)
        return OpenResult::kNoMemory;
    switch (global.Replace(buffer, 0)) {
    case QorGlobal::ReplaceResult::kReplaced:
        break;
    case QorGlobal::ReplaceResult::kDamaged:
        return OpenResult::kDamaged;
    case QorGlobal::ReplaceResult::kNoMemory:
        return OpenResult::kNoMemory;
    }
    ListLightTargetsAsCreated(global);
    return OpenResult::kOk;
}

} // namespace

QorSceneFileIO::OpenResult QorSceneFileIO::ReadChunk(const QorString& path, std::vector<uint8_t>& chunk) {
    chunk.clear();
    QorByteBlock block;
    const OpenResult result = ReadBlock(path, block);
    if (result == OpenResult::kOk)
        chunk.assign(block.Data(), block.Data() + block.Size());
    return result;
}

bool QorSceneFileIO::IsSceneChunk(const std::vector<uint8_t>& chunk) {
    return IsSceneBytes(chunk.data(), chunk.size());
}

bool QorSceneFileIO::LoadChunk(QorGlobal& global, const std::vector<uint8_t>& chunk) {
    return LoadBytes(global, chunk.data(), chunk.size()) == OpenResult::kOk;
}

QorSceneFileIO::OpenResult QorSceneFileIO::Open(QorGlobal& global, const QorString& path) {
    // The file and its payload are held before the scene is touched: memory that runs out there
    // leaves the scene as it is.
    try {
        QorByteBlock chunk;
        const int32_t sceneBytes = global.GetWorld() != nullptr ? global.GetSaveSize(0) : 0;
        const OpenResult result = ReadBlock(path, chunk, sceneBytes > 0 ? static_cast<uint64_t>(sceneBytes) : 0);
        if (result != OpenResult::kOk)
            return result;
        return LoadBytes(global, chunk.Data(), chunk.Size());
    } catch (const std::bad_alloc&) {
        return OpenResult::kNoMemory;
    }
}

std::vector<uint8_t> QorSceneFileIO::SaveChunk(const QorGlobal& global) {
    const QorByteBlock block = WriteChunk(global);
    return std::vector<uint8_t>(block.Data(), block.Data() + block.Size());
}

QorByteBlock QorSceneFileIO::WriteChunk(const QorGlobal& global) {
    // Not zeroed first: the save writes every byte of it.
    const int32_t size = global.GetSaveSize(0);
    if (size <= 0)
        return {};
    QorByteBlock chunk(static_cast<size_t>(size));
    if (global.Save(chunk.Data(), 0) != size)
        return {};
    return chunk;
}

namespace {

// The chunk and the file of the last save, kept for the next: a save writes into pages it has used
// before instead of hundreds of megabytes the kernel must clear first. Between saves the chunk's
// pages may go back to the system if it runs short.
std::mutex gSaveBuffersLock;
QorByteBlock gSaveChunk;
std::vector<uint8_t> gSaveFile;

// The buffers are kept only to be quicker: whoever measures the room the process has (an open, an
// import, a picture) gets them back first. Left alone while a save uses them.
void ReleaseSaveBuffers() {
    QorByteBlock chunk;
    std::vector<uint8_t> file;
    {
        std::unique_lock<std::mutex> lock(gSaveBuffersLock, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        chunk = std::move(gSaveChunk);
        file.swap(gSaveFile);
    }
}

// The texts of a save refused for a value that is not finite; %s is a name.
constexpr const char* kNotFiniteInNode =
    "The file could not be saved: the node \"%s\" holds a value that is not finite (%s).";
constexpr const char* kNotFiniteInResource =
    "The file could not be saved: the resource \"%s\" holds a value that is not finite.";
// A light's or camera's resource (its light effects too) is named by the node the user finds it as.
constexpr const char* kNotFiniteInLight =
    "The file could not be saved: the light \"%s\" holds a value that is not finite.";
constexpr const char* kNotFiniteInCamera =
    "The file could not be saved: the camera \"%s\" holds a value that is not finite.";
constexpr const char* kNotFiniteInSettings =
    "The file could not be saved: the scene settings hold a value that is not finite.";
constexpr const char* kPartTransformation = "its transformation";
constexpr const char* kPartGeometry = "its geometry";
constexpr const char* kPartConstructor = "its constructor";
constexpr const char* kPartFields = "its fields";

// The text with its "%s" marks replaced by name, then part.
QorString Format(const char* text, const QorString& name, const char* part = "") {
    std::string out(text);
    for (const std::string& piece : {name.ToStdString(), std::string(part)})
        if (const size_t at = out.find("%s"); at != std::string::npos)
            out.replace(at, 2, piece);
    return QorString(out.c_str());
}

// Whether the node's constructor holds the resource or made it.
bool BuildsFrom(const QorWorldNode& node, const QorResource* resource) {
    const QorModifierStack& stack = node.GetStack();
    const QorModifierStackEntry* entry = stack.GetCount() > 0 ? stack.GetEntry(0) : nullptr;
    if (const auto* collapsed =
            entry != nullptr ? dynamic_cast<const QorModifierCtrCollapsed*>(entry->modifier) : nullptr;
        collapsed != nullptr && collapsed->GetResource() == resource)
        return true;
    return stack.GetConstructorResource() == resource;
}

// The node whose camera or light constructor owns the resource, or null.
const QorWorldNode* OwnerOf(const QorGlobal& global, const QorResource* resource) {
    for (const QorWorldNode* node : global.GetWorld()->GetNodes(0, true)) {
        const QorModifierStack& stack = node->GetStack();
        const QorModifierStackEntry* entry = stack.GetCount() > 0 ? stack.GetEntry(0) : nullptr;
        const auto* constructor =
            entry != nullptr ? dynamic_cast<const QorModifierCtrResource*>(entry->modifier) : nullptr;
        if (constructor != nullptr && constructor->GetResourceId() == resource->GetId())
            return node;
    }
    return nullptr;
}

// The message naming what holds the first value that is not finite: a node (its own fields), or a
// resource, named by the node it builds or that owns it when there is one.
QorString DescribeNotFinite(const QorGlobal& global, const QorBaseClass* culprit) {
    if (const auto* node = dynamic_cast<const QorWorldNode*>(culprit))
        return Format(kNotFiniteInNode, node->GetName(),
                      QorTransformFinite::IsFinite(*node) ? kPartFields : kPartTransformation);
    if (const auto* resource = dynamic_cast<const QorResource*>(culprit)) {
        const int32_t kind = resource->GetKind();
        if (kind == QorResource::kLight || kind == QorResource::kCamera)
            if (const QorWorldNode* owner = OwnerOf(global, resource))
                return Format(kind == QorResource::kLight ? kNotFiniteInLight : kNotFiniteInCamera, owner->GetName());
        for (const QorWorldNode* node : global.GetWorld()->GetNodes(0, true))
            if (BuildsFrom(*node, resource))
                return Format(kNotFiniteInNode, node->GetName(),
                              dynamic_cast<const QorObject*>(resource) != nullptr ? kPartGeometry : kPartConstructor);
        return Format(kNotFiniteInResource, resource->GetName());
    }
    return QorString(kNotFiniteInSettings);
}

} // namespace

QorSceneFileIO::SaveResult QorSceneFileIO::Save(const QorGlobal& global, const QorString& path, QorString* failure) {
    const auto fail = [failure](SaveResult result, const QorString& text = QorString()) {
        if (failure != nullptr)
            *failure = text.IsEmpty() ? QorString(GetMessage(result)) : text;
        return result;
    };
    if (const QorWorldNode* root = global.GetWorld()->GetRoot();
        root != nullptr && QorNodeHierarchy::GetHeight(*root) > QorWorld::kMaxDepth)
        return fail(SaveResult::kTooDeep);
    // Refused before anything is written: a scene file cannot state a larger size.
    const int32_t size = global.GetSaveSize(0);
    if (size < 0 || static_cast<uint32_t>(size) > QorSceneFile::GetSaveLimit())
        return fail(SaveResult::kTooLarge,
                    QorString(QorSceneFile::TooLargeText(size < 0 ? 0 : static_cast<uint64_t>(size)).c_str()));
    if (size == 0)
        return fail(SaveResult::kCompressionFailed);
    static const bool registered = QorMemoryRoom::AddKeptMemory(ReleaseSaveBuffers);
    (void)registered;
    std::unique_lock<std::mutex> lock(gSaveBuffersLock);
    // Memory that runs out anywhere here leaves the old file and the scene as they were.
    QorSceneFile::WrapResult wrapped = QorSceneFile::WrapResult::kFailed;
    try {
        if (gSaveChunk.Size() < static_cast<size_t>(size)) {
            gSaveChunk = QorByteBlock();
            gSaveChunk = QorByteBlock(static_cast<size_t>(size));
        }
        QorChunk::NonFiniteScope note(QorChunk::NonFinite::kNote);
        const bool saved = global.Save(gSaveChunk.Data(), 0) == size;
        if (saved && note.Met()) {
            gSaveChunk.FreeLazily();
            lock.unlock();
            return fail(SaveResult::kNotFinite, DescribeNotFinite(global, note.Culprit()));
        }
        if (saved)
            wrapped = QorSceneFile::WrapInto(gSaveChunk.Data(), size, gSaveFile);
    } catch (const std::bad_alloc&) {
        wrapped = QorSceneFile::WrapResult::kNoMemory;
    }
    gSaveChunk.FreeLazily();
    if (wrapped != QorSceneFile::WrapResult::kOk) {
        // What the failed save took is given back at once: the memory is what the user lacks.
        if (wrapped == QorSceneFile::WrapResult::kNoMemory) {
            gSaveChunk = QorByteBlock();
            std::vector<uint8_t>().swap(gSaveFile);
        }
        return fail(wrapped == QorSceneFile::WrapResult::kNoMemory ? SaveResult::kNoMemory
                                                                   : SaveResult::kCompressionFailed);
    }
    return QorWriteWholeFile(path.ToStdString(), gSaveFile.data(), static_cast<int64_t>(gSaveFile.size()))
               ? SaveResult::kOk
               : fail(SaveResult::kCannotSave);
}
