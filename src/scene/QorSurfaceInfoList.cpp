#include "scene/QorSurfaceInfoList.h"

namespace {

constexpr uint16_t kListTag = 0x2110;
// Id and at least a chunk header.
constexpr int kMinRecordSize = 12;

} // namespace

QorSurfaceInfoList::QorSurfaceInfoList(QorWorldNode* owner) : owner_(owner) {}

QorSurfaceInfoList::~QorSurfaceInfoList() = default;

void QorSurfaceInfoList::CopyFrom(QorWorldNode* owner, const QorSurfaceInfoList& other) {
    owner_ = owner;
    nextId_ = other.nextId_;
}

int32_t QorSurfaceInfoList::GetSaveSize(int flags) const {
    return 16;
}

int QorSurfaceInfoList::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kListTag, QorSurfaceInfoList::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, 0);
    return QorChunk::WriteInt32(buffer, offset, nextId_);
}

int QorSurfaceInfoList::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(kListTag))
        return header.end;

    const QorLoadBuffer chunk = buffer.Limit(header.end);
    int32_t count = 0;
    next = QorChunk::ReadCount(chunk, next, count, kMinRecordSize);
    for (int32_t i = 0; i < count && next >= 0; ++i) {
        int32_t id = 0;
        QorChunkHeader record;
        next = QorChunk::ReadInt32(chunk, next, id);
        next = QorChunk::ReadHeader(chunk, next, record);
        if (next >= 0)
            next = record.end;
    }
    int32_t nextId = 1;
    if (QorChunk::ReadInt32(chunk, next, nextId) < 0)
        return QOR_LOAD_FAILED;
    nextId_ = nextId;
    return header.end;
}
