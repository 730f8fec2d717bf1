#pragma once

#include "core/QorChunk.h"

#include <cstdint>

class QorModifier;
class QorResource;
class QorWorldNode;

// The transformation stack embedded in every world node: the constructor at entry 0 and the
// deformers after it. No modifier class exists in this build, so the stack is always empty: it
// produces no result (displayed and final result ids -1), and evaluating it only passes the
// evaluation on to the nodes that depend on its node, as a full stack does at its end. A stored
// stack is read past entry by entry (its modifiers cannot be made) and written back empty, with
// its next entry id and flags.
//
// Chunk 0x6010: header | count i32 | per entry: entry id i32, class id i32, the modifier's chunk |
// current entry id i32 (-1 none) | next entry id i32 | cache-results u8 | show-end-result u8.
class QorModifierStack {
public:
    // The constructors whose resource a node hands out as its camera or light.
    static constexpr int32_t kClassLightConstructor = 416;
    static constexpr int32_t kClassCameraConstructor = 432;
    static constexpr int32_t kClassEditableResource = 448;

    explicit QorModifierStack(QorWorldNode* owner = nullptr);
    QorModifierStack(const QorModifierStack&) = delete;
    QorModifierStack& operator=(const QorModifierStack&) = delete;
    ~QorModifierStack();

    QorWorldNode* GetOwner() const { return owner_; }
    void SetOwner(QorWorldNode* owner) { owner_ = owner; }

    int32_t GetCount() const { return 0; }
    // The class id of the constructor at entry 0, -1 for an empty stack.
    int32_t GetConstructorClassId() const { return -1; }
    // The resource the constructor at entry 0 produces (camera, light or editable resource),
    // without a reference; null for an empty stack.
    QorResource* GetConstructorResource() const { return nullptr; }
    int32_t GetDisplayedResultId() const { return displayedResultId_; }
    int32_t GetFinalResultId() const { return finalResultId_; }

    // Runs the enabled modifiers from entry 0 (none here), then re-evaluates the stacks of the
    // nodes that depend on the owner. The argument is not used.
    void Evaluate(QorModifier* unused = nullptr);
    void Update() { Evaluate(); }
    // Gives the time to the animated modifiers; none here, so nothing is evaluated.
    void SetTime(double time) {}
    bool HasKeyAtTime(double time) const { return false; }
    // Takes the other's next entry id and flags, then evaluates.
    void CopyFrom(QorWorldNode* owner, const QorModifierStack& other);
    void ActivateLinks() {}
    void DeactivateLinks() {}

    // How often Evaluate ran: the dependants' re-evaluation is observed through it until
    // modifiers exist.
    int64_t GetEvaluationCount() const { return evaluationCount_; }

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length. Damage (a count beyond the
    // chunk, an entry that is not a whole chunk, the state cut short) fails with QOR_LOAD_FAILED
    // and leaves the stack as it was. The stack is not evaluated; the node calls Update.
    int Load(const QorLoadBuffer& buffer, int offset);

private:
    QorWorldNode* owner_;
    int32_t nextEntryId_ = 1;
    uint8_t cacheResults_ = 1;
    uint8_t showEndResult_ = 1;
    int32_t displayedResultId_ = -1;
    int32_t finalResultId_ = -1;
    int64_t evaluationCount_ = 0;
};
