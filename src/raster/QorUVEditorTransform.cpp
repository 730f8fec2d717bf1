/*
 * Moves, rotates, scales and flips the UVs of the current surface. Each drag step builds a matrix
 * from the mouse travel, snapping included, and hands it to ApplyTransform, which moves the
 * selection fully and nearby vertices by a falloff weight. ResetDragAccumulators must run before a
 * drag, since it fixes the pivot, clears the snapping remainders and arms the drag cache.
 * Polygonal steps go through ApplyCachedStep when it accepts them and otherwise through a full
 * pass. Both use the kUVDone flag to move a vertex once per step and must clear it before they
 * finish.
 */
#include "raster/QorUVEditor.h"

#include "core/QorMath.h"
#include "geometry/QorKdTree.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Calls visit(vertex index) for every vertex the element mode transforms, shared ones repeatedly.
template <typename Visit> void ForModeVertices(const QorSurfacePolygonal& surface, int32_t mode, Visit visit) {
    const int32_t count = surface.GetVertexCount();
    // A bad index is skipped alone, and the element's other vertices are still visited.
    const auto each = [&](const int32_t* c, int n) {
        for (int k = 0; k < n; ++k)
            if (c[k] >= 0 && c[k] < count)
                visit(c[k]);
    };
    constexpr uint32_t selected = QorUVEditor::kElementSelected;
    switch (mode) {
    // The whole surface takes part here, whatever is selected.
    case QorUVEditor::kSurfaces:
        for (int32_t i = 0; i < count; ++i)
            visit(i);
        break;
    case QorUVEditor::kVertices:
        for (int32_t i = 0; i < count; ++i)
            if ((surface.GetVertices()[static_cast<size_t>(i)].flags & selected) != 0)
                visit(i);
        break;
    case QorUVEditor::kEdges:
        for (const QorPolyEdge& e : surface.GetFaceEdges())
            if ((e.flags & selected) != 0)
                each(e.vertices, 2);
        break;
    case QorUVEditor::kTriangles:
        for (const QorPolyTriangle& t : surface.GetTriangles())
            if ((t.flags & selected) != 0)
                each(t.vertices, 3);
        break;
    case QorUVEditor::kFaces:
        for (const QorPolyFace& f : surface.GetFaces())
            if ((f.flags & selected) != 0)
                each(f.vertices, f.IsQuad() ? 4 : 3);
        break;
    default:
        break;
    }
}

// Half of S plus T from the origin is the middle of the parallelogram, the same point as the mean
// of its four corners.
QorVector PatchCentre(const QorNURBSPlacement& p) {
    return {p.originU + (p.directionS.x + p.directionT.x) / 2, p.originV + (p.directionS.y + p.directionT.y) / 2, 0.0,
            0.0};
}

// The nearest stored point to the centre closer than best (squared), walking the tree's nodes. The
// side of the split holding the centre goes first: the close point it finds prunes the other side.
void Nearest(const QorKdTree& tree, int32_t index, const QorVector& centre, double& best) {
    // The near side is searched by recursion and the far side by another turn of the loop, so best
    // is already tight when the far side is considered.
    while (index != QorKdTreeNode::kNone) {
        const QorKdTreeNode* node = tree.GetNode(index);
        if (node == nullptr)
            return;
        const QorVector& p = *node->point;
        const double dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
        best = std::min(best, dx * dx + dy * dy + dz * dz);
        // The signed distance from the splitting plane. Negative means the centre lies on the
        // below side; zero counts as above.
        const double along = node->axis == 0 ? centre.x - p.x : node->axis == 1 ? centre.y - p.y : centre.z - p.z;
        const int32_t nearSide = along < 0 ? node->below : node->above;
        const int32_t farSide = along < 0 ? node->above : node->below;
        Nearest(tree, nearSide, centre, best);
        // Nothing across the plane can be closer than the plane itself. With best 4 and along 3, 9
        // is not below 4, so the far side is left out.
        if (!(along * along < best))
            return;
        index = farSide;
    }
}

} // namespace

void QorUVEditor::ResetDragAccumulators() {
    moveRemainder_ = QorVector();
    angleRemainder_ = 0.0;
    totalAngle_ = 0.0;
    scaleRatio_ = 1.0;
    totalScale_ = 1.0;
    // The pivot stays fixed for the whole drag. Taken anew at each step, it would drift with the
    // UVs being transformed.
    pivot_ = ComputePivot();
    dragCache_ = DragCache();
    // ApplyCachedStep refuses an unarmed cache, so this has to follow the line that replaces the
    // cache.
    dragCache_.armed = true;
}

QorVector QorUVEditor::ComputePivot() const {
    // The middle of the unit UV square serves when nothing suitable is selected.
    const QorVector fallback(0.5, 0.5, 0.0, 0.0);
    const QorSurface* surface = GetCurrentSurface();
    double su = 0, sv = 0;
    int64_t n = 0;
    if (const auto* polygonal = dynamic_cast<const QorSurfacePolygonal*>(surface)) {
        if (elementMode == kPatches)
            return fallback;
        // Shared vertices count once per element, which pulls the pivot towards them. Selected
        // edges (0, 0)-(1, 0) and (1, 0)-(1, 1) give (0.75, 0.25), not the mean of the three
        // distinct points.
        ForModeVertices(*polygonal, elementMode, [&](int32_t i) {
            const QorPolyTexCoord& t = polygonal->GetVertices()[static_cast<size_t>(i)].uvw[channel];
            su += t.u;
            sv += t.v;
            ++n;
        });
    } else if (const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(surface)) {
        if (elementMode != kSurfaces && elementMode != kPatches)
            return fallback;
        for (int i = 0; i < nurbs->GetPatchCount(); ++i) {
            const QorNURBSPatch* patch = nurbs->GetPatch(i);
            if (patch == nullptr || patch->GetPlacement(channel) == nullptr)
                continue;
            // Only kPatches mode looks at the selection; kSurfaces averages all placed patches.
            if (elementMode == kPatches && (static_cast<uint32_t>(patch->GetSelectionFlags()) & kPatchSelected) == 0)
                continue;
            const QorVector c = PatchCentre(*patch->GetPlacement(channel));
            su += c.x;
            sv += c.y;
            ++n;
        }
    }
    if (n == 0)
        return fallback;
    return {su / n, sv / n, 0.0, 0.0};
}

double QorUVEditor::SnapStep() const {
    switch (positionSnap) {
    case 1:
        if (texture_ != nullptr) {
            const auto definition = texture_->GetDefinition();
            // One step is one texel of the bitmap's width, so 256 pixels give 0.00390625. Without
            // a bitmap wider than one pixel the fixed step below is used.
            if (const auto* bitmap = dynamic_cast<const QorTextureBitmap*>(definition.get());
                bitmap != nullptr && bitmap->GetTypeId() == QorTextureBitmap::kTypeId && bitmap->GetWidth() > 1)
                return 1.0 / bitmap->GetWidth();
        }
        return 0.001;
    case 2:
        return 0.1;
    case 3:
        return 0.01;
    default:
        return 0.001;
    }
}

void QorUVEditor::DragMove(double dx, double dy, double DX, double DY, bool shift) {
    // Screen y runs against v, hence the minus sign. su and sv turn pixels into UV units.
    QorVector d(dx * mapping_.su, -dy * mapping_.sv, 0.0, 0.0);
    auto* polygonal = dynamic_cast<QorSurfacePolygonal*>(GetCurrentSurface());
    // Snapping puts a vertex on an absolute grid, which only makes sense for a single one; several
    // vertices snapped this way would need different moves.
    if (elementMode == kVertices && positionSnap != 0 && polygonal != nullptr) {
        int32_t only = -1;
        int32_t selected = 0;
        const auto& vertices = polygonal->GetVertices();
        // The count stops at two, because all that matters is whether exactly one vertex is
        // selected.
        for (int32_t i = 0; i < polygonal->GetVertexCount() && selected < 2; ++i)
            if ((vertices[static_cast<size_t>(i)].flags & kElementSelected) != 0) {
                only = i;
                ++selected;
            }
        if (selected == 1) {
            const QorPolyTexCoord& p = vertices[static_cast<size_t>(only)].uvw[channel];
            const double t = SnapStep();
            // The part lost to rounding is carried to the next step, or slow drags would never
            // leave a grid point. With t 0.1, u 0.3 and two steps of 0.04, the first wants 0.34,
            // stays at 0.3 and keeps 0.04; the second wants 0.38, goes to 0.4 and keeps -0.02.
            const double au = p.u + d.x + moveRemainder_.x;
            const double av = p.v + d.y + moveRemainder_.y;
            const double qu = std::round(au / t) * t;
            const double qv = std::round(av / t) * t;
            moveRemainder_ = QorVector(au - qu, av - qv, 0.0, 0.0);
            d = QorVector(qu - p.u, qv - p.v, 0.0, 0.0);
        }
    }
    if (shift) {
        // The travel since the press chooses the axis, so one jittery step doesn't switch it. A
        // tie moves along u.
        if (std::fabs(DX) < std::fabs(DY))
            d.x = 0;
        else
            d.y = 0;
    }
    ApplyTransform(MatrixTranslation(d));
    // Replaces the cursor position that OnMouseMove stored with the whole travel since the press,
    // before any snapping.
    infoU = QorMath::RoundTo3Decimals(DX * mapping_.su);
    infoV = QorMath::RoundTo3Decimals(-DY * mapping_.sv);
}

void QorUVEditor::DragRotate(double dx, double dy) {
    double a = (dx - dy) * 0.5;
    const double steps[4] = {0.0, 1.0, 5.0, 15.0};
    // Any other setting turns freely. The range test also keeps the index inside steps.
    if (angleSnap >= 1 && angleSnap <= 3) {
        const double e = steps[angleSnap];
        const double b = a + angleRemainder_;
        // Truncation demands a full step of travel in either direction before anything turns. With
        // e 5, b 3.5 gives 0 and keeps 3.5; a further 3 makes 6.5, which turns 5 and keeps 1.5.
        a = std::trunc(b / e) * e;
        angleRemainder_ = b - a;
    }
    totalAngle_ += a;
    const QorVector back(-pivot_.x, -pivot_.y, 0.0, 0.0);
    // The pivot is brought to the origin, the turn is made there, and the pivot is put back.
    ApplyTransform(QorMatrix::Multiply(MatrixTranslation(pivot_),
                                       QorMatrix::Multiply(MatrixRotationZ(a), MatrixTranslation(back))));
    infoAngle = QorMath::RoundTo3Decimals(totalAngle_);
}

void QorUVEditor::DragScale(double dx, double dy, bool shift) {
    const double k = dx - dy;
    double f = 1.0;
    // Shrinking uses the reciprocal, so equal steps out and back cancel: k 100 gives 1.3 and k
    // -100 gives 1/1.3.
    if (k > 0)
        f = 1 + 0.003 * k;
    else if (k < 0)
        f = 1 / (1 + 0.003 * std::fabs(k));
    // Limits how far one fast step can shrink the UVs, and keeps f above zero.
    f = std::max(f, 0.1);
    const double steps[4] = {0.0, 0.01, 0.05, 0.1};
    const double q = scaleSnap >= 1 && scaleSnap <= 3 ? steps[scaleSnap] : 0.0;
    if (q > 1e-7) {
        if (std::fabs(totalScale_) > 1e-7) {
            // e is the running scale as it would be without snapping: scaleRatio_ holds how far
            // the snapped total lags behind it. With q 0.1 and two steps of f 1.03, the first e is
            // 1.03, which snaps to 1.0 and leaves ratio 1.03. The second is 1.0609, which snaps to
            // 1.1, so that step scales by 1.1.
            const double e = f * totalScale_ * scaleRatio_;
            double g = std::round(e / q) * q;
            // A snapped running scale of 0 would collapse the UVs onto the pivot for the rest of the drag.
            if (std::fabs(g) < q)
                g = e < 0 ? -q : q;
            scaleRatio_ = e / g;
            f = g / totalScale_;
        } else {
            // A running total near zero can't be divided by, so this step leaves the size alone.
            f = 1.0;
        }
    }
    QorVector scale(f, f, f, 0.0);
    if (shift) {
        // The axis comes from this step's travel, unlike in DragMove, which uses the travel since
        // the press.
        if (std::fabs(dx) < std::fabs(dy))
            scale = QorVector(1.0, f, 1.0, 0.0);
        else
            scale = QorVector(f, 1.0, 1.0, 0.0);
    }
    totalScale_ *= f;
    const QorVector back(-pivot_.x, -pivot_.y, 0.0, 0.0);
    ApplyTransform(QorMatrix::Multiply(MatrixTranslation(pivot_),
                                       QorMatrix::Multiply(MatrixScalingVector(scale), MatrixTranslation(back))));
    infoScale = QorMath::RoundTo3Decimals(totalScale_);
}

void QorUVEditor::BlendVertexUV(QorPolyVertex& vertex, int32_t channel, const QorMatrix& matrix, double weight) {
    // Shared vertices arrive more than once in a pass, and a second transform would move them
    // twice. Callers must clear the flag afterwards, or the next step skips the vertex.
    if ((vertex.flags & kUVDone) != 0)
        return;
    QorPolyTexCoord& t = vertex.uvw[channel];
    // The fourth component of 1 makes this a point, so translation applies.
    const QorVector moved = QorMatrix::Transform(matrix, QorVector(t.u, t.v, 0.0, 1.0));
    // Goes part of the way to the transformed place: u 0.2 moved to 0.6 at weight 0.25 ends at
    // 0.3. Weight 1 takes the full transform.
    t.u = static_cast<float>((1 - weight) * t.u + weight * moved.x);
    t.v = static_cast<float>((1 - weight) * t.v + weight * moved.y);
    vertex.flags |= kUVDone;
}

void QorUVEditor::ApplyTransform(const QorMatrix& matrix) {
    QorSurface* surface = GetCurrentSurface();
    if (auto* polygonal = dynamic_cast<QorSurfacePolygonal*>(surface)) {
        // A false result means the cache changed nothing, so the full pass below still has the
        // whole step to do.
        if (ApplyCachedStep(*polygonal, matrix)) {
            AfterChange(*surface);
            return;
        }
        auto& vertices = polygonal->GetVertices();
        ForModeVertices(*polygonal, elementMode,
                        [&](int32_t i) { BlendVertexUV(vertices[static_cast<size_t>(i)], channel, matrix, 1.0); });
        // Must run before the flags are cleared, because kUVDone tells it which vertices have
        // already moved.
        if (elementMode != kSurfaces && falloff != kNone)
            ApplySoftSelection(*polygonal, matrix);
        for (QorPolyVertex& vertex : vertices)
            vertex.flags &= ~kUVDone;
    } else if (auto* nurbs = dynamic_cast<QorSurfaceNURBS*>(surface)) {
        if (elementMode != kSurfaces && elementMode != kPatches)
            return;
        for (int i = 0; i < nurbs->GetPatchCount(); ++i) {
            QorNURBSPatch* patch = nurbs->GetPatch(i);
            QorNURBSPlacement* p = patch != nullptr ? patch->GetPlacement(channel) : nullptr;
            if (p == nullptr ||
                (elementMode == kPatches && (static_cast<uint32_t>(patch->GetSelectionFlags()) & kPatchSelected) == 0))
                continue;
            // The origin goes through as a point. The directions below are transformed with the
            // fourth component they already carry.
            const QorVector origin = QorMatrix::Transform(matrix, QorVector(p->originU, p->originV, 0.0, 1.0));
            p->originU = origin.x;
            p->originV = origin.y;
            p->directionS = QorMatrix::Transform(matrix, p->directionS);
            p->directionT = QorMatrix::Transform(matrix, p->directionT);
        }
    } else {
        return;
    }
    AfterChange(*surface);
}

// Gives 1 at distance 0 and falls to 0 at the range. At a quarter of the range kRoot gives 0.9375,
// kLinear 0.75, kQuadratic 0.5 and kCubic about 0.37.
double QorUVEditor::SoftWeight(int32_t falloff, double d, double range) {
    // Written as a negation so that a distance that is not a number also gets no weight.
    if (!(d < range) || range <= 0)
        return 0.0;
    const double c = d / range;
    switch (falloff) {
    case kRoot:
        return 1 - c * c;
    case kLinear:
        return 1 - c;
    case kQuadratic:
        return 1 - std::sqrt(c);
    case kCubic:
        return 1 - std::cbrt(c);
    default:
        return 0.0;
    }
}

// Collects the vertices whose own selected flag is set, in 3D or UV space by rangeSpace, and
// builds the tree and bounding box that the distance search uses.
void QorUVEditor::BuildSoftTree(const QorSurfacePolygonal& surface) {
    softPoints_.clear();
    for (const QorPolyVertex& vertex : surface.GetVertices()) {
        if ((vertex.flags & kElementSelected) == 0)
            continue;
        if (rangeSpace == 0)
            softPoints_.emplace_back(vertex.position.x, vertex.position.y, vertex.position.z, 0.0);
        else
            softPoints_.emplace_back(vertex.uvw[channel].u, vertex.uvw[channel].v, 0.0, 0.0);
    }
    // With nothing selected the bounds stay inverted, and the box test in ApplySoftSelection then
    // rejects every vertex.
    const double inf = std::numeric_limits<double>::infinity();
    softMin_ = QorVector(inf, inf, inf, 0.0);
    softMax_ = QorVector(-inf, -inf, -inf, 0.0);
    for (const QorVector& p : softPoints_) {
        softMin_ = QorVector(std::min(softMin_.x, p.x), std::min(softMin_.y, p.y), std::min(softMin_.z, p.z), 0.0);
        softMax_ = QorVector(std::max(softMax_.x, p.x), std::max(softMax_.y, p.y), std::max(softMax_.z, p.z), 0.0);
    }
    delete softTree_;
    softTree_ = new QorKdTree(static_cast<int32_t>(softPoints_.size()));
    // The tree is given pointers into softPoints_, so the vector must be complete before the first
    // Add and must not grow while the tree is in use.
    for (size_t i = 0; i < softPoints_.size(); ++i)
        softTree_->Add(&softPoints_[i], static_cast<int32_t>(i));
    softTree_->Build();
}

// Returns the distance to the nearest selected vertex, or limit if none is closer. Unless
// useQuadraticSearch is set, the tree must already match the current selection.
double QorUVEditor::NearestSelected(const QorSurfacePolygonal& surface, const QorVector& point, double limit) {
    if (useQuadraticSearch) {
        double best = limit;
        for (const QorPolyVertex& other : surface.GetVertices()) {
            if ((other.flags & kElementSelected) == 0)
                continue;
            const QorVector q = rangeSpace == 0 ? QorVector(other.position.x, other.position.y, other.position.z, 0.0)
                                                : QorVector(other.uvw[channel].u, other.uvw[channel].v, 0.0, 0.0);
            best = std::min(best, std::sqrt((q.x - point.x) * (q.x - point.x) + (q.y - point.y) * (q.y - point.y) +
                                            (q.z - point.z) * (q.z - point.z)));
        }
        return best;
    }
    // The tree walk compares squared distances, so the limit is squared here and the root is taken
    // once at the end.
    double best = limit * limit;
    // Nearest walks by index, so the root pointer is turned into its offset from node 0.
    if (softTree_ != nullptr && softTree_->GetRoot() != nullptr)
        Nearest(*softTree_, static_cast<int32_t>(softTree_->GetRoot() - softTree_->GetNode(0)), point, best);
    return std::sqrt(best);
}

void QorUVEditor::ApplySoftSelection(QorSurfacePolygonal& surface, const QorMatrix& matrix) {
    const double r = std::max(range, kMinRange);
    // UV distances are measured after the selection moved: the tree follows every step. In 3D the
    // drag's cache keeps one tree's weights for the whole drag; this full pass starts afresh.
    if (!useQuadraticSearch)
        BuildSoftTree(surface);
    for (QorPolyVertex& vertex : surface.GetVertices()) {
        // Vertices moved with the selection have had their full step.
        if ((vertex.flags & kUVDone) != 0)
            continue;
        const QorVector point = rangeSpace == 0
                                    ? QorVector(vertex.position.x, vertex.position.y, vertex.position.z, 0.0)
                                    : QorVector(vertex.uvw[channel].u, vertex.uvw[channel].v, 0.0, 0.0);
        // A vertex outside the selection's box grown by r is farther than r from every selected
        // point, so this cheap test spares the tree search.
        if (!useQuadraticSearch && (point.x < softMin_.x - r || point.x > softMax_.x + r || point.y < softMin_.y - r ||
                                    point.y > softMax_.y + r || point.z < softMin_.z - r || point.z > softMax_.z + r))
            continue;
        // Only a distance below the range gives a weight, so the search need look no farther.
        const double d = NearestSelected(surface, point, r);
        if (d < r)
            BlendVertexUV(vertex, channel, matrix, SoftWeight(falloff, d, r));
    }
}

// Lists the vertices this step moves and those that are selected, then keeps the cached falloff
// data only if the lists and all settings match the last step.
void QorUVEditor::RefreshDragCache(QorSurfacePolygonal& surface) {
    DragCache& c = dragCache_;
    // The lists are taken afresh on every step: a flag pass costs little, and a selection changed
    // between two steps then starts the cache again.
    std::vector<int32_t>& moved = c.nextMoved;
    std::vector<int32_t>& selected = c.nextSelected;
    moved.clear();
    selected.clear();
    auto& vertices = surface.GetVertices();
    // The mode's vertices each once, in the order the full pass meets them.
    ForModeVertices(surface, elementMode, [&](int32_t i) {
        QorPolyVertex& vertex = vertices[static_cast<size_t>(i)];
        if ((vertex.flags & kUVDone) == 0) {
            vertex.flags |= kUVDone;
            moved.push_back(i);
        }
    });
    for (int32_t i : moved)
        vertices[static_cast<size_t>(i)].flags &= ~kUVDone;
    for (int32_t i = 0; i < surface.GetVertexCount(); ++i)
        if ((vertices[static_cast<size_t>(i)].flags & kElementSelected) != 0)
            selected.push_back(i);
    // Both lists are compared in full, since a changed selection can have the same length as the
    // old one.
    if (c.built && c.surface == &surface && c.vertexCount == surface.GetVertexCount() && c.channel == channel &&
        c.elementMode == elementMode && c.falloff == falloff && c.rangeSpace == rangeSpace && c.range == range &&
        moved == c.moved && selected == c.selected)
        return;
    c.built = true;
    // Clearing these two makes ApplyCachedStep weigh the 3D neighbours or gather the UV candidates
    // again.
    c.weighed = false;
    c.gathered = false;
    c.surface = &surface;
    c.vertexCount = surface.GetVertexCount();
    c.channel = channel;
    c.elementMode = elementMode;
    c.falloff = falloff;
    c.rangeSpace = rangeSpace;
    c.range = range;
    // Swapping instead of copying leaves the old buffers to be refilled on the next step.
    std::swap(c.moved, moved);
    std::swap(c.selected, selected);
    c.soft.clear();
    c.weights.clear();
}

// Picks the vertices that falloff may reach while the selection stays within a region. Needs fresh
// softMin_ and softMax_, and kUVDone set on the moved vertices so they are left out.
void QorUVEditor::GatherSoftCandidates(const QorSurfacePolygonal& surface) {
    DragCache& c = dragCache_;
    const double r = std::max(range, kMinRange);
    // Room for the selection to travel before the candidates are gathered again.
    const double margin = 2 * r;
    // The box grows by 3r on each side. With r 0.1 and a selection from 0.4 to 0.5, the region
    // runs from 0.1 to 0.8, and the selection can travel 0.2 before it is outgrown. Vertices
    // outside aren't blended, so they stay put and can't come into range unnoticed.
    c.regionMin = QorVector(softMin_.x - r - margin, softMin_.y - r - margin, 0.0, 0.0);
    c.regionMax = QorVector(softMax_.x + r + margin, softMax_.y + r + margin, 0.0, 0.0);
    c.soft.clear();
    c.gathered = true;
    const auto& vertices = surface.GetVertices();
    for (int32_t i = 0; i < c.vertexCount; ++i) {
        const QorPolyVertex& vertex = vertices[static_cast<size_t>(i)];
        if ((vertex.flags & kUVDone) != 0)
            continue;
        const double u = vertex.uvw[channel].u;
        const double v = vertex.uvw[channel].v;
        if (u >= c.regionMin.x && u <= c.regionMax.x && v >= c.regionMin.y && v <= c.regionMax.y)
            c.soft.push_back(i);
    }
}

// Does one drag step from the cached lists, and returns false before touching anything if the
// cache can't be used. The selection moves first, then its neighbours by weight.
bool QorUVEditor::ApplyCachedStep(QorSurfacePolygonal& surface, const QorMatrix& matrix) {
    DragCache& c = dragCache_;
    if (!c.armed || !useDragCache || useQuadraticSearch)
        return false;
    RefreshDragCache(surface);
    auto& vertices = surface.GetVertices();
    for (int32_t i : c.moved)
        BlendVertexUV(vertices[static_cast<size_t>(i)], channel, matrix, 1.0);
    // Without selected vertices there is no point to measure from, so no tree is built.
    if (elementMode != kSurfaces && falloff != kNone && !c.selected.empty()) {
        const double r = std::max(range, kMinRange);
        const auto point = [&](const QorPolyVertex& vertex) {
            return rangeSpace == 0 ? QorVector(vertex.position.x, vertex.position.y, vertex.position.z, 0.0)
                                   : QorVector(vertex.uvw[channel].u, vertex.uvw[channel].v, 0.0, 0.0);
        };
        const auto inBox = [&](const QorVector& p) {
            return !(p.x < softMin_.x - r || p.x > softMax_.x + r || p.y < softMin_.y - r || p.y > softMax_.y + r ||
                     p.z < softMin_.z - r || p.z > softMax_.z + r);
        };
        // Does the work of BuildSoftTree from the cached list of selected vertices, which saves a
        // scan of the whole surface on each step.
        const auto buildTree = [&] {
            softPoints_.clear();
            for (int32_t i : c.selected)
                softPoints_.push_back(point(vertices[static_cast<size_t>(i)]));
            const double inf = std::numeric_limits<double>::infinity();
            softMin_ = QorVector(inf, inf, inf, 0.0);
            softMax_ = QorVector(-inf, -inf, -inf, 0.0);
            for (const QorVector& p : softPoints_) {
                softMin_ =
                    QorVector(std::min(softMin_.x, p.x), std::min(softMin_.y, p.y), std::min(softMin_.z, p.z), 0.0);
                softMax_ =
                    QorVector(std::max(softMax_.x, p.x), std::max(softMax_.y, p.y), std::max(softMax_.z, p.z), 0.0);
            }
            delete softTree_;
            softTree_ = new QorKdTree(static_cast<int32_t>(softPoints_.size()));
            for (size_t i = 0; i < softPoints_.size(); ++i)
                softTree_->Add(&softPoints_[i], static_cast<int32_t>(i));
            softTree_->Build();
        };
        if (rangeSpace == 0) {
            // 3D positions stay put through the drag: the weights are found on its first step.
            if (!c.weighed) {
                c.weighed = true;
                buildTree();
                for (int32_t i = 0; i < c.vertexCount; ++i) {
                    const QorPolyVertex& vertex = vertices[static_cast<size_t>(i)];
                    // Moved vertices are flagged by now and must not get a weight as well.
                    if ((vertex.flags & kUVDone) != 0 || !inBox(point(vertex)))
                        continue;
                    const double d = NearestSelected(surface, point(vertex), r);
                    if (d < r) {
                        // soft and weights grow together, so entry k of one belongs to entry k of
                        // the other.
                        c.soft.push_back(i);
                        c.weights.push_back(SoftWeight(falloff, d, r));
                    }
                }
            }
            for (size_t k = 0; k < c.soft.size(); ++k)
                BlendVertexUV(vertices[static_cast<size_t>(c.soft[k])], channel, matrix, c.weights[k]);
        } else {
            // UV distances are measured after the selection moved: the tree follows every step.
            buildTree();
            // The candidates hold as long as the selection's box plus r stays inside the region
            // they were gathered for.
            if (!c.gathered || softMin_.x - r < c.regionMin.x || softMin_.y - r < c.regionMin.y ||
                softMax_.x + r > c.regionMax.x || softMax_.y + r > c.regionMax.y)
                GatherSoftCandidates(surface);
            // Soft vertices move too, so their distance and weight are worked out anew at each
            // step.
            for (int32_t i : c.soft) {
                QorPolyVertex& vertex = vertices[static_cast<size_t>(i)];
                if ((vertex.flags & kUVDone) != 0)
                    continue;
                const QorVector p = point(vertex);
                if (!inBox(p))
                    continue;
                const double d = NearestSelected(surface, p, r);
                if (d < r)
                    BlendVertexUV(vertex, channel, matrix, SoftWeight(falloff, d, r));
            }
        }
    }
    // Only vertices from these two lists were flagged, so clearing them is enough and spares a
    // pass over the surface.
    for (int32_t i : c.moved)
        vertices[static_cast<size_t>(i)].flags &= ~kUVDone;
    for (int32_t i : c.soft)
        vertices[static_cast<size_t>(i)].flags &= ~kUVDone;
    return true;
}

// Mirrors every vertex about 0.5 on one axis, selected or not: 0.2 becomes 0.8.
void QorUVEditor::FlipPolygonalUV(QorSurfacePolygonal& surface, bool flipU) {
    for (QorPolyVertex& vertex : surface.GetVertices()) {
        QorPolyTexCoord& t = vertex.uvw[channel];
        if (flipU)
            t.u = static_cast<float>(0.5 - (t.u - 0.5));
        else
            t.v = static_cast<float>(0.5 - (t.v - 0.5));
    }
}

void QorUVEditor::FlipPatchUV(QorSurfaceNURBS& surface, bool flipU) {
    for (int i = 0; i < surface.GetPatchCount(); ++i) {
        QorNURBSPatch* patch = surface.GetPatch(i);
        QorNURBSPlacement* p = patch != nullptr ? patch->GetPlacement(channel) : nullptr;
        if (p == nullptr)
            continue;
        if (flipU) {
            // The origin is mirrored as a point, while the directions only change sign. An origin
            // of 0.2 with S.x 0.5 covers 0.2 to 0.7; afterwards 0.8 with -0.5 covers 0.8 down to
            // 0.3.
            p->originU = 1 - p->originU;
            p->directionS.x = -p->directionS.x;
            p->directionT.x = -p->directionT.x;
        } else {
            p->originV = 1 - p->originV;
            p->directionS.y = -p->directionS.y;
            p->directionT.y = -p->directionT.y;
        }
    }
}

// Gives all selected vertices the same typed u or v and leaves the other coordinate alone. It goes
// by the vertices' own flags, whatever the element mode, and does nothing for a surface that isn't
// polygonal.
void QorUVEditor::SetSelectedUV(bool setU) {
    auto* polygonal = dynamic_cast<QorSurfacePolygonal*>(GetCurrentSurface());
    if (polygonal == nullptr)
        return;
    for (QorPolyVertex& vertex : polygonal->GetVertices()) {
        if ((vertex.flags & kElementSelected) == 0)
            continue;
        if (setU)
            vertex.uvw[channel].u = static_cast<float>(typedU);
        else
            vertex.uvw[channel].v = static_cast<float>(typedV);
    }
    Redraw();
    AfterChange(*polygonal);
}
