#pragma once

#include "core/QorString.h"

class QorHistoryManager;
class QorHistoryRecord;
class QorKeyStep;
class QorWorldNode;

// The undo of a key step on a node (the `key` word): a record of the transform kind that holds the
// keys set and the keys they replaced (QorKeyStep) in place of whole copies of the transform and
// the colour tracks. Undo and Redo give the transform, colour tracks and colour that the copies
// would give; where a copy would not hold the very keys the tracks hold (keys closer than the merge
// distance, a key lent out to be edited, a track table of its own), the record takes the copies as
// QorTransformUndo does.
namespace QorTransformKeyUndo {

// Sets a key at the current time on every colour track of the node and then on every track of its
// transform (each table sends its animation update), after pushing the record of the step.
void SetKeys(QorHistoryManager& history, QorWorldNode& node, const QorString& description);
// Whether the record is a key step's (its first key step slot is filled).
bool Holds(const QorHistoryRecord& record);
// Takes the node as the step left it; false (the record left open) while the step changed nothing.
bool Close(QorHistoryRecord& record, const QorWorldNode& node);
// The opposite record, from the node's present state: a key step while the node's keys allow it,
// copies otherwise. Pushed by the caller before PutBack; filled by TakeAfter after it.
QorHistoryRecord* MakeOpposite(const QorHistoryRecord& record, QorWorldNode* target, QorWorldNode& node);
// Puts the state before the step back into the node, as performing the record does.
void PutBack(const QorHistoryRecord& record, QorWorldNode& node);
// Stores the node's present state as the state after the opposite's step.
void TakeAfter(QorHistoryRecord& opposite, QorWorldNode& node);

} // namespace QorTransformKeyUndo
