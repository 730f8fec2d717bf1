#pragma once

#include <cstdint>

class QorCurves;
class QorHistoryRecord;

// Undo and redo of the surface and curves editors' records, as QorSurface::RecordUndo (kinds 67
// polygonal and 68 NURBS: the surface in surface slot 0, its saved copy in slot 1) and
// QorCurves::RecordUndo (kind 66: the node as target, the saved copy in resource slot 0) make them,
// the action text as string 0. Performing one builds the counter-record of the same form from the
// present state (a hidden clone), copies the saved state back, shows it again and evaluates the
// node's stack; the history agent pushes the counter-record onto the other list. Restoring sends
// nothing: the editing pages bring an open editor up to date with GetRefreshFlags, or redraw the
// views.
namespace QorEditorHistory {

constexpr int32_t kCurves = 66;
constexpr int32_t kPolygonal = 67;
constexpr int32_t kNURBS = 68;

bool Handles(int32_t kind);
// Kinds 67 and 68, described "Surface - <node>:<surface record> - <action>". Null, with nothing
// changed, for a record that lacks either surface or whose surfaces are not of the record's form.
QorHistoryRecord* PerformSurface(const QorHistoryRecord& record);
// A kind-67 record of the element form (QorPolyElementUndo: the old records of what a gesture can
// change and the counts before it), which PerformSurface hands on: the saved elements go back and
// the counter-record holds the present ones. Null, with nothing changed, when they no longer fit.
QorHistoryRecord* PerformSurfaceElements(const QorHistoryRecord& record);
// Kind 66 on present, the Curves resource the record's node edits now, described "Curves Change -
// <node> - <action>". Null, with nothing changed, for a record without a saved Curves resource.
QorHistoryRecord* PerformCurves(const QorHistoryRecord& record, QorCurves& present);
// The flags an open editor brings itself up to date with after a record of the kind was
// performed: the whole copies rebuild previews, working copies and display without a normal pass
// (0x80, polygonal), as after a change of topology (1, NURBS), or with normals (6, curves).
int32_t GetRefreshFlags(int32_t kind);
// The same for one record: a UV record (QorSurfaceUVUndo) or a selection record
// (QorPolySelectionUndo, QorNurbsSelectionUndo) changed no geometry and answers 4.
int32_t GetRefreshFlags(const QorHistoryRecord& record);

} // namespace QorEditorHistory
