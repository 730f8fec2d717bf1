#pragma once

#include <cstdint>

class QorHistoryRecord;
class QorString;
class QorSurfaceNURBS;

// The selection form of the NURBS editor's undo records (kind 68): the two words of every control
// point (selected and visited bits, display bits), the selection and display flags of every patch
// and the surface's two editor words, rather than a copy of the whole surface with its samples.
// A click or rectangle changes nothing else. Restoring it changes no geometry, so an open editor
// refreshes with kRefreshFlags and samples nothing again.
namespace QorNurbsSelectionUndo {

constexpr int32_t kRefreshFlags = 4;

// The record, not pushed: "Surface - <node>:<record> - <action>", the node as target, the surface
// in slot 0, the action as string 0, the words in the ints.
QorHistoryRecord* Make(QorSurfaceNURBS& surface, const QorString& action);
// Make, pushed onto the surface's history manager; false when nothing was recorded: no manager,
// or undo disabled for this one record (DisableUndo).
bool Push(QorSurfaceNURBS& surface, const QorString& action);
bool IsRecord(const QorHistoryRecord& record);
// The counter-record of the present words, after which the saved words are back. Null, with
// nothing changed, when the surface's point or patch count no longer matches the record's.
QorHistoryRecord* Perform(const QorHistoryRecord& record);

} // namespace QorNurbsSelectionUndo
