/*
 * Reads and changes the selection flags of control points and patches, and derives from them what
 * is drawn and where an edit takes hold. The selection functions take a mode, control points or
 * patches, and with another mode they change and count nothing. The display functions combine the
 * flags with the editor's switches, so the display bits have to be rebuilt after either changes.
 * Centre and SelectionNormal take the positions from one surface and the selection from another of
 * the same shape. MovablePoints returns the sorted list of points that PatchesUsing relies on.
 */
#include "modelling/nurbs/QorNurbsEditSelection.h"

#include "scene/QorControlPoint.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "scene/QorEditorDisplayBits.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"

#include <algorithm>

namespace QorNurbsEditSelection {

namespace {

// Calls f(index) for every grid entry of the patch, repeats of a closed grid included.
template <typename F> void ForEachGridEntry(const QorNURBSPatch& patch, F&& f) {
    // The indices are passed on unchecked; callbacks that use one to reach an array or a point
    // test it with ValidPoint first.
    const int32_t nu = patch.GetNU();
    const int32_t nv = patch.GetNV();
    for (int32_t u = 0; u < nu; ++u)
        for (int32_t v = 0; v < nv; ++v)
            f(patch.GetControlIndex(u, v));
}

bool ValidPoint(const QorSurfaceNURBS& surface, int32_t index) {
    return index >= 0 && index < surface.GetControlPointCount();
}

// Whether a patch's group shows the kind: slot 0 for selected patches, 1 for the others.
int Slot(const QorNURBSPatch& patch) {
    return IsSelected(patch) ? 0 : 1;
}

// The normal one grid entry gives its point: across its neighbours in V, then in U.
QorVector GridEntryNormal(const QorSurfaceNURBS& surface, const QorNURBSPatch& patch, int32_t u, int32_t v) {
    // A missing point counts as the origin, so a bad index in the grid does not stop the
    // calculation.
    const auto at = [&](int32_t gu, int32_t gv) {
        const QorControlPoint* p = surface.GetControlPoint(patch.GetControlIndex(gu, gv));
        return p != nullptr ? QorVector(p->x, p->y, p->z, 0.0) : QorVector(0.0, 0.0, 0.0, 0.0);
    };
    const int32_t nu = patch.GetNU();
    const int32_t nv = patch.GetNV();
    // At the border the neighbour is clamped to the entry itself: with u = 0 in a grid of 4 the
    // difference runs from 0 to 1, and with u = 3 from 2 to 3.
    const int32_t ua = std::max(u - 1, 0);
    const int32_t ub = std::min(u + 1, nu - 1);
    const int32_t va = std::max(v - 1, 0);
    const int32_t vb = std::min(v + 1, nv - 1);
    // Both directions are brought to unit length first, so widely spaced points do not outweigh
    // close ones.
    const QorVector dU = QorVector::Subtract(at(ub, v), at(ua, v)).Normalized();
    const QorVector dV = QorVector::Subtract(at(u, vb), at(u, va)).Normalized();
    // The order of the factors decides which side the normal points to; swapping them would flip
    // it.
    return QorVector::Cross(dV, dU).Normalized();
}

// ControlPointNormal of every wanted point (zero for the others), summed in the same order.
std::vector<QorVector> ControlPointNormals(const QorSurfaceNURBS& surface, const std::vector<uint8_t>& wanted) {
    // One pass over the grids serves all wanted points. The loops must keep the order of
    // ControlPointNormal, because floating-point sums depend on the order and the two are meant to
    // agree.
    std::vector<QorVector> sums(wanted.size(), QorVector(0.0, 0.0, 0.0, 0.0));
    for (int32_t i = 0; i < surface.GetPatchCount(); ++i) {
        const QorNURBSPatch& patch = *surface.GetPatch(i);
        for (int32_t u = 0; u < patch.GetNU(); ++u)
            for (int32_t v = 0; v < patch.GetNV(); ++v) {
                const int32_t index = patch.GetControlIndex(u, v);
                if (index >= 0 && static_cast<size_t>(index) < wanted.size() && wanted[static_cast<size_t>(index)] != 0)
                    sums[static_cast<size_t>(index)].AddTo(GridEntryNormal(surface, patch, u, v));
            }
    }
    for (size_t i = 0; i < sums.size(); ++i)
        if (wanted[i] != 0) {
            sums[i] = sums[i].Normalized();
            // A normal is a direction, so its fourth component is cleared, as ControlPointNormal
            // does.
            sums[i].w = 0.0;
        }
    return sums;
}

} // namespace

bool IsSelected(const QorControlPoint& point) {
    return (point.flags & QorControlPoint::kFlagSelected) != 0;
}

bool IsSelected(const QorNURBSPatch& patch) {
    return (static_cast<uint32_t>(patch.GetSelectionFlags()) & QorNURBSPatch::kFlagSelected) != 0;
}

bool SetSelected(QorControlPoint& point, bool selected) {
    // The flag is flipped below, which is right only when it differs from the wanted state; this
    // test ensures that. It also makes the result mean "changed", which the callers add up.
    if (IsSelected(point) == selected)
        return false;
    point.flags ^= QorControlPoint::kFlagSelected;
    return true;
}

bool SetSelected(QorNURBSPatch& patch, bool selected) {
    if (IsSelected(patch) == selected)
        return false;
    // Flips the selection bit alone and keeps the patch's other flags; the casts let the bit
    // operation run on an unsigned value.
    patch.SetSelectionFlags(
        static_cast<int32_t>(static_cast<uint32_t>(patch.GetSelectionFlags()) ^ QorNURBSPatch::kFlagSelected));
    return true;
}

namespace {

// Shared by both element types through the SetSelected overloads. kSet acts like kAdd on the one
// element and does not unselect the others; that takes a separate ClearMode call. An unknown
// operation changes nothing.
template <typename Element> bool Apply(Element& element, int32_t operation) {
    switch (operation) {
    case kSet:
    case kAdd:
        return SetSelected(element, true);
    case kRemove:
        return SetSelected(element, false);
    case kToggle:
        return SetSelected(element, !IsSelected(element));
    default:
        return false;
    }
}

} // namespace

// Returns true only if the element's flag really changed. An index that yields no element gives
// false.
bool ApplyToElement(QorSurfaceNURBS& surface, int32_t mode, int32_t index, int32_t operation) {
    if (mode == kControlPoints) {
        QorControlPoint* point = surface.GetControlPoint(index);
        return point != nullptr && Apply(*point, operation);
    }
    if (mode == kPatches) {
        QorNURBSPatch* patch = surface.GetPatch(index);
        return patch != nullptr && Apply(*patch, operation);
    }
    return false;
}

bool ClearMode(QorSurfaceNURBS& surface, int32_t mode) {
    return ApplyToAll(surface, mode, kUnselectAll);
}

bool ApplyToAll(QorSurfaceNURBS& surface, int32_t mode, int32_t command) {
    // A command that is neither select-all nor unselect-all toggles.
    const int32_t operation = command == kSelectAll ? kAdd : command == kUnselectAll ? kRemove : kToggle;
    bool changed = false;
    if (mode == kControlPoints) {
        // Apply is called on each element even after one has changed; joining the results with a
        // short-circuiting "or" would stop at the first change.
        for (QorControlPoint& point : surface.GetControlPoints())
            changed |= Apply(point, operation);
    } else if (mode == kPatches) {
        for (int32_t i = 0; i < surface.GetPatchCount(); ++i)
            changed |= Apply(*surface.GetPatch(i), operation);
    }
    return changed;
}

int32_t CountSelected(const QorSurfaceNURBS& surface, int32_t mode) {
    int32_t n = 0;
    if (mode == kControlPoints) {
        for (const QorControlPoint& point : surface.GetControlPoints())
            n += IsSelected(point) ? 1 : 0;
    } else if (mode == kPatches) {
        for (int32_t i = 0; i < surface.GetPatchCount(); ++i)
            n += IsSelected(*surface.GetPatch(i)) ? 1 : 0;
    }
    return n;
}

int32_t CountTotal(const QorSurfaceNURBS& surface, int32_t mode) {
    return mode == kControlPoints ? surface.GetControlPointCount() : mode == kPatches ? surface.GetPatchCount() : 0;
}

// Gives -1 both for no selected patch and for more than one, so the search can end at the second.
int32_t GetSingleSelectedPatch(const QorSurfaceNURBS& surface) {
    int32_t found = -1;
    for (int32_t i = 0; i < surface.GetPatchCount(); ++i) {
        if (!IsSelected(*surface.GetPatch(i)))
            continue;
        if (found != -1)
            return -1;
        found = i;
    }
    return found;
}

bool IsPatchShown(const QorSurfaceNURBS& surface, const QorEditorStateNURBS& state, int32_t patch) {
    const QorNURBSPatch* p = surface.GetPatch(patch);
    return p != nullptr && state.showPatches[static_cast<size_t>(Slot(*p))] != 0;
}

// Returns one byte per control point. A point shared by several patches is shown as soon as one of
// them shows its points; a point that no patch uses stays hidden.
std::vector<uint8_t> ShownControlPoints(const QorSurfaceNURBS& surface, const QorEditorStateNURBS& state) {
    std::vector<uint8_t> shown(static_cast<size_t>(surface.GetControlPointCount()), 0);
    for (int32_t i = 0; i < surface.GetPatchCount(); ++i) {
        const QorNURBSPatch& patch = *surface.GetPatch(i);
        const size_t slot = static_cast<size_t>(Slot(patch));
        // Hiding the patches of a group hides their points too, whatever the point switch says.
        if (state.showPatches[slot] == 0 || state.showControlPoints[slot] == 0)
            continue;
        ForEachGridEntry(patch, [&](int32_t index) {
            if (ValidPoint(surface, index))
                shown[static_cast<size_t>(index)] = 1;
        });
    }
    return shown;
}

// The answer for a single point without building the whole list. Its conditions must stay the same
// as in ShownControlPoints.
bool IsControlPointShown(const QorSurfaceNURBS& surface, const QorEditorStateNURBS& state, int32_t point) {
    if (!ValidPoint(surface, point))
        return false;
    for (int32_t i = 0; i < surface.GetPatchCount(); ++i) {
        const QorNURBSPatch& patch = *surface.GetPatch(i);
        const size_t slot = static_cast<size_t>(Slot(patch));
        if (state.showPatches[slot] == 0 || state.showControlPoints[slot] == 0)
            continue;
        bool holds = false;
        ForEachGridEntry(patch, [&](int32_t index) { holds |= index == point; });
        if (holds)
            return true;
    }
    return false;
}

void RebuildDisplayBits(QorSurfaceNURBS& surface, const QorEditorStateNURBS& state) {
    // The points' words are found before any is written: a refusal for memory changes nothing.
    WriteDisplayBits(surface, state, ShownControlPoints(surface, state));
}

void WriteDisplayBits(QorSurfaceNURBS& surface, const QorEditorStateNURBS& state, const std::vector<uint8_t>& shown) {
    namespace D = QorEditorDisplay;
    // Clears just the eight bits set again below and carries the surface's other bits over.
    // Without the clearing, a switch turned off would stay visible.
    uint32_t bits =
        D::GetSurfaceBits(surface) &
        ~(D::kNetOfSelected | D::kIsoparmsOfSelected | D::kWireframeOfSelected | D::kNetOfUnselected |
          D::kIsoparmsOfUnselected | D::kWireframeOfUnselected | D::kNURBSTransparent | D::kNURBSDoubleSided);
    const auto add = [&bits](uint8_t on, uint32_t bit) {
        if (on != 0)
            bits |= bit;
    };
    add(state.showControlNet[0], D::kNetOfSelected);
    add(state.showIsoparms[0], D::kIsoparmsOfSelected);
    add(state.showWireframe[0], D::kWireframeOfSelected);
    add(state.showControlNet[1], D::kNetOfUnselected);
    add(state.showIsoparms[1], D::kIsoparmsOfUnselected);
    add(state.showWireframe[1], D::kWireframeOfUnselected);
    add(state.transparent, D::kNURBSTransparent);
    add(state.doubleSided, D::kNURBSDoubleSided);
    D::SetSurfaceBits(surface, bits);

    auto& points = surface.GetControlPoints();
    // Stops at the shorter of the two lists, so points beyond the end of shown keep their old
    // bits.
    for (size_t i = 0; i < points.size() && i < shown.size(); ++i) {
        const bool drawn = shown[i] != 0;
        // The selected look is asked for only when the point is drawn at all; the patches below
        // follow the same rule.
        D::SetDrawn(points[i], drawn, drawn && IsSelected(points[i]));
    }
    for (int32_t i = 0; i < surface.GetPatchCount(); ++i) {
        QorNURBSPatch& patch = *surface.GetPatch(i);
        const bool selected = IsSelected(patch);
        // The switch depends on the patch's selection, so selecting a patch can hide or show it.
        const bool drawn = state.showPatches[selected ? 0 : 1] != 0;
        D::SetDrawn(patch, drawn, drawn && selected);
    }
}

// Averages the selected elements' positions. The two surfaces are matched by index, hence the test
// that their counts are equal. On false, centre is left as it was.
bool Centre(const QorSurfaceNURBS& positions, const QorSurfaceNURBS& selection, int32_t mode, QorVector& centre) {
    if (positions.GetControlPointCount() != selection.GetControlPointCount() ||
        positions.GetPatchCount() != selection.GetPatchCount())
        return false;
    QorVector sum(0.0, 0.0, 0.0, 0.0);
    int64_t n = 0;
    const auto add = [&](int32_t index) {
        if (!ValidPoint(positions, index))
            return;
        const QorControlPoint& p = *positions.GetControlPoint(index);
        sum.x += p.x;
        sum.y += p.y;
        sum.z += p.z;
        ++n;
    };
    if (mode == kControlPoints) {
        for (int32_t i = 0; i < selection.GetControlPointCount(); ++i)
            if (IsSelected(*selection.GetControlPoint(i)))
                add(i);
    } else if (mode == kPatches) {
        // Adds a point once for each grid entry that uses it, so repeats and points shared by
        // selected patches weigh more: entries at x = 0, 0 and 3 give 1, not 1.5.
        for (int32_t i = 0; i < selection.GetPatchCount(); ++i)
            if (IsSelected(*selection.GetPatch(i)))
                ForEachGridEntry(*positions.GetPatch(i), add);
    }
    if (n == 0)
        return false;
    const double inverse = 1.0 / static_cast<double>(n);
    // The fourth component is 1 for a position, where the normals have 0.
    centre = QorVector(sum.x * inverse, sum.y * inverse, sum.z * inverse, 1.0);
    return true;
}

// Sums the normals of all grid entries that use the point, so a point on a shared edge gets a
// direction between its patches. A point in no grid is left with a zero sum.
QorVector ControlPointNormal(const QorSurfaceNURBS& surface, int32_t point) {
    QorVector sum(0.0, 0.0, 0.0, 0.0);
    for (int32_t i = 0; i < surface.GetPatchCount(); ++i) {
        const QorNURBSPatch& patch = *surface.GetPatch(i);
        for (int32_t u = 0; u < patch.GetNU(); ++u)
            for (int32_t v = 0; v < patch.GetNV(); ++v)
                if (patch.GetControlIndex(u, v) == point)
                    sum.AddTo(GridEntryNormal(surface, patch, u, v));
    }
    QorVector normal = sum.Normalized();
    normal.w = 0.0;
    return normal;
}

QorVector SelectionNormal(const QorSurfaceNURBS& positions, const QorSurfaceNURBS& selection, int32_t mode) {
    QorVector sum(0.0, 0.0, 0.0, 0.0);
    // Stays false when the surfaces do not match or nothing is selected; the result is then the Z
    // axis.
    bool any = false;
    if (positions.GetControlPointCount() == selection.GetControlPointCount() &&
        positions.GetPatchCount() == selection.GetPatchCount()) {
        // The normals of the selected points in one pass over the grids, not one pass per point.
        std::vector<uint8_t> wanted(static_cast<size_t>(positions.GetControlPointCount()), 0);
        // First the needed points are marked, then their normals are computed once, and last they
        // are added up by the same walk over the selection. A point used by several grid entries
        // is computed once but added for each entry.
        const auto want = [&](int32_t index) {
            if (ValidPoint(positions, index))
                wanted[static_cast<size_t>(index)] = 1;
        };
        if (mode == kControlPoints) {
            for (int32_t i = 0; i < selection.GetControlPointCount(); ++i)
                if (IsSelected(*selection.GetControlPoint(i)))
                    want(i);
        } else if (mode == kPatches) {
            for (int32_t i = 0; i < selection.GetPatchCount(); ++i)
                if (IsSelected(*selection.GetPatch(i)))
                    ForEachGridEntry(*positions.GetPatch(i), want);
        }
        const std::vector<QorVector> normals = ControlPointNormals(positions, wanted);
        const auto add = [&](int32_t index) {
            sum.AddTo(ValidPoint(positions, index) ? normals[static_cast<size_t>(index)]
                                                   : ControlPointNormal(positions, index));
            any = true;
        };
        if (mode == kControlPoints) {
            for (int32_t i = 0; i < selection.GetControlPointCount(); ++i)
                if (IsSelected(*selection.GetControlPoint(i)))
                    add(i);
        } else if (mode == kPatches) {
            for (int32_t i = 0; i < selection.GetPatchCount(); ++i)
                if (IsSelected(*selection.GetPatch(i)))
                    ForEachGridEntry(*positions.GetPatch(i), add);
        }
    }
    // Normals that cancel out give no direction rather than a division by zero.
    QorVector normal = any ? sum.Normalized() : QorVector(0.0, 0.0, 1.0, 0.0);
    normal.w = 0.0;
    return normal;
}

// The indices come out in ascending order and without repeats in both modes.
std::vector<int32_t> MovablePoints(const QorSurfaceNURBS& surface, int32_t mode) {
    std::vector<int32_t> points;
    if (mode == kControlPoints) {
        for (int32_t i = 0; i < surface.GetControlPointCount(); ++i)
            if (IsSelected(*surface.GetControlPoint(i)))
                points.push_back(i);
    } else if (mode == kPatches) {
        // Marking the points first removes repeats, so a point shared by two patches is not moved
        // twice: grids using 4, 2 and 2, 7 give 2, 4, 7.
        std::vector<uint8_t> used(static_cast<size_t>(surface.GetControlPointCount()), 0);
        for (int32_t i = 0; i < surface.GetPatchCount(); ++i)
            if (IsSelected(*surface.GetPatch(i)))
                ForEachGridEntry(*surface.GetPatch(i), [&](int32_t index) {
                    if (ValidPoint(surface, index))
                        used[static_cast<size_t>(index)] = 1;
                });
        for (size_t i = 0; i < used.size(); ++i)
            if (used[i] != 0)
                points.push_back(static_cast<int32_t>(i));
    }
    return points;
}

// The points must be sorted in ascending order, as MovablePoints returns them, because they are
// looked up by binary search. An empty list gives no patches.
std::vector<int32_t> PatchesUsing(const QorSurfaceNURBS& surface, const std::vector<int32_t>& points) {
    std::vector<int32_t> patches;
    for (int32_t i = 0; i < surface.GetPatchCount(); ++i) {
        bool uses = false;
        ForEachGridEntry(*surface.GetPatch(i), [&](int32_t index) {
            // Once a match is found the remaining entries skip the search.
            uses = uses || std::binary_search(points.begin(), points.end(), index);
        });
        if (uses)
            patches.push_back(i);
    }
    return patches;
}

} // namespace QorNurbsEditSelection
