#pragma once

#include "core/QorHistoryKinds.h"
#include "core/QorString.h"

#include <cstdint>
#include <vector>

class QorHistoryRecord;
class QorWorldNode;

// The undo record of a change to nodes' transforms, as the views' drags and the Nodes page's
// fields make it: per node (the first is the record's target) a copy of its transform block, of
// its colour tracks and its colour. Undo puts all three back.
namespace QorTransformUndo {

// The record kind ("Node Change XForm").
constexpr int32_t kKind = QorHistoryKind::kNodeChangeXForm;

// Null without nodes; null entries are passed over. The caller pushes the record.
QorHistoryRecord* MakeRecord(const QorString& description, const std::vector<QorWorldNode*>& nodes);

} // namespace QorTransformUndo
