/*
 * Finds and selects UV elements under a point or inside a rectangle. Screen positions are turned
 * into UV through mapping_, then tested against the polygonal or NURBS surface by the element
 * mode. HitsAny serves hovering and changes nothing, while SelectAt and SelectInRect change
 * selection flags or the current surface and drop the drag cache. Single picks share one scheme: a
 * radius passed by reference shrinks with each hit, so the last index recorded is the nearest
 * element. Surfaces themselves are picked through their edges or patch outlines.
 */
#include "raster/QorUVEditor.h"

#include "core/QorMath.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <cmath>

namespace {

// The corners run around the outline, so corner k and corner (k + 1) % 4 always bound one side.
// The loops over patch sides depend on this order.
struct PatchCorners {
    double u[4];
    double v[4];
    double CentreU() const { return (u[0] + u[1] + u[2] + u[3]) / 4; }
    double CentreV() const { return (v[0] + v[1] + v[2] + v[3]) / 4; }
};

// Fails when the patch has no placement for the channel, and c is then left unset.
bool Corners(const QorNURBSPatch& patch, int32_t channel, PatchCorners& c) {
    const QorNURBSPlacement* p = patch.GetPlacement(channel);
    if (p == nullptr)
        return false;
    const QorVector& e1 = p->directionS;
    const QorVector& e2 = p->directionT;
    // The placement spans a parallelogram. Origin (0, 0) with S (1, 0) and T (0, 1) gives u {0, 1,
    // 1, 0} and v {0, 0, 1, 1}.
    c = {{p->originU, p->originU + e1.x, p->originU + e1.x + e2.x, p->originU + e2.x},
         {p->originV, p->originV + e1.y, p->originV + e1.y + e2.y, p->originV + e2.y}};
    return true;
}

// The element's corners; their count (0 for indices outside the mesh).
int TriangleCorners(const QorSurfacePolygonal& surface, const QorPolyTriangle& t, int32_t* c) {
    // One bad index rejects the whole triangle, because the callers use the copied indices on the
    // vertex array without another check.
    for (int k = 0; k < 3; ++k) {
        if (t.vertices[k] < 0 || t.vertices[k] >= surface.GetVertexCount())
            return 0;
        c[k] = t.vertices[k];
    }
    return 3;
}

// Follows the same rule as TriangleCorners, but writes up to four indices, so c needs room for
// four.
int FaceCorners(const QorSurfacePolygonal& surface, const QorPolyFace& f, int32_t* c) {
    const int n = f.IsQuad() ? 4 : 3;
    for (int k = 0; k < n; ++k) {
        if (f.vertices[k] < 0 || f.vertices[k] >= surface.GetVertexCount())
            return 0;
        c[k] = f.vertices[k];
    }
    return n;
}

bool EdgeValid(const QorSurfacePolygonal& surface, const QorPolyEdge& e) {
    return e.vertices[0] >= 0 && e.vertices[0] < surface.GetVertexCount() && e.vertices[1] >= 0 &&
           e.vertices[1] < surface.GetVertexCount();
}

// Applies the selection mode to one flag word; true when it changed.
bool ApplyMode(uint32_t& flags, uint32_t bit, int32_t mode) {
    // kSet only adds the bit here. Callers clear the old selection first, which is what makes it
    // differ from kAdd.
    const uint32_t before = flags;
    switch (mode) {
    case QorUVEditor::kSet:
    case QorUVEditor::kAdd:
        flags |= bit;
        break;
    case QorUVEditor::kRemove:
        flags &= ~bit;
        break;
    case QorUVEditor::kToggle:
        flags ^= bit;
        break;
    default:
        break;
    }
    return flags != before;
}

template <typename Element> bool ClearAll(std::vector<Element>& elements, uint32_t bit) {
    bool changed = false;
    for (Element& e : elements) {
        // The flag is read before it is cleared, so the result tells whether anything had been
        // selected.
        changed = changed || (e.flags & bit) != 0;
        e.flags &= ~bit;
    }
    return changed;
}

bool ClearPatches(QorSurfaceNURBS& surface) {
    bool changed = false;
    for (int i = 0; i < surface.GetPatchCount(); ++i) {
        if (QorNURBSPatch* patch = surface.GetPatch(i)) {
            const auto flags = static_cast<uint32_t>(patch->GetSelectionFlags());
            changed = changed || (flags & QorUVEditor::kPatchSelected) != 0;
            patch->SetSelectionFlags(static_cast<int32_t>(flags & ~QorUVEditor::kPatchSelected));
        }
    }
    return changed;
}

// The flags are reached through a getter and a setter, so the mode is applied to a copy that is
// then written back.
bool ApplyToPatch(QorNURBSPatch& patch, int32_t mode) {
    auto flags = static_cast<uint32_t>(patch.GetSelectionFlags());
    const bool changed = ApplyMode(flags, QorUVEditor::kPatchSelected, mode);
    patch.SetSelectionFlags(static_cast<int32_t>(flags));
    return changed;
}

} // namespace

// best is both limit and result: a hit must be strictly closer and then becomes the new limit. On
// a tie the earlier element stays, and a distance that is not a number never hits.
bool QorUVEditor::HitPoint(double pu, double pv, double u, double v, double& best) {
    const double d = std::hypot(u - pu, v - pv);
    if (!(d < best))
        return false;
    best = d;
    return true;
}

// Measures the distance to a segment from its three side lengths and narrows best as HitPoint
// does.
bool QorUVEditor::HitSegment(double pu, double pv, double au, double av, double bu, double bv, double& best) {
    const double l = std::hypot(bu - au, bv - av);
    // A segment this short has no usable length to divide by below.
    if (l < 1e-7)
        return false;
    const double da = std::hypot(au - pu, av - pv);
    const double db = std::hypot(bu - pu, bv - pv);
    // A point farther from either end than the segment is long is rejected. This drops every point
    // past the ends, and also points beside an end whose distance to the other end exceeds the
    // length.
    if (l < da || l < db)
        return false;
    // Heron's formula gives the triangle's area, and twice the area over the base is the height.
    // With l 5, da 3 and db 4, s is 6, the area is 6 and d is 2.4. The max keeps rounding from
    // putting a negative number under the root when the point lies on the segment.
    const double s = (l + da + db) / 2;
    const double d = 2 * std::sqrt(std::max(0.0, s * (s - l) * (s - da) * (s - db))) / l;
    if (!(d < best))
        return false;
    best = d;
    return true;
}

// On each axis the distances to both bounds add up to the width only when the point lies between
// them. For bounds 0 and 2, point 1 gives 1 + 1 = 2 and passes, while 3 gives 3 + 1 = 4 and fails.
// The corners may therefore come in either order; the small term absorbs rounding.
bool QorUVEditor::PointInBox(double px, double py, double ax, double ay, double bx, double by) {
    return std::fabs(px - ax) + std::fabs(px - bx) <= std::fabs(ax - bx) + 1e-14 &&
           std::fabs(py - ay) + std::fabs(py - by) <= std::fabs(ay - by) + 1e-14;
}

bool QorUVEditor::SegmentHitsBox(double sx, double sy, double tx, double ty, double ax, double ay, double bx,
                                 double by) {
    if (PointInBox(sx, sy, ax, ay, bx, by) || PointInBox(tx, ty, ax, ay, bx, by))
        return true;
    // Both ends are outside now, so the segment can only touch the box by crossing a side. From
    // (-1, 0.5) to (2, 0.5) against the unit box, side x = 0 is met at t = 1/3 with y 0.5, which
    // is a hit.
    const double dx = tx - sx;
    const double dy = ty - sy;
    const auto within = [](double value, double a, double b) {
        return value >= std::min(a, b) - 1e-14 && value <= std::max(a, b) + 1e-14;
    };
    // A segment parallel to these sides is skipped, since dx would be a divisor near zero. The
    // other pair of sides decides then.
    if (std::fabs(dx) >= 1e-14) {
        for (const double x : {ax, bx}) {
            const double t = (x - sx) / dx;
            if (t >= 0 && t <= 1 && within(sy + t * dy, ay, by))
                return true;
        }
    }
    if (std::fabs(dy) >= 1e-14) {
        for (const double y : {ay, by}) {
            const double t = (y - sy) / dy;
            if (t >= 0 && t <= 1 && within(sx + t * dx, ax, bx))
                return true;
        }
    }
    return false;
}

// Returns the index of the nearest element closer than radius, or -1, and leaves its distance in
// radius. What the index counts depends on the mode and the surface type.
int32_t QorUVEditor::HitElement(const QorSurface& surface, int32_t mode, double u, double v, double& radius) const {
    int32_t hit = -1;
    if (const auto* polygonal = dynamic_cast<const QorSurfacePolygonal*>(&surface)) {
        const auto& vertices = polygonal->GetVertices();
        const auto uv = [&](int32_t i) -> const QorPolyTexCoord& {
            return vertices[static_cast<size_t>(i)].uvw[channel];
        };
        // Needs n above zero, so callers test the corner count first.
        const auto centre = [&](const int32_t* c, int n, double& cu, double& cv) {
            cu = cv = 0;
            for (int k = 0; k < n; ++k) {
                cu += uv(c[k]).u;
                cv += uv(c[k]).v;
            }
            cu /= n;
            cv /= n;
        };
        switch (mode) {
        case kVertices:
            for (int32_t i = 0; i < polygonal->GetVertexCount(); ++i)
                if (HitPoint(u, v, uv(i).u, uv(i).v, radius))
                    hit = i;
            break;
        // A polygonal surface counts as hit when one of its edges is. The index returned is then
        // that of an edge, so in kSurfaces mode only its sign is useful.
        case kSurfaces:
        case kEdges: {
            const auto& edges = polygonal->GetFaceEdges();
            for (int32_t i = 0; i < static_cast<int32_t>(edges.size()); ++i) {
                const QorPolyEdge& e = edges[static_cast<size_t>(i)];
                if (EdgeValid(*polygonal, e) && HitSegment(u, v, uv(e.vertices[0]).u, uv(e.vertices[0]).v,
                                                           uv(e.vertices[1]).u, uv(e.vertices[1]).v, radius))
                    hit = i;
            }
            break;
        }
        case kTriangles: {
            const auto& triangles = polygonal->GetTriangles();
            for (int32_t i = 0; i < static_cast<int32_t>(triangles.size()); ++i) {
                int32_t c[4];
                double cu = 0, cv = 0;
                // Triangles and faces are picked by their centre: a click inside a large one but
                // far from its centre misses.
                if (const int n = TriangleCorners(*polygonal, triangles[static_cast<size_t>(i)], c); n > 0) {
                    centre(c, n, cu, cv);
                    if (HitPoint(u, v, cu, cv, radius))
                        hit = i;
                }
            }
            break;
        }
        case kFaces: {
            const auto& faces = polygonal->GetFaces();
            for (int32_t i = 0; i < static_cast<int32_t>(faces.size()); ++i) {
                int32_t c[4];
                double cu = 0, cv = 0;
                if (const int n = FaceCorners(*polygonal, faces[static_cast<size_t>(i)], c); n > 0) {
                    centre(c, n, cu, cv);
                    if (HitPoint(u, v, cu, cv, radius))
                        hit = i;
                }
            }
            break;
        }
        default:
            break;
        }
        return hit;
    }
    const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(&surface);
    if (nurbs == nullptr || (mode != kSurfaces && mode != kPatches))
        return -1;
    for (int32_t i = 0; i < nurbs->GetPatchCount(); ++i) {
        const QorNURBSPatch* patch = nurbs->GetPatch(i);
        PatchCorners c;
        if (patch == nullptr || !Corners(*patch, channel, c))
            continue;
        bool sideHit = false;
        for (int k = 0; k < 4 && !sideHit; ++k)
            sideHit = HitSegment(u, v, c.u[k], c.v[k], c.u[(k + 1) % 4], c.v[(k + 1) % 4], radius);
        // The centre is tested even after a side hit, with the radius already narrowed, so a
        // nearer centre can tighten the limit for the patches that follow.
        const bool centreHit = HitPoint(u, v, c.CentreU(), c.CentreV(), radius);
        if (sideHit || centreHit)
            hit = i;
    }
    return hit;
}

bool QorUVEditor::HitsSurface(const QorSurface& surface, double u, double v) const {
    // A surface without a display entry counts as shown; only an entry that turns display off
    // hides it from picking.
    const QorUVSurfaceDisplay* display = FindDisplay(surface.GetSurfaceInfoId());
    if (display != nullptr && !display->display)
        return false;
    if (dynamic_cast<const QorSurfacePolygonal*>(&surface) != nullptr && elementMode == kPatches)
        return false;
    // su converts pixels to UV units, so the reach on screen stays the same at any zoom. Five
    // pixels at su 0.002 would be 0.01 in UV.
    double radius = kPickPixels * mapping_.su;
    return HitElement(surface, elementMode, u, v, radius) >= 0;
}

bool QorUVEditor::HitsAny(double x, double y) const {
    double u = 0, v = 0;
    mapping_.ScreenToUV(x, y, u, v);
    // Outside kSurfaces mode only the current surface can be hit; in that mode any surface of the
    // object can.
    if (elementMode != kSurfaces) {
        const QorSurface* surface = GetCurrentSurface();
        return surface != nullptr && HitsSurface(*surface, u, v);
    }
    if (object_ == nullptr)
        return false;
    for (int i = 0; i < object_->GetSurfaceCount(); ++i)
        if (const QorSurface* surface = object_->GetSurface(i); surface != nullptr && HitsSurface(*surface, u, v))
            return true;
    return false;
}

bool QorUVEditor::SelectAt(double x, double y) {
    // The cached lists describe the old selection, so they are dropped before it can change.
    dragCache_ = DragCache();
    double u = 0, v = 0;
    mapping_.ScreenToUV(x, y, u, v);
    if (elementMode == kSurfaces) {
        if (object_ == nullptr)
            return false;
        // The first surface hit in object order wins, even if a later one is nearer. A miss keeps
        // the current surface.
        for (int i = 0; i < object_->GetSurfaceCount(); ++i) {
            const QorSurface* surface = object_->GetSurface(i);
            if (surface != nullptr && HitsSurface(*surface, u, v)) {
                const bool changed = currentSurface != surface->GetSurfaceInfoId();
                currentSurface = surface->GetSurfaceInfoId();
                return changed;
            }
        }
        return false;
    }
    QorSurface* surface = GetCurrentSurface();
    // The comparison relies on the numeric order of the modes, with the polygonal ones up to
    // kFaces.
    if (auto* polygonal = dynamic_cast<QorSurfacePolygonal*>(surface); polygonal != nullptr && elementMode <= kFaces)
        return SelectPolygonalAt(*polygonal, u, v);
    if (auto* nurbs = dynamic_cast<QorSurfaceNURBS*>(surface); nurbs != nullptr && elementMode == kPatches)
        return SelectPatchAt(*nurbs, u, v);
    return false;
}

bool QorUVEditor::SelectPolygonalAt(QorSurfacePolygonal& surface, double u, double v) {
    // Centres are sparser targets than vertices or edges, so they get twice the reach.
    const double factor = elementMode == kTriangles || elementMode == kFaces ? 2.0 : 1.0;
    double radius = kPickPixels * factor * mapping_.su;
    const int32_t hit = HitElement(surface, elementMode, u, v, radius);
    // Only the Selector in kSet mode clears the selection on a miss. With another tool a press on
    // empty space keeps it, so the drag can start anywhere.
    if (hit < 0 && (selectionMode != kSet || tool != kSelector))
        return false;
    bool changed = false;
    const auto apply = [&](auto& elements) {
        if (selectionMode == kSet)
            changed = ClearAll(elements, kElementSelected);
        // ApplyMode stands left of the || so that it runs even when the clearing has already
        // reported a change.
        if (hit >= 0)
            changed = ApplyMode(elements[static_cast<size_t>(hit)].flags, kElementSelected, selectionMode) || changed;
    };
    switch (elementMode) {
    case kVertices:
        apply(surface.GetVertices());
        // The typed values follow the vertex hit in every selection mode, even when the click
        // deselected it.
        if (hit >= 0) {
            const QorPolyTexCoord& t = surface.GetVertices()[static_cast<size_t>(hit)].uvw[channel];
            typedU = QorMath::RoundTo3Decimals(t.u);
            typedV = QorMath::RoundTo3Decimals(t.v);
        }
        break;
    case kEdges:
        apply(surface.GetFaceEdges());
        break;
    case kTriangles:
        apply(surface.GetTriangles());
        break;
    case kFaces:
        apply(surface.GetFaces());
        break;
    default:
        break;
    }
    return changed;
}

bool QorUVEditor::SelectPatchAt(QorSurfaceNURBS& surface, double u, double v) {
    double radius = kPickPixels * mapping_.su;
    const int32_t hit = HitElement(surface, kPatches, u, v, radius);
    // Same rule as for polygons: a miss clears only for the Selector in kSet mode.
    if (hit < 0 && (selectionMode != kSet || tool != kSelector))
        return false;
    bool changed = selectionMode == kSet && ClearPatches(surface);
    if (hit >= 0)
        if (QorNURBSPatch* patch = surface.GetPatch(hit))
            changed = ApplyToPatch(*patch, selectionMode) || changed;
    return changed;
}

bool QorUVEditor::SelectInRect(double x0, double y0, double x1, double y1) {
    dragCache_ = DragCache();
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    // The converted corners may swap order on an axis, which the box tests allow for.
    mapping_.ScreenToUV(x0, y0, u0, v0);
    mapping_.ScreenToUV(x1, y1, u1, v1);
    QorSurface* surface = GetCurrentSurface();
    if (auto* polygonal = dynamic_cast<QorSurfacePolygonal*>(surface))
        return SelectPolygonalInRect(*polygonal, u0, v0, u1, v1);
    if (auto* nurbs = dynamic_cast<QorSurfaceNURBS*>(surface))
        return SelectPatchesInRect(*nurbs, u0, v0, u1, v1);
    return false;
}

bool QorUVEditor::SelectPolygonalInRect(QorSurfacePolygonal& surface, double u0, double v0, double u1, double v1) {
    if (elementMode < kVertices || elementMode > kFaces)
        return false;
    auto& vertices = surface.GetVertices();
    const auto uv = [&](int32_t i) -> const QorPolyTexCoord& { return vertices[static_cast<size_t>(i)].uvw[channel]; };
    // A count of 0 marks an element with bad indices. The loop then reads nothing from c, and the
    // element is never inside.
    const auto centreInside = [&](const int32_t* c, int n) {
        double cu = 0, cv = 0;
        for (int k = 0; k < n; ++k) {
            cu += uv(c[k]).u;
            cv += uv(c[k]).v;
        }
        return n > 0 && PointInBox(cu / n, cv / n, u0, v0, u1, v1);
    };
    bool changed = false;
    // In kSet mode the old selection goes before the first element is tested, so an empty
    // rectangle deselects everything of this kind.
    const auto run = [&](auto& elements, const auto& inside) {
        if (selectionMode == kSet)
            changed = ClearAll(elements, kElementSelected);
        for (size_t i = 0; i < elements.size(); ++i)
            if (inside(static_cast<int32_t>(i)))
                changed = ApplyMode(elements[i].flags, kElementSelected, selectionMode) || changed;
    };
    switch (elementMode) {
    case kVertices:
        run(vertices, [&](int32_t i) {
            if (!PointInBox(uv(i).u, uv(i).v, u0, v0, u1, v1))
                return false;
            // Each vertex inside overwrites these, so the one with the highest index remains.
            typedU = QorMath::RoundTo3Decimals(uv(i).u);
            typedV = QorMath::RoundTo3Decimals(uv(i).v);
            return true;
        });
        break;
    case kEdges:
        run(surface.GetFaceEdges(), [&](int32_t i) {
            const QorPolyEdge& e = surface.GetFaceEdges()[static_cast<size_t>(i)];
            // An edge that merely crosses the rectangle counts, though neither of its ends is
            // inside.
            return EdgeValid(surface, e) && SegmentHitsBox(uv(e.vertices[0]).u, uv(e.vertices[0]).v,
                                                           uv(e.vertices[1]).u, uv(e.vertices[1]).v, u0, v0, u1, v1);
        });
        break;
    case kTriangles:
        run(surface.GetTriangles(), [&](int32_t i) {
            int32_t c[4];
            return centreInside(c, TriangleCorners(surface, surface.GetTriangles()[static_cast<size_t>(i)], c));
        });
        break;
    case kFaces:
        run(surface.GetFaces(), [&](int32_t i) {
            int32_t c[4];
            return centreInside(c, FaceCorners(surface, surface.GetFaces()[static_cast<size_t>(i)], c));
        });
        break;
    default:
        break;
    }
    return changed;
}

bool QorUVEditor::SelectPatchesInRect(QorSurfaceNURBS& surface, double u0, double v0, double u1, double v1) {
    if (elementMode != kPatches)
        return false;
    bool changed = selectionMode == kSet && ClearPatches(surface);
    for (int i = 0; i < surface.GetPatchCount(); ++i) {
        QorNURBSPatch* patch = surface.GetPatch(i);
        PatchCorners c;
        if (patch == nullptr || !Corners(*patch, channel, c))
            continue;
        bool inside = false;
        for (int k = 0; k < 4 && !inside; ++k)
            inside = SegmentHitsBox(c.u[k], c.v[k], c.u[(k + 1) % 4], c.v[(k + 1) % 4], u0, v0, u1, v1);
        // A rectangle drawn wholly within a patch touches no side, so it selects the patch only if
        // it covers the centre.
        if (inside || PointInBox(c.CentreU(), c.CentreV(), u0, v0, u1, v1))
            changed = ApplyToPatch(*patch, selectionMode) || changed;
    }
    return changed;
}
