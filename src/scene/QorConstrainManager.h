#pragma once

#include "core/QorChunk.h"

#include <cstdint>

class QorWorldNode;

// The ordered constraint list embedded in every world node. No constraint class exists in this
// build, so the list is always empty: evaluating and applying a time do nothing, and a stored
// list is read past (its constraints cannot be made) and written back empty.
//
// Chunk 0x4010: header | count i32 | per constraint: id i32, type code i32, its chunk.
class QorConstrainManager {
public:
    explicit QorConstrainManager(QorWorldNode* owner = nullptr);
    QorConstrainManager(const QorConstrainManager&) = delete;
    QorConstrainManager& operator=(const QorConstrainManager&) = delete;
    ~QorConstrainManager();

    QorWorldNode* GetOwner() const { return owner_; }
    void SetOwner(QorWorldNode* owner) { owner_ = owner; }

    int32_t GetCount() const { return 0; }

    // Evaluates every constraint in list order; they may change the owner's transform and world
    // position.
    void EvaluateAll();
    void ApplyAtTime(double time);
    bool HasKeyAt(double time) const { return false; }
    void CopyFrom(QorWorldNode* owner, const QorConstrainManager& other);
    void ActivateLinks() {}
    void DeactivateLinks() {}

    // How often EvaluateAll ran: the node's update order and the dependants' re-evaluation are
    // observed through it until constraints exist.
    int64_t GetEvaluationCount() const { return evaluationCount_; }

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length. Damage (a count beyond the
    // chunk, an entry that is not a whole chunk) fails with QOR_LOAD_FAILED.
    int Load(const QorLoadBuffer& buffer, int offset);

private:
    QorWorldNode* owner_;
    int32_t nextId_ = 1;
    int64_t evaluationCount_ = 0;
};
