#include "scene/QorConstrainManager.h"

#include "core/QorChunkTags.h"

namespace {

constexpr uint16_t kManagerTag = QOR_CHUNK_CONSTRAINTS_FIRST + 0x10;
// Id, type code and at least a chunk header.
constexpr int kMinEntrySize = 16;

} // namespace

QorConstrainManager::QorConstrainManager(QorWorldNode* owner) : owner_(owner) {}

QorConstrainManager::~QorConstrainManager() = default;

void QorConstrainManager::EvaluateAll() {
    ++evaluationCount_;
}

void QorConstrainManager::ApplyAtTime(double time) {
    EvaluateAll();
}

void QorConstrainManager::CopyFrom(QorWorldNode* owner, const QorConstrainManager& other) {
    owner_ = owner;
    nextId_ = other.nextId_;
}

int32_t QorConstrainManager::GetSaveSize(int flags) const {
    return 12;
}

int QorConstrainManager::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kManagerTag, QorConstrainManager::GetSaveSize(0));
    return QorChunk::WriteInt32(buffer, offset, 0);
}

int QorConstrainManager::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, kManagerTag, header, chunk, next))
        return next;
    int32_t count = 0;
    next = QorChunk::ReadCount(chunk, next, count, kMinEntrySize);
    for (int32_t i = 0; i < count && next >= 0; ++i) {
        int32_t id = 0;
        int32_t typeCode = 0;
        QorChunkHeader entry;
        next = QorChunk::ReadInt32(chunk, next, id);
        next = QorChunk::ReadInt32(chunk, next, typeCode);
        next = QorChunk::ReadHeader(chunk, next, entry);
        if (next >= 0)
            next = entry.end;
    }
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}
