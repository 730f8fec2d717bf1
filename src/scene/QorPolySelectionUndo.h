#pragma once

#include "scene/QorPolyRecords.h"
#include "scene/QorSurfacePolygonal.h"

#include <cstdint>
#include <vector>

class QorHistoryRecord;
class QorString;

// The saved half of a selection record: the selection bit (QorPolyFace::kFlagEditSelected) of
// every element of the held kinds, packed one bit per element, with the five counts at the time.
// Kept hidden in slot 1 of the record, as the element form's copy is.
class QorPolySelectionCopy final : public QorSurfacePolygonal {
public:
    explicit QorPolySelectionCopy(QorSurfaceInfoList* list) : QorSurfacePolygonal(list) {}

    int32_t counts[QorPolyIndexMap::kKindCount] = {0, 0, 0, 0, 0};
    // Bit k set: the bits of kind k (QorPolyIndexMap's order) are held.
    uint32_t kinds = 0;
    std::vector<uint64_t> bits[QorPolyIndexMap::kKindCount];

    // What the saved bits take in memory.
    int64_t GetHeldBytes() const;
};

// The selection form of the polygonal editor's undo records (kind 67): for a command that changes
// nothing but which elements are selected, the selection bits of the kinds it can change instead
// of a copy of the surface. Restoring puts the bits back and changes nothing else; the editor then
// rebuilds its display words (refresh flags kRefreshFlags).
namespace QorPolySelectionUndo {

constexpr int32_t kRefreshFlags = 4;

constexpr uint32_t KindBit(int kind) {
    return 1u << static_cast<uint32_t>(kind);
}

// The record, not pushed: "Surface - <node>:<record> - <action>", the node as target, the surface
// in slot 0, its QorPolySelectionCopy in slot 1, the action as string 0.
QorHistoryRecord* Make(QorSurfacePolygonal& surface, const QorString& action, uint32_t kinds);
// Make, pushed onto the surface's history manager; false when nothing was recorded (no manager,
// or undo disabled for this one record).
bool Push(QorSurfacePolygonal& surface, const QorString& action, uint32_t kinds);
// The record's saved bits; null for a record of another form.
const QorPolySelectionCopy* GetCopy(const QorHistoryRecord& record);
// Puts the saved bits back and returns the counter-record of the present ones. Null, with
// nothing changed, when a held kind's count is no longer the saved one.
QorHistoryRecord* Restore(const QorHistoryRecord& record, QorSurfacePolygonal& surface);

} // namespace QorPolySelectionUndo
