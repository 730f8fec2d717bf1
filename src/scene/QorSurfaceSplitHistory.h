#pragma once

class QorHistoryRecord;
class QorObject;
class QorSurface;

// A split's undo record is the edited surface's own record (kind 67) that also holds the part
// split off: the Object (resource 0), the part (surface 2) and, while the part is out of the
// scene, a copy of its surface record (surface info 0). Performing the record takes the part and
// its record out of the Object and the node's list; performing the counter-record puts both back
// under the same id.
namespace QorSurfaceSplitHistory {

// Ties the part, already in the Object, to the record of the split.
void Attach(QorHistoryRecord& record, QorObject& object, QorSurface& part);
// True when the record holds a split-off part.
bool HoldsPart(const QorHistoryRecord& record);
// Moves the record's part out of the scene, or back into it, and describes the reverse on the
// counter-record. Nothing for a record without a part.
void Perform(const QorHistoryRecord& record, QorHistoryRecord& counter);

} // namespace QorSurfaceSplitHistory
