#pragma once

#include "core/QorHistoryKinds.h"
#include "core/QorString.h"

#include <cstdint>
#include <vector>

class QorHistoryRecord;
class QorWorldNode;

// The undo record of a change to nodes' transforms, as the views' drags and the Nodes page's
// fields make it: per node (the first is the record's target) a copy of its transform block, of
// its colour tracks and its colour, in slot i. Once the edit is over the record also holds the
// same three as the edit left them, in slot count + i (count: the nodes held, at least 1); Undo
// then puts back only the track values, keys and colour parts that differ between the two, so
// that what was set since stays. Without them, Undo puts all three back.
namespace QorTransformUndo {

// The record kind ("Node Change XForm").
constexpr int32_t kKind = QorHistoryKind::kNodeChangeXForm;

// Null without nodes; null entries are passed over. The caller pushes the record.
QorHistoryRecord* MakeRecord(const QorString& description, const std::vector<QorWorldNode*>& nodes);
// The nodes the record names, in slot order (the target alone when it names none; null entries
// for nodes it holds no longer).
std::vector<QorWorldNode*> NodesOf(const QorHistoryRecord& record);
// Takes the nodes as the edit left them; false (the record left open) while none changed.
bool Close(QorHistoryRecord& record);
// Puts slot's state back into the node, as the record tells (see above).
void PutBack(const QorHistoryRecord& record, int slot, QorWorldNode& node);
// Stores the nodes' present state as the state after the step, in the slots Close fills.
void TakeAfter(QorHistoryRecord& record, const std::vector<QorWorldNode*>& nodes);

} // namespace QorTransformUndo
