#pragma once

#include "core/QorChunk.h"

#include <cstdint>
#include <mutex>
#include <vector>

class QorConstrain;
class QorConstrainDescriptorList;
class QorWorldNode;

// The ordered constraint list embedded in every world node. Evaluation runs the enabled
// constraints in list order, so a later one sees and may overwrite what an earlier one wrote. The
// list holds one reference of each constraint; ids are given by the manager and stay unique
// within the node.
//
// Messages go out on the owner's world's bus under "QorConstrainManager", param 255, data = the
// owner's id: QOR_MESSAGE_CONSTRAIN_ADDED after an insertion, QOR_MESSAGE_CONSTRAIN_DELETED before
// a removal.
//
// Chunk 0x4010: header | count i32 | per constraint: id i32, type code i32, its chunk.
class QorConstrainManager {
public:
    static constexpr uint16_t kChunkTag = 0x4010;
    static constexpr int32_t kBroadcastParam = 255;
    static constexpr const char* kSenderName = "QorConstrainManager";

    explicit QorConstrainManager(QorWorldNode* owner = nullptr);
    QorConstrainManager(const QorConstrainManager&) = delete;
    QorConstrainManager& operator=(const QorConstrainManager&) = delete;
    // RemoveAll.
    ~QorConstrainManager();

    QorWorldNode* GetOwner() const { return owner_; }
    void SetOwner(QorWorldNode* owner) { owner_ = owner; }

    int32_t GetCount() const;
    // Null out of range.
    QorConstrain* GetAt(int index) const;
    // The first with the id, or null.
    QorConstrain* FindById(int32_t id) const;
    // -1 when the constraint is not in the list.
    int32_t IndexOf(const QorConstrain* constraint) const;

    // Gives the constraint its id (the forced one while loading, otherwise the next), takes a
    // reference, inserts it before the index (appends for an index at or past the count) and
    // announces it. Null is ignored.
    void Insert(QorConstrain* constraint, int index);
    void Append(QorConstrain* constraint);
    // Announces and takes out a member of the list; in every case releases one reference of the
    // constraint passed.
    void Remove(QorConstrain* constraint);
    void RemoveAll();
    // Swap with the neighbour; the first stays first, the last stays last. No message, no undo.
    void MoveUp(QorConstrain* constraint);
    void MoveDown(QorConstrain* constraint);

    bool HasKeyAt(double time) const;
    // Evaluate on every enabled constraint, in list order.
    void EvaluateAll();
    // The animated constraints take their values at the time, then EvaluateAll.
    void ApplyAtTime(double time);
    void ActivateAll();
    void DeactivateAll();

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length. An entry whose type code no
    // descriptor knows is passed over by its chunk's length and its code kept in the skipped list;
    // the rest still loads. The whole chunk is read before anything is inserted: damage (a count
    // beyond the chunk, an entry that is not a whole chunk, a damaged constraint chunk) fails with
    // QOR_LOAD_FAILED and changes nothing. The loaded constraints keep their stored ids, and the
    // next id is brought past the highest of them.
    int Load(const QorLoadBuffer& buffer, int offset);
    // The type codes the last Load passed over, in file order.
    const std::vector<int32_t>& GetSkippedTypeCodes() const { return skippedTypeCodes_; }

    // Removes every constraint, takes the owner and the ids from the source, then appends a clone
    // of each source constraint under the source constraint's id and evaluates them once. The
    // clones keep the source's link ids: the owner's dependencies were copied with theirs.
    void CopyFrom(QorWorldNode* owner, const QorConstrainManager& source);
    // A new manager for the node, copied from this one; owned by the caller.
    QorConstrainManager* Clone(QorWorldNode* owner) const;

    int32_t GetNextId() const { return nextId_; }
    bool IsLoading() const { return loading_; }
    // How often EvaluateAll ran: the node's update order and the dependants' re-evaluation are
    // observed through it.
    int64_t GetEvaluationCount() const { return evaluationCount_; }

    // Where Load finds the kinds by type code: the global engine object's list, else the built-in
    // table that programs and tests without one install. Not owned.
    static void SetDescriptors(const QorConstrainDescriptorList* descriptors);
    static void SetBuiltInDescriptors(const QorConstrainDescriptorList* descriptors);
    static const QorConstrainDescriptorList& GetDescriptors();

private:
    void Send(int32_t messageId) const;

    QorWorldNode* owner_;
    std::vector<QorConstrain*> constraints_;
    // Taken for access by index, which the render thread shares with the interface.
    mutable std::recursive_mutex lock_;
    int32_t nextId_ = 1;
    int32_t forcedId_ = -1;
    bool loading_ = false;
    int64_t evaluationCount_ = 0;
    std::vector<int32_t> skippedTypeCodes_;
};
