/*
 * Edits the selected patches of a NURBS surface and moves the selection through its patches, grid
 * entries and control points. The patch edits share one loop that hands each selected patch to a
 * small function and joins the answers, so one changed patch is enough to report a change. The
 * step functions clamp the target to the valid range and answer false when that leaves them where
 * they were. No undo record is opened and no view refreshed here; the caller acts on the returned
 * bool.
 */
#include "modelling/nurbs/QorNurbsPatchOperations.h"

#include "modelling/nurbs/QorNurbsEditSelection.h"
#include "scene/QorControlPoint.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace NS = QorNurbsEditSelection;

namespace QorNurbsPatchOperations {

namespace {

template <typename F> bool ForEachSelectedPatch(QorSurfaceNURBS& surface, F&& f) {
    bool changed = false;
    for (int32_t i = 0; i < surface.GetPatchCount(); ++i) {
        QorNURBSPatch* patch = surface.GetPatch(i);
        // f stands left of the ||, so it runs for every selected patch; the other way round, the
        // first change would skip the patches after it.
        if (patch != nullptr && NS::IsSelected(*patch))
            changed = f(*patch) || changed;
    }
    return changed;
}

// Only this point stays selected; true when a bit changed.
bool SelectOnlyPoint(QorSurfaceNURBS& surface, int32_t index) {
    // An index outside the list matches no point, so every point ends up unselected.
    bool changed = false;
    for (int32_t i = 0; i < surface.GetControlPointCount(); ++i)
        changed = NS::SetSelected(*surface.GetControlPoint(i), i == index) || changed;
    return changed;
}

} // namespace

bool SetKnotType(QorSurfaceNURBS& surface, int32_t direction, int32_t type) {
    // One range test covers the types, so the knot constants have to stay contiguous between these
    // two.
    if (type < QorNURBSPatch::kUniformKnots || type > QorNURBSPatch::kClosedKnots)
        return false;
    return ForEachSelectedPatch(surface, [&](QorNURBSPatch& patch) {
        const int32_t old = direction == kU ? patch.GetKnotTypeU() : patch.GetKnotTypeV();
        if (old == type)
            return false;
        direction == kU ? patch.SetKnotTypeU(type) : patch.SetKnotTypeV(type);
        return true;
    });
}

bool StepDegree(QorSurfaceNURBS& surface, int32_t direction, int32_t delta) {
    return ForEachSelectedPatch(surface, [&](QorNURBSPatch& patch) {
        const int32_t old = direction == kU ? patch.GetDegreeU() : patch.GetDegreeV();
        // A degree from a file outside the range is brought into it by the first step.
        const int32_t degree = std::clamp(old + delta, kMinDegree, kMaxDegree);
        // At degree 8 a step of +1 is clamped back to 8 and counts as no change; a degree of 12
        // with -1 gives 11, held to 8, which does count.
        if (degree == old)
            return false;
        direction == kU ? patch.SetDegreeU(degree) : patch.SetDegreeV(degree);
        return true;
    });
}

bool FlipNormals(QorSurfaceNURBS& surface) {
    return ForEachSelectedPatch(surface, [](QorNURBSPatch& patch) {
        patch.SetFlip(patch.GetFlip() != 0 ? 0 : 1);
        return true;
    });
}

bool Reverse(QorSurfaceNURBS& surface, int32_t direction) {
    return ForEachSelectedPatch(surface, [&](QorNURBSPatch& patch) {
        const int32_t along = direction == kU ? patch.GetNU() : patch.GetNV();
        const int32_t across = direction == kU ? patch.GetNV() : patch.GetNU();
        bool changed = false;
        for (int32_t a = 0; a < across; ++a) {
            // Swapping inward from both ends needs half the length: with along = 5, entries 0 and
            // 1 trade with 4 and 3, and the middle one stays.
            for (int32_t k = 0; k < along / 2; ++k) {
                const int32_t l = along - 1 - k;
                const int32_t first = direction == kU ? patch.GetControlIndex(k, a) : patch.GetControlIndex(a, k);
                const int32_t second = direction == kU ? patch.GetControlIndex(l, a) : patch.GetControlIndex(a, l);
                // A grid that reads the same both ways along the direction swaps nothing and
                // reports no change.
                if (first == second)
                    continue;
                if (direction == kU) {
                    patch.SetControlIndex(k, a, second);
                    patch.SetControlIndex(l, a, first);
                } else {
                    patch.SetControlIndex(a, k, second);
                    patch.SetControlIndex(a, l, first);
                }
                changed = true;
            }
        }
        return changed;
    });
}

bool DeleteSelected(QorSurfaceNURBS& surface) {
    // The patches are gathered first because removing one alters the list the index loop walks.
    std::vector<QorNURBSPatch*> doomed;
    for (int32_t i = 0; i < surface.GetPatchCount(); ++i)
        if (QorNURBSPatch* patch = surface.GetPatch(i); patch != nullptr && NS::IsSelected(*patch))
            doomed.push_back(patch);
    for (QorNURBSPatch* patch : doomed)
        surface.RemovePatch(patch);
    return !doomed.empty();
}

bool StepPatchIndex(QorSurfaceNURBS& surface, int32_t delta) {
    const int32_t current = NS::GetSingleSelectedPatch(surface);
    if (current < 0)
        return false;
    const int32_t next = std::clamp(current + delta, 0, surface.GetPatchCount() - 1);
    if (next == current)
        return false;
    NS::SetSelected(*surface.GetPatch(current), false);
    NS::SetSelected(*surface.GetPatch(next), true);
    return true;
}

bool FindGridEntry(const QorNURBSPatch& patch, int32_t point, int32_t& u, int32_t& v) {
    bool found = false;
    for (int32_t i = 0; i < patch.GetNU(); ++i) {
        for (int32_t j = 0; j < patch.GetNV(); ++j) {
            if (patch.GetControlIndex(i, j) == point) {
                u = i;
                v = j;
                found = true;
            }
        }
    }
    return found;
}

bool StepGridEntry(QorSurfaceNURBS& surface, const QorNURBSPatch& patch, int32_t& u, int32_t& v, int32_t direction,
                   int32_t delta) {
    const int32_t nu = patch.GetNU();
    const int32_t nv = patch.GetNV();
    // Besides a stale entry this rejects an empty grid, which would give the clamp an upper bound
    // of -1.
    if (nu < 1 || nv < 1 || u < 0 || u >= nu || v < 0 || v >= nv)
        return false;
    // The reference writes the step into the caller's u or v, and the control index is then read
    // from the new pair.
    int32_t& index = direction == kU ? u : v;
    const int32_t next = std::clamp(index + delta, 0, (direction == kU ? nu : nv) - 1);
    if (next == index)
        return false;
    index = next;
    SelectOnlyPoint(surface, patch.GetControlIndex(u, v));
    return true;
}

int32_t GetSingleSelectedPoint(const QorSurfaceNURBS& surface) {
    int32_t found = -1;
    for (int32_t i = 0; i < surface.GetControlPointCount(); ++i) {
        if (!NS::IsSelected(*surface.GetControlPoint(i)))
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

bool StepPointIndex(QorSurfaceNURBS& surface, int32_t& index, int32_t delta) {
    const int32_t count = surface.GetControlPointCount();
    // An empty list fails here too, so the clamp below has a valid range.
    if (index < 0 || index >= count)
        return false;
    const int32_t next = std::clamp(index + delta, 0, count - 1);
    if (next == index)
        return false;
    index = next;
    SelectOnlyPoint(surface, index);
    return true;
}

bool IsValidWeight(double weight) {
    // Infinity would pass the comparison alone, so the finite test is needed.
    return std::isfinite(weight) && weight > 0.0;
}

} // namespace QorNurbsPatchOperations
