#include "scene/QorSurfaceInfoList.h"

#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorSurfaceTags.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// An id and a record's header at the least.
constexpr int kMinRecordSize = 4 + QorChunk::kHeaderSize;

} // namespace

QorSurfaceInfoList::QorSurfaceInfoList(QorWorldNode* owner) : owner_(owner) {}

QorSurfaceInfoList::~QorSurfaceInfoList() {
    RemoveAll();
}

int32_t QorSurfaceInfoList::Add(QorSurfaceInfo* record) {
    if (record == nullptr)
        return -1;
    const int32_t id = loading_ != 0 ? forcedId_ : nextId_++;
    record->SetId(id);
    record->SetList(this);
    records_.Append(record, id);
    return id;
}

QorSurfaceInfo* QorSurfaceInfoList::FindById(int32_t id) const {
    for (int i = 0; i < records_.GetCount(); ++i) {
        QorSurfaceInfo* record = records_.GetAt(i);
        if (record != nullptr && record->GetId() == id)
            return record;
    }
    return nullptr;
}

void QorSurfaceInfoList::Remove(QorSurfaceInfo* record) {
    if (record != nullptr)
        records_.Remove(record, true);
}

int32_t QorSurfaceInfoList::RemoveByIds(const std::unordered_set<int32_t>& ids) {
    const std::vector<std::pair<int32_t, QorSurfaceInfo*>> removed = TakeByIds(ids);
    for (const auto& [index, record] : removed)
        delete record;
    return static_cast<int32_t>(removed.size());
}

std::vector<std::pair<int32_t, QorSurfaceInfo*>> QorSurfaceInfoList::TakeByIds(const std::unordered_set<int32_t>& ids) {
    std::vector<std::pair<int32_t, QorSurfaceInfo*>> taken;
    if (ids.empty())
        return taken;
    // The list is rebuilt from the records that stay: one pass, however many go.
    std::vector<QorSurfaceInfo*> kept;
    kept.reserve(static_cast<size_t>(records_.GetCount()));
    for (int i = 0; i < records_.GetCount(); ++i) {
        QorSurfaceInfo* record = records_.GetAt(i);
        if (ids.count(record->GetId()) != 0)
            taken.emplace_back(i, record);
        else
            kept.push_back(record);
    }
    if (taken.empty())
        return taken;
    records_.RemoveAll(false);
    for (QorSurfaceInfo* record : kept)
        records_.Append(record, record->GetId());
    for (const auto& [index, record] : taken) {
        record->GetMapping().CloseEditor();
        record->ReleaseStartSurface();
        record->ReleaseRenderSurface();
        record->ReleaseEndSurface();
    }
    return taken;
}

void QorSurfaceInfoList::InsertTaken(const std::vector<std::pair<int32_t, QorSurfaceInfo*>>& taken) {
    if (taken.empty())
        return;
    std::vector<QorSurfaceInfo*> staying;
    staying.reserve(static_cast<size_t>(records_.GetCount()));
    for (int i = 0; i < records_.GetCount(); ++i)
        staying.push_back(records_.GetAt(i));
    records_.RemoveAll(false);
    size_t next = 0;
    const auto append = [&](QorSurfaceInfo* record) {
        record->SetList(this);
        records_.Append(record, record->GetId());
    };
    for (QorSurfaceInfo* record : staying) {
        while (next < taken.size() && taken[next].first <= records_.GetCount())
            append(taken[next++].second);
        append(record);
    }
    while (next < taken.size())
        append(taken[next++].second);
}

void QorSurfaceInfoList::RemoveAll() {
    records_.RemoveAll(true);
}

void QorSurfaceInfoList::CopyFrom(QorWorldNode* owner, const QorSurfaceInfoList& other) {
    if (&other == this) {
        owner_ = owner;
        return;
    }
    RemoveAll();
    owner_ = owner;
    nextId_ = other.nextId_;
    forcedId_ = other.forcedId_;
    loading_ = 0;
    for (int i = 0; i < other.records_.GetCount(); ++i) {
        const QorSurfaceInfo* source = other.records_.GetAt(i);
        if (source == nullptr)
            continue;
        QorSurfaceInfo* copy = source->Clone(this);
        Add(copy);
        copy->SetId(source->GetId());
    }
}

bool QorSurfaceInfoList::HasKeyAt(double time) const {
    for (int i = 0; i < records_.GetCount(); ++i) {
        const QorSurfaceInfo* record = records_.GetAt(i);
        if (record != nullptr && record->HasKeyAt(time))
            return true;
    }
    return false;
}

void QorSurfaceInfoList::ApplyAtTime(double time) {
    for (int i = 0; i < records_.GetCount(); ++i) {
        QorSurfaceInfo* record = records_.GetAt(i);
        if (record != nullptr)
            record->ApplyAtTime(time);
    }
}

int32_t QorSurfaceInfoList::GetSaveSize(int flags) const {
    int32_t size = 16;
    for (int i = 0; i < records_.GetCount(); ++i)
        size += 4 + records_.GetAt(i)->GetSaveSize(flags);
    return size;
}

int QorSurfaceInfoList::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_SURFACE_INFO_LIST, QorSurfaceInfoList::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, records_.GetCount());
    for (int i = 0; i < records_.GetCount(); ++i) {
        const QorSurfaceInfo* record = records_.GetAt(i);
        offset = QorChunk::WriteInt32(buffer, offset, record->GetId());
        offset = record->Save(buffer, offset);
    }
    return QorChunk::WriteInt32(buffer, offset, nextId_);
}

int QorSurfaceInfoList::Load(const QorLoadBuffer& buffer, int offset) {
    // Every record is read before the list changes, so that damage leaves it as it was.
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_SURFACE_INFO_LIST, header, chunk, next))
        return next;
    int32_t count = 0;
    next = QorChunk::ReadCount(chunk, next, count, kMinRecordSize);
    std::vector<std::unique_ptr<QorSurfaceInfo>> records;
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count && next >= 0; ++i) {
        int32_t id = -1;
        next = QorChunk::ReadInt32(chunk, next, id);
        if (next < 0)
            break;
        auto record = std::make_unique<QorSurfaceInfo>(this, 1, "Temp");
        next = record->Load(chunk, next);
        records.push_back(std::move(record));
        ids.push_back(id);
    }
    int32_t nextId = 1;
    next = QorChunk::ReadInt32(chunk, next, nextId);
    if (next < 0)
        return QOR_LOAD_FAILED;

    RemoveAll();
    loading_ = 1;
    for (size_t i = 0; i < records.size(); ++i) {
        forcedId_ = ids[i];
        Add(records[i].release());
    }
    loading_ = 0;
    // A stored next id at or below a stored record id would hand that id out a second time.
    nextId_ = nextId;
    for (int32_t id : ids) {
        if (id >= nextId_ && id < INT32_MAX)
            nextId_ = id + 1;
    }
    return header.end;
}
