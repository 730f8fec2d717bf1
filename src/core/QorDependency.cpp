/*
 * Writes one dependency record as a chunk and reads it back. Save and Load must keep the same
 * order (link id, other node id, name), and GetSaveSize must match what Save writes, since callers
 * size buffers and the header by it.
 */
#include "core/QorDependency.h"

#include "core/QorChunkTags.h"

QorDependency::QorDependency() : name_("Undefined") {}

QorDependency::QorDependency(int32_t otherNodeId, const QorString& name, int32_t type)
    : otherNodeId_(otherNodeId), name_(name), type_(type) {}

std::unique_ptr<QorDependency> QorDependency::MakeCopy() const {
    auto copy = std::make_unique<QorDependency>(otherNodeId_, name_, type_);
    copy->linkId_ = linkId_;
    copy->state_ = state_;
    return copy;
}

int32_t QorDependency::GetSaveSize(int flags) const {
    // The two 32-bit ids take 8 of the 16 bytes; the other 8 are the chunk header.
    return name_.GetSaveSize(flags) + 16;
}

int QorDependency::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_DEPENDENCIES_FIRST, QorDependency::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, linkId_);
    offset = QorChunk::WriteInt32(buffer, offset, otherNodeId_);
    return name_.Save(buffer, offset);
}

int QorDependency::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_DEPENDENCIES_FIRST, header, chunk, next))
        return next;
    // Read into locals first, so that damage found in the name changes no member.
    int32_t linkId = -1;
    int32_t otherNodeId = -1;
    QorString name;
    next = QorChunk::ReadInt32(chunk, next, linkId);
    next = QorChunk::ReadInt32(chunk, next, otherNodeId);
    next = name.Load(chunk, next);
    if (next < 0)
        return QOR_LOAD_FAILED;
    linkId_ = linkId;
    otherNodeId_ = otherNodeId;
    name_ = name;
    state_ = 0;
    type_ = kTypeUndefined;
    // The chunk's end, not next: bytes after the name are passed over.
    return header.end;
}
