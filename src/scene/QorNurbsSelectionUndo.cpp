/*
 * Undo for changes that touch only the selection and display state of a NURBS surface. The state
 * is flattened into a list of ints, stored in a history record and later written back in the same
 * order, so no geometry is held. Performing a record first captures the present state as the
 * counter record, which makes undo and redo the same operation. The list fits only a surface with
 * the same number of points and patches as when it was captured.
 */
#include "scene/QorNurbsSelectionUndo.h"

#include "core/QorHistoryRecord.h"
#include "core/QorString.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfaceWordsRecord.h"

#include <cstddef>
#include <vector>

namespace {

// Marks the ints of a selection record apart from the whole copies of the kind.
constexpr int32_t kNurbsSelectionUndoTag = 0x4E53454C;
// Tag, point count, patch count, the two editor words.
constexpr size_t kHead = 5;

// The words: the head, then two per control point (flags, second word), then two per patch
// (selection flags, display flags).
std::vector<int32_t> NurbsSelectionUndoCapture(const QorSurfaceNURBS& surface) {
    const auto& points = surface.GetControlPoints();
    const int32_t patches = surface.GetPatchCount();
    std::vector<int32_t> words;
    // For 16 points and 1 patch this is 5 + 32 + 2 = 39 words, the size NurbsSelectionUndoFits
    // later demands.
    words.reserve(kHead + 2 * points.size() + 2 * static_cast<size_t>(patches));
    words.insert(words.end(), {kNurbsSelectionUndoTag, static_cast<int32_t>(points.size()), patches,
                               surface.GetEditorWord(0), surface.GetEditorWord(1)});
    for (const QorControlPoint& point : points) {
        words.push_back(static_cast<int32_t>(point.flags));
        words.push_back(static_cast<int32_t>(point.reserved));
    }
    for (int32_t i = 0; i < patches; ++i) {
        const QorNURBSPatch* patch = surface.GetPatch(i);
        words.push_back(patch->GetSelectionFlags());
        words.push_back(patch->GetDisplayFlags());
    }
    return words;
}

// The size is tested before any word is read, so an empty or short list is refused. The counts
// must match one by one, since different mixes of points and patches can give the same total.
bool NurbsSelectionUndoFits(const std::vector<int32_t>& words, const QorSurfaceNURBS& surface) {
    if (words.size() < kHead || words[0] != kNurbsSelectionUndoTag)
        return false;
    const size_t points = surface.GetControlPoints().size();
    const auto patches = static_cast<size_t>(surface.GetPatchCount());
    return words[1] == static_cast<int32_t>(points) && words[2] == static_cast<int32_t>(patches) &&
           words.size() == kHead + 2 * points + 2 * patches;
}

// Reads without bounds checks, so NurbsSelectionUndoFits must have accepted the words for this
// surface. The order mirrors NurbsSelectionUndoCapture; change both together.
void NurbsSelectionUndoApply(const std::vector<int32_t>& words, QorSurfaceNURBS& surface) {
    surface.SetEditorWord(0, words[3]);
    surface.SetEditorWord(1, words[4]);
    size_t at = kHead;
    for (QorControlPoint& point : surface.GetControlPoints()) {
        point.flags = static_cast<uint32_t>(words[at]);
        point.reserved = static_cast<uint32_t>(words[at + 1]);
        at += 2;
    }
    for (int32_t i = 0; i < surface.GetPatchCount(); ++i) {
        QorNURBSPatch* patch = surface.GetPatch(i);
        patch->SetSelectionFlags(words[at]);
        patch->SetDisplayFlags(words[at + 1]);
        at += 2;
    }
}

} // namespace

namespace QorNurbsSelectionUndo {

// Captures the state at the moment of the call, so it has to come before the change that is to be
// undone.
QorHistoryRecord* Make(QorSurfaceNURBS& surface, const QorString& action) {
    return QorSurfaceWordsRecord::Make(surface, QorSurface::kUndoNURBS, action, NurbsSelectionUndoCapture(surface));
}

// Hands over the capture as a function, leaving it to QorSurfaceWordsRecord::Push to call it.
bool Push(QorSurfaceNURBS& surface, const QorString& action) {
    return QorSurfaceWordsRecord::Push(surface, QorSurface::kUndoNURBS, action,
                                       [&] { return NurbsSelectionUndoCapture(surface); });
}

// The kind alone does not settle it, as whole copies share it; the count is tested first so that a
// record without ints is never indexed.
bool IsRecord(const QorHistoryRecord& record) {
    return record.GetKind() == QorSurface::kUndoNURBS && record.GetIntCount() >= 1 &&
           record.GetInt(0) == kNurbsSelectionUndoTag;
}

// Returns the record that reverses this step, or null with the surface unchanged when the surface
// is missing or not NURBS, the record is of another sort, or the counts differ.
QorHistoryRecord* Perform(const QorHistoryRecord& record) {
    auto* surface = dynamic_cast<QorSurfaceNURBS*>(record.GetSurface(0));
    if (surface == nullptr || !IsRecord(record))
        return nullptr;
    const std::vector<int32_t> words = QorSurfaceWordsRecord::Words(record);
    // Checked whole first, so that a mismatch leaves nothing half restored.
    if (!NurbsSelectionUndoFits(words, *surface))
        return nullptr;
    // Must precede the apply, or the counter would hold the restored state and redo would do
    // nothing.
    QorHistoryRecord* counter = Make(*surface, record.GetString(0));
    NurbsSelectionUndoApply(words, *surface);
    return counter;
}

} // namespace QorNurbsSelectionUndo
