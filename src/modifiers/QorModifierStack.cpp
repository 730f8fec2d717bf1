/*
 * Keeps a node's modifier stack as bookkeeping alone: an owner, an entry id counter, two flags,
 * two result ids and an evaluation count. Evaluate resets the result ids and passes the evaluation
 * on to the owner's dependants; CopyFrom ends by calling it, while Load leaves that to its caller.
 * Save and Load follow one chunk layout, so a field added to one needs the same place in the
 * other.
 */
#include "modifiers/QorModifierStack.h"

#include "core/QorChunkTags.h"
#include "core/QorDependenciesManager.h"
#include "scene/QorWorldNode.h"

namespace {

// Entry id, class id and at least a chunk header.
constexpr int kMinEntrySize = 16;
// Count, current entry id, next entry id and the two flags around the entries.
constexpr int32_t kFixedSize = 8 + 4 + 4 + 4 + 2;

} // namespace

QorModifierStack::QorModifierStack(QorWorldNode* owner) : owner_(owner) {}

QorModifierStack::~QorModifierStack() = default;

void QorModifierStack::Evaluate(QorModifier* unused) {
    ++evaluationCount_;
    finalResultId_ = -1;
    // With the flag off, the displayed id keeps whatever value it had.
    if (showEndResult_ != 0)
        displayedResultId_ = finalResultId_;
    // A stack without a node still counts the evaluation but has no dependants to tell.
    if (owner_ != nullptr)
        owner_->GetDependencies().EvaluateDependentStacks();
}

void QorModifierStack::CopyFrom(QorWorldNode* owner, const QorModifierStack& other) {
    owner_ = owner;
    nextEntryId_ = other.nextEntryId_;
    cacheResults_ = other.cacheResults_;
    showEndResult_ = other.showEndResult_;
    // Reset by hand, because Evaluate touches this id only when the copied show-end-result flag is
    // on. The evaluation count is not copied; it just goes up by one.
    displayedResultId_ = -1;
    finalResultId_ = -1;
    Evaluate();
}

int32_t QorModifierStack::GetSaveSize(int flags) const {
    return kFixedSize;
}

int QorModifierStack::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_MODIFIER_STACK, QorModifierStack::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, 0);
    offset = QorChunk::WriteInt32(buffer, offset, -1);
    offset = QorChunk::WriteInt32(buffer, offset, nextEntryId_);
    offset = QorChunk::WriteUInt8(buffer, offset, cacheResults_);
    return QorChunk::WriteUInt8(buffer, offset, showEndResult_);
}

int QorModifierStack::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_MODIFIER_STACK))
        return header.end;

    const QorLoadBuffer chunk = buffer.Limit(header.end);
    int32_t count = 0;
    // The reads are chained without a test after each one: a failure shows as a negative offset,
    // which ends the loop and is caught once before the fields are assigned.
    next = QorChunk::ReadCount(chunk, next, count, kMinEntrySize);
    for (int32_t i = 0; i < count && next >= 0; ++i) {
        int32_t entryId = 0;
        int32_t classId = 0;
        QorChunkHeader entry;
        next = QorChunk::ReadInt32(chunk, next, entryId);
        next = QorChunk::ReadInt32(chunk, next, classId);
        next = QorChunk::ReadHeader(chunk, next, entry);
        if (next >= 0)
            next = entry.end;
    }
    int32_t currentId = -1;
    int32_t nextEntryId = 1;
    uint8_t cacheResults = 1;
    uint8_t showEndResult = 1;
    next = QorChunk::ReadInt32(chunk, next, currentId);
    next = QorChunk::ReadInt32(chunk, next, nextEntryId);
    next = QorChunk::ReadUInt8(chunk, next, cacheResults);
    next = QorChunk::ReadUInt8(chunk, next, showEndResult);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // Assigned only after every read succeeded. The current entry id was read just to advance the
    // offset and is dropped.
    nextEntryId_ = nextEntryId;
    cacheResults_ = cacheResults;
    showEndResult_ = showEndResult;
    return header.end;
}
