#include "commands/QorStackCollapse.h"

#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorldNode.h"

#include <memory>
#include <utility>
#include <vector>

namespace QorStackCollapse {

bool CollapseStack(QorGlobal& global, QorWorldNode& node, bool all, QorString* refusal) {
    QorModifierStack& stack = node.GetStack();
    QorModifier* current = stack.GetCurrent();
    if (!all && current == nullptr)
        return false;
    const int last = all ? stack.GetCount() - 1 : stack.IndexOf(current);
    if (last < 0)
        return false;
    auto record = std::make_unique<QorHistoryRecord>(
        QorHistoryKind::kTransformationCollapse,
        all ? QorString("Transformation Collapse All") : QorString("Transformation Collapse to ") + current->GetName());
    record->SetTarget(&node);
    record->SetFlag(0, all ? 1 : 0);
    // The record holds the folded transformations before the stack lets go of them.
    for (int i = 0; i <= last; ++i)
        record->SetModifier(i, stack.GetEntry(i)->modifier);
    // A failed collapse changes nothing, so it leaves no step in the history.
    record->SetInt(0, stack.GetNextEntryId());
    // Room for every record the collapse may take out, with its index: once the stack has changed,
    // filling the step takes no memory.
    const int32_t records = node.GetSurfaceInfos().GetCount();
    record->ReserveSurfaceInfos(records);
    record->ReserveInts(records + 1);
    std::vector<std::pair<int32_t, QorSurfaceInfo*>> taken;
    if (!stack.Collapse(all ? nullptr : current, &taken, refusal))
        return false;
    // The surface records of surfaces the result lacks (an empty cap) go to the record, with the
    // indices they had: undo puts them back with their materials and mappings.
    for (size_t k = 0; k < taken.size(); ++k) {
        QorSurfaceInfo* info = taken[k].second;
        info->SetOwnedByRecord(true);
        record->SetSurfaceInfo(static_cast<int>(k), info);
        record->SetInt(static_cast<int>(k) + 1, taken[k].first);
    }
    // The folded constructor's own resource leaves the scene with it: the collapsed constructor
    // holds a copy.
    for (int i = 0; i <= last; ++i) {
        QorModifier* folded = record->GetModifier(i);
        folded->UnlinkSources();
        folded->SetHidden(true);
        folded->MarkDeleted();
    }
    if (all)
        stack.SetCurrent(nullptr);
    // Recorded before the evaluation: one that runs out of memory is taken back through it.
    global.GetHistory().PushUndo(record.release());
    stack.Evaluate();
    return true;
}

} // namespace QorStackCollapse
