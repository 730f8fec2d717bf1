#pragma once

#include <array>
#include <cstdint>
#include <vector>

class QorHistoryRecord;
class QorString;
class QorSurfacePolygonal;

// The selection form of the polygonal editor's undo records (kind 67): the selection bit (0x08) of
// every element of the recorded lists with the two display bits of its word (three bits per
// element), and the surface's display word, rather than a copy of the whole surface. The views'
// refresh after a selection change rewrites the display bits of every list, so the editor records
// all five. Restoring it changes no geometry, so an open editor refreshes with kRefreshFlags and
// runs no normal pass.
namespace QorPolySelectionUndo {

constexpr int32_t kRefreshFlags = 4;

// The lists by QorPolyIndexMap's kinds, as bits: 1 << kind.
constexpr uint32_t ListBit(int kind) {
    return 1u << static_cast<uint32_t>(kind);
}
constexpr uint32_t kAllLists = 0x1F;

// The record, not pushed: "Surface - <node>:<record> - <action>", the node as target, the surface
// in slot 0, the action as string 0, the bits of the lists in the ints.
QorHistoryRecord* Make(QorSurfacePolygonal& surface, const QorString& action, uint32_t lists);
// Make, pushed onto the surface's history manager; false when nothing was recorded: no manager,
// or undo disabled for this one record (DisableUndo).
bool Push(QorSurfacePolygonal& surface, const QorString& action, uint32_t lists);

// The changed-elements form, for picks on large meshes: pushed holding no element before the
// pick (so that a pick that changes nothing is discarded as any record), then given the elements
// the pick changed with their bits as they were. Restoring it puts back those elements' bits.
bool PushChanges(QorSurfacePolygonal& surface, const QorString& action);
// Writes into record (the newest, from PushChanges) the elements by QorPolyIndexMap's kinds:
// flipped, those whose selection flag the pick inverted, and redrawn, those whose display bits
// the refresh will rewrite with their selection unchanged; their display bits are still the old
// ones. When the entries would outweigh the bits of every element, the record takes the whole form
// instead. False, writing nothing, when record is not one of PushChanges'.
bool SetChanges(QorHistoryRecord& record, const QorSurfacePolygonal& surface,
                const std::array<std::vector<int32_t>, 5>& flipped, const std::array<std::vector<int32_t>, 5>& redrawn);

// Either form.
bool IsRecord(const QorHistoryRecord& record);
// The counter-record of the present bits, after which the saved bits are back. Null, with nothing
// changed, when a saved list's count no longer matches the surface's.
QorHistoryRecord* Perform(const QorHistoryRecord& record);

} // namespace QorPolySelectionUndo
