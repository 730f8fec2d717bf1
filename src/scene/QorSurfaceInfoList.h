#pragma once

#include "core/QorChunk.h"

#include <cstdint>

class QorWorldNode;

// The per-surface settings records of a world node. No record class exists in this build, so
// the list is always empty; it keeps its owner and next id, and a stored list is read past record
// by record (its records cannot be made) and written back empty with its next id.
//
// Chunk 0x2110: header | count i32 | per record: id i32, its chunk 0x2120 | next id i32.
class QorSurfaceInfoList {
public:
    explicit QorSurfaceInfoList(QorWorldNode* owner = nullptr);
    QorSurfaceInfoList(const QorSurfaceInfoList&) = delete;
    QorSurfaceInfoList& operator=(const QorSurfaceInfoList&) = delete;
    ~QorSurfaceInfoList();

    QorWorldNode* GetOwner() const { return owner_; }
    void SetOwner(QorWorldNode* owner) { owner_ = owner; }

    int32_t GetCount() const { return 0; }
    int32_t GetNextId() const { return nextId_; }

    bool HasKeyAt(double time) const { return false; }
    void ApplyAtTime(double time) {}
    // Takes the owner and the other's next id.
    void CopyFrom(QorWorldNode* owner, const QorSurfaceInfoList& other);
    void ActivateLinks() {}
    void DeactivateLinks() {}

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length. Damage (a count beyond the
    // chunk, a record that is not a whole chunk, the next id cut short) fails with
    // QOR_LOAD_FAILED and leaves the list as it was.
    int Load(const QorLoadBuffer& buffer, int offset);

private:
    QorWorldNode* owner_;
    int32_t nextId_ = 1;
};
