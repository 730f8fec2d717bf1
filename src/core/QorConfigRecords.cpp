/*
 * Stores three kinds of preference record as tagged chunks and reads them back. Each Save writes a
 * header with the chunk's full length and then the fields in a fixed order, which the matching
 * Load must repeat because nothing in the chunk names a field. Each Load reads into temporaries
 * and touches the object only once the whole chunk has been read. The two settings records have a
 * constant size, while the path list adds up its own from the strings it owns.
 */
#include "core/QorConfigRecords.h"

#include "core/QorChunkTags.h"

#include <algorithm>
#include <memory>
#include <vector>

int QorStructPreferences::Save(uint8_t* buffer, int offset) const {
    // The length covers the header too: 8 header bytes, three integers (12), five single bytes (5)
    // and four doubles (32) make 57. A field added here must also go into kSaveSize and into Load
    // at the same place.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_PREFERENCES, kSaveSize);
    offset = QorChunk::WriteInt32(buffer, offset, undoDepth);
    offset = QorChunk::WriteInt32(buffer, offset, gliderAcceleration);
    offset = QorChunk::WriteInt32(buffer, offset, jpegQuality);
    offset = QorChunk::WriteUInt8(buffer, offset, viewTooltips);
    offset = QorChunk::WriteUInt8(buffer, offset, selectWithLeftButton);
    offset = QorChunk::WriteDouble(buffer, offset, normalVectorsLength);
    offset = QorChunk::WriteDouble(buffer, offset, selectScale);
    offset = QorChunk::WriteUInt8(buffer, offset, antialiasing);
    offset = QorChunk::WriteUInt8(buffer, offset, showLightCameraObjects);
    offset = QorChunk::WriteUInt8(buffer, offset, helperTransparency);
    offset = QorChunk::WriteDouble(buffer, offset, adjustment);
    return QorChunk::WriteDouble(buffer, offset, maxSceneSize);
}

int QorStructPreferences::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_PREFERENCES, header, chunk, next))
        return next;
    // Starts from the default values and replaces this object in one assignment at the end, so a
    // failure halfway leaves no mixture of old and new settings.
    QorStructPreferences read;
    next = QorChunk::ReadInt32(chunk, next, read.undoDepth);
    next = QorChunk::ReadInt32(chunk, next, read.gliderAcceleration);
    next = QorChunk::ReadInt32(chunk, next, read.jpegQuality);
    next = QorChunk::ReadUInt8(chunk, next, read.viewTooltips);
    next = QorChunk::ReadUInt8(chunk, next, read.selectWithLeftButton);
    next = QorChunk::ReadDouble(chunk, next, read.normalVectorsLength);
    next = QorChunk::ReadDouble(chunk, next, read.selectScale);
    next = QorChunk::ReadUInt8(chunk, next, read.antialiasing);
    next = QorChunk::ReadUInt8(chunk, next, read.showLightCameraObjects);
    next = QorChunk::ReadUInt8(chunk, next, read.helperTransparency);
    next = QorChunk::ReadDouble(chunk, next, read.adjustment);
    next = QorChunk::ReadDouble(chunk, next, read.maxSceneSize);
    // Only the last result is tested: the chain relies on a failed read's negative offset passing
    // through the reads after it.
    if (next < 0)
        return QOR_LOAD_FAILED;
    // Only depths below 1 are replaced: 0 becomes 4, while a stored 3 stays 3 and a stored 40
    // stays 40.
    if (read.undoDepth < 1)
        read.undoDepth = kUndoDepthMin;
    // Limited at both ends, unlike the undo depth: 150 becomes 100 and -5 becomes 0.
    read.jpegQuality = std::clamp(read.jpegQuality, kJpegQualityMin, kJpegQualityMax);
    *this = read;
    // Continues from the end the header gives, not from the last field read, so extra bytes at the
    // end of the chunk are stepped over.
    return header.end;
}

int QorStructGrid::Save(uint8_t* buffer, int offset) const {
    // 8 header bytes, six doubles (48), two integers (8) and one byte make the 65 of kSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_GRID, kSaveSize);
    offset = QorChunk::WriteDouble(buffer, offset, primaryDensity);
    offset = QorChunk::WriteDouble(buffer, offset, secondaryDensity);
    offset = QorChunk::WriteInt32(buffer, offset, primarySubdivisions);
    offset = QorChunk::WriteInt32(buffer, offset, secondarySubdivisions);
    offset = QorChunk::WriteUInt8(buffer, offset, uniform);
    offset = QorChunk::WriteDouble(buffer, offset, perspectiveSize);
    offset = QorChunk::WriteDouble(buffer, offset, axisLineThickness);
    offset = QorChunk::WriteDouble(buffer, offset, lineThickness);
    return QorChunk::WriteDouble(buffer, offset, subdivisionLineThickness);
}

int QorStructGrid::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_GRID, header, chunk, next))
        return next;
    QorStructGrid read;
    next = QorChunk::ReadDouble(chunk, next, read.primaryDensity);
    next = QorChunk::ReadDouble(chunk, next, read.secondaryDensity);
    next = QorChunk::ReadInt32(chunk, next, read.primarySubdivisions);
    next = QorChunk::ReadInt32(chunk, next, read.secondarySubdivisions);
    next = QorChunk::ReadUInt8(chunk, next, read.uniform);
    next = QorChunk::ReadDouble(chunk, next, read.perspectiveSize);
    next = QorChunk::ReadDouble(chunk, next, read.axisLineThickness);
    next = QorChunk::ReadDouble(chunk, next, read.lineThickness);
    next = QorChunk::ReadDouble(chunk, next, read.subdivisionLineThickness);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // Just the lower limit is enforced: 0 or -3 becomes 1, but 500 stays although the dialog stops
    // at 100.
    read.primarySubdivisions = std::max(read.primarySubdivisions, kSubdivisionsMin);
    read.secondarySubdivisions = std::max(read.secondarySubdivisions, kSubdivisionsMin);
    *this = read;
    return header.end;
}

// The strings come from new in Add and from released pointers in Load, so the list has to delete
// them along with its entries.
QorImagePathList::~QorImagePathList() {
    paths_.RemoveAll(true);
}

QorString QorImagePathList::GetAt(int index) const {
    const QorString* path = paths_.GetAt(index);
    return path != nullptr ? *path : QorString();
}

bool QorImagePathList::SetAt(int index, const QorString& path) {
    QorString* stored = paths_.GetAt(index);
    if (stored == nullptr)
        return false;
    *stored = path;
    return true;
}

void QorImagePathList::Add(const QorString& path) {
    paths_.Append(new QorString(path));
}

bool QorImagePathList::RemoveAt(int index) {
    QorString* path = paths_.GetAt(index);
    // An index outside the list gives null, and the test then keeps Remove from being called.
    return path != nullptr && paths_.Remove(path, true);
}

int32_t QorImagePathList::GetSaveSize(int flags) const {
    // 8 header bytes and the 4 of the count, which is the whole chunk for an empty list. Save
    // writes this sum into the header before the strings, so it must equal the bytes that follow.
    int32_t size = 12;
    for (int i = 0; i < paths_.GetCount(); ++i)
        size += paths_.GetAt(i)->GetSaveSize(flags);
    return size;
}

int QorImagePathList::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_IMAGE_PATHS, GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, paths_.GetCount());
    for (int i = 0; i < paths_.GetCount(); ++i)
        offset = paths_.GetAt(i)->Save(buffer, offset);
    return offset;
}

int QorImagePathList::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_IMAGE_PATHS, header, chunk, next))
        return next;
    int32_t count = 0;
    // The 4 is the least number of bytes one stored path takes, which bounds the count by the
    // chunk's size before memory is reserved for it.
    next = QorChunk::ReadCount(chunk, next, count, 4);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // Owns the strings until all have been read, so an early return frees them and leaves the list
    // untouched.
    std::vector<std::unique_ptr<QorString>> read;
    read.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto path = std::make_unique<QorString>();
        next = path->Load(chunk, next);
        if (next < 0)
            return QOR_LOAD_FAILED;
        read.push_back(std::move(path));
    }
    // Ownership passes to the list here. Existing paths stay in front and duplicates are kept: two
    // paths and a chunk of three give five.
    for (auto& path : read)
        paths_.Append(path.release());
    return header.end;
}
