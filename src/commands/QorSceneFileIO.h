#pragma once

#include "core/QorString.h"
#include "platform/QorByteBlock.h"

#include <cstdint>
#include <vector>

class QorGlobal;

// Moving the whole scene between the engine and a scene file (.yvf, see core/QorSceneFile).
//
// Opening never gives up the open scene for a bad file or for want of memory: the whole file is
// read, its header, its compressed data and the layout of its root chunk are checked, what it
// builds is planned against the memory the process can get, and its records are read once, into a
// world, resources and settings of their own that then become the scene whole (QorGlobal::Replace);
// a file that fails any of these, or memory that runs out at any point, leaves the scene, its undo
// lists and its selection as they were.
//
// Saving never writes a file that opening refuses as too deep: no edit builds such a tree, and a
// save of one fails. Nor one that holds a value that is not finite, which the reader refuses too:
// such a save fails, naming the node or resource that holds it, and the scene stays as it is. Saving writes a temporary
// file beside the target and renames it over the target only when the compression and every write succeeded, so a
// failed save leaves the old file as it was.
namespace QorSceneFileIO {

// kDamaged: the payload decompressed to a scene root of sound layout whose records do not read.
// kNoMemory: the header's uncompressed size, or the plan of what the file builds, does not fit the
// memory the process can get, or memory ran out while it was read.
enum class OpenResult : int32_t { kOk, kCannotOpen, kWrongType, kDecompressionFailed, kDamaged, kNoMemory };
// kTooDeep: the tree nests deeper than QorWorld::kMaxDepth, which the scene reader refuses.
// kNotFinite: the scene holds a value that is not finite (infinite or not a number).
// kTooLarge: the scene's save passes what a scene file can hold (QorSceneFile::GetSaveLimit).
// kNoMemory: memory ran out while the scene was saved or compressed; nothing was written.
enum class SaveResult : int32_t { kOk, kCannotSave, kCompressionFailed, kTooDeep, kNotFinite, kTooLarge, kNoMemory };

// The command messages of the failures ("" for kOk).
const char* GetMessage(OpenResult result);
const char* GetMessage(SaveResult result);

// The scene root chunk a file holds, checked whole; the engine is not touched.
OpenResult ReadChunk(const QorString& path, std::vector<uint8_t>& chunk);
// Whether a decompressed payload is exactly one scene root chunk of sound layout.
bool IsSceneChunk(const std::vector<uint8_t>& chunk);
// Replaces the open scene by the chunk's (which must have passed IsSceneChunk), planned and read as
// an open reads it. False leaves the open scene (see above).
bool LoadChunk(QorGlobal& global, const std::vector<uint8_t>& chunk);

// ReadChunk, then LoadChunk.
OpenResult Open(QorGlobal& global, const QorString& path);
// failure, when given, receives the message of a failure: for kNotFinite it names what holds the value,
// for kTooLarge it gives the scene's size and the limit; nothing is written then.
SaveResult Save(const QorGlobal& global, const QorString& path, QorString* failure = nullptr);

// The scene root chunk the engine saves; empty when the scene cannot be saved.
std::vector<uint8_t> SaveChunk(const QorGlobal& global);
// The same in a block that is not zeroed before the save writes it: what a save and an open use.
QorByteBlock WriteChunk(const QorGlobal& global);

} // namespace QorSceneFileIO
