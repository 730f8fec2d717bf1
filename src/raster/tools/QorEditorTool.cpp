/*
 * Shared base of the surface editing tools. A press calls BeginPolygonal or BeginNURBS, which
 * copies the surface and sets the frame; the Apply methods then read a point from that copy, pass
 * it through TransformPoint and write the result to the output surface, so the steps of a drag do
 * not pile up on each other. Beside this it holds the current rotation with its inverse, draws
 * handles into the view's overlay, and fills distances_ with how far each vertex lies from the
 * selection, in a straight line or along edges.
 */
#include "raster/tools/QorEditorTool.h"

#include "raster/tools/QorEditorToolVertex.h"

#include "geometry/QorNearestPoints.h"
#include "geometry/QorRadixHeap.h"
#include "platform/QorLargePages.h"
#include "raster/QorEditorView.h"
#include "raster/QorGizmoDrawing.h"
#include "scene/QorEditPanelFactory.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorViewState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Marks v and every member of its ring.
void MarkRing(QorSurfacePolygonal& surface, int32_t v, uint32_t mark) {
    std::vector<QorPolyVertex>& vertices = surface.GetVertices();
    if (v < 0 || v >= static_cast<int32_t>(vertices.size()))
        return;
    // Ring members outside the vertex array are skipped, so a bad link cannot write past its end.
    const int32_t count = surface.GetLinkedVertexCount(v);
    for (int32_t n = 0; n < count; ++n) {
        const int32_t member = surface.GetLinkedVertex(v, n);
        if (member >= 0 && member < static_cast<int32_t>(vertices.size()))
            vertices[static_cast<size_t>(member)].flags |= mark;
    }
}

// Leaves w out, and saves the square root where distances are only compared.
double SquaredDistance(const QorVector& a, const QorVector& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// Identity matrices leave points where they are until a frame or rotation is set.
QorEditorTool::QorEditorTool() {
    frame_ = MatrixIdentity();
    inverseFrame_ = MatrixIdentity();
    rotation_ = MatrixIdentity();
    inverseRotation_ = MatrixIdentity();
}

QorEditorTool::~QorEditorTool() = default;

// Both Apply methods test their copy for null, so after this they do nothing until the next Begin
// call.
void QorEditorTool::ReleaseCopies() {
    polygonalCopy_.reset();
    nurbsCopy_.reset();
}

void QorEditorTool::SetFrame(const QorMatrix& frame) {
    frame_ = frame;
    // Invert works in place, hence the copy first; its result is kept as a flag for the tools to
    // test.
    inverseFrame_ = frame;
    // An uninverted inverse would move points to wrong places: such a drag leaves them.
    frameSingular_ = !inverseFrame_.Invert();
}

void QorEditorTool::BeginNURBS(const QorMatrix& frame, const QorSurfaceNURBS& surface) {
    // The tool owns the clone, and the copy of the previous press is freed here.
    nurbsCopy_.reset(surface.Clone());
    SetFrame(frame);
}

void QorEditorTool::BeginPolygonal(const QorMatrix& frame, const QorSurfacePolygonal& surface) {
    // The tools read only the vertices of the press's copy; its array is kept from press to press,
    // as a fresh one of a large mesh pays a fault per page.
    if (polygonalCopy_ == nullptr)
        polygonalCopy_ = std::make_unique<QorSurfacePolygonal>(nullptr);
    std::vector<QorPolyVertex>& to = polygonalCopy_->GetVertices();
    const std::vector<QorPolyVertex>& from = surface.GetVertices();
    // A larger array is made by hand so that the page hint is given before the first write to it;
    // letting assign grow the array would write straight into memory without the hint. The swap
    // leaves the old array in fresh, which frees it at the end of the block.
    if (to.capacity() < from.size()) {
        std::vector<QorPolyVertex> fresh;
        fresh.reserve(from.size());
        QorLargePages::Prefer(fresh.data(), fresh.capacity() * sizeof(QorPolyVertex));
        to.swap(fresh);
    }
    // The capacity is large enough by now, so this does not allocate, and vertices left over from
    // a larger mesh are dropped.
    to.assign(from.begin(), from.end());
    SetFrame(frame);
}

// Reads the vertex as it was at the press and writes the one of the same index in the output. The
// index is checked against both, as their counts may differ.
void QorEditorTool::ApplyToVertex(QorEditorView* view, QorSurfacePolygonal* output, int32_t index, double amount,
                                  int32_t flag) {
    if (polygonalCopy_ == nullptr || output == nullptr || index < 0 || index >= polygonalCopy_->GetVertexCount() ||
        index >= output->GetVertexCount())
        return;
    QorEditorToolVertex::Move(
        polygonalCopy_->GetVertices()[static_cast<size_t>(index)], output->GetVertices()[static_cast<size_t>(index)],
        [&](const QorVector& q, const QorVector& n) { return TransformPoint(view, q, n, amount, flag); });
}

void QorEditorTool::ApplyToControlPoint(QorEditorView* view, QorSurfaceNURBS* output, int32_t index, double amount,
                                        int32_t flag) {
    if (nurbsCopy_ == nullptr || output == nullptr || index < 0 || index >= nurbsCopy_->GetControlPointCount() ||
        index >= output->GetControlPointCount())
        return;
    const QorVector p = nurbsCopy_->GetControlPoint(index)->GetPosition();
    // A control point is passed with a direction made from its own position, in the place where a
    // vertex passes its normal.
    QorVector t = TransformPoint(view, p, QorEditorToolVertex::Normalized3(p, 0.0), amount, flag);
    // A result that is not finite is replaced by the position at the press, so the point goes back
    // there instead of keeping the value of an earlier step.
    if (!QorEditorToolVertex::IsFinite(t))
        t = p;
    QorControlPoint& target = *output->GetControlPoint(index);
    target.x = t.x;
    target.y = t.y;
    target.z = t.z;
    target.w = t.w;
}

void* QorEditorTool::CreateDialog(void* parent) {
    QorEditPanelFactory* factory = QorEditPanelFactory::Get();
    // An empty class name means that the tool has no dialog.
    const char* dialogClass = GetDialogClass();
    if (factory == nullptr || dialogClass[0] == '\0')
        return nullptr;
    return factory->CreateToolPanel(dialogClass, this, parent);
}

// Gives the unit axis for a gizmo code. Only the view axis needs the view; without one, or for an
// unknown code, the result is a default vector, so callers must check before they turn about it.
QorVector QorEditorTool::GetAxis(QorEditorView* view, int32_t axisCode) {
    switch (axisCode) {
    case QorGizmoDrawing::kAxisX:
        return QorVector(1.0, 0.0, 0.0, 0.0);
    case QorGizmoDrawing::kAxisY:
        return QorVector(0.0, 1.0, 0.0, 0.0);
    case QorGizmoDrawing::kAxisZ:
        return QorVector(0.0, 0.0, 1.0, 0.0);
    case QorGizmoDrawing::kAxisView:
        return view != nullptr ? QorGizmoDrawing::GetGizmoAxis(view->GetViewRecord(), axisCode) : QorVector();
    default:
        return QorVector();
    }
}

void QorEditorTool::SetRotation(QorEditorView* view, int32_t axisCode, double degrees) {
    switch (axisCode) {
    case QorGizmoDrawing::kAxisX:
        rotation_ = MatrixRotationX(degrees);
        break;
    case QorGizmoDrawing::kAxisY:
        rotation_ = MatrixRotationY(degrees);
        break;
    case QorGizmoDrawing::kAxisZ:
        rotation_ = MatrixRotationZ(degrees);
        break;
    case QorGizmoDrawing::kAxisView: {
        const QorVector a = GetAxis(view, axisCode);
        // No view axis: no turn rather than a degenerate matrix.
        rotation_ = a.x == 0.0 && a.y == 0.0 && a.z == 0.0 ? MatrixIdentity() : MatrixRotationAxis(a, degrees);
        break;
    }
    // An unknown code keeps the rotation of the last call.
    default:
        break;
    }
    // Inverted in place from a copy, so that rotation_ and its inverse stay a pair; if that fails,
    // the inverse falls back to identity.
    inverseRotation_ = rotation_;
    if (!inverseRotation_.Invert())
        inverseRotation_ = MatrixIdentity();
}

// Picks a direction at a right angle to the axis and turns it by rotation_, so SetRotation has to
// run first. The angle argument is not used: the turn is already in the matrix.
QorVector QorEditorTool::GetReferenceDirection(QorEditorView* view, int32_t axisCode, double) const {
    QorVector v;
    switch (axisCode) {
    case QorGizmoDrawing::kAxisX:
        v = QorVector(0.0, 1.0, 0.0, 0.0);
        break;
    case QorGizmoDrawing::kAxisY:
    case QorGizmoDrawing::kAxisZ:
        v = QorVector(1.0, 0.0, 0.0, 0.0);
        break;
    case QorGizmoDrawing::kAxisView: {
        // (0, 1, 0) × a, so a front view gives X as the Z code does; looking along Y (top) there is
        // no such direction and X stands in.
        const QorVector a = GetAxis(view, axisCode);
        // Its dot product with a is a.z·a.x - a.x·a.z = 0, so it lies in the plane of the turn.
        // For a = (0, 0, 1) it is (1, 0, 0).
        const QorVector c(a.z, 0.0, -a.x, 0.0);
        const double length = std::sqrt(c.x * c.x + c.z * c.z);
        v = length < 1e-9 ? QorVector(1.0, 0.0, 0.0, 0.0) : QorVector(c.x / length, 0.0, c.z / length, 0.0);
        break;
    }
    default:
        return QorVector(0.0, 0.0, 0.0, 0.0);
    }
    return QorMatrix::Transform(rotation_, v);
}

void QorEditorTool::DrawDirectionHandle(QorEditorView* view, const QorMatrix& frame, int32_t axisCode, double degrees) {
    if (view == nullptr || view->GetOverlayPrimitives() == nullptr || view->GetOverlayScene() == nullptr)
        return;
    QorGizmoDrawing::DrawDirectionHandle(*view->GetOverlayPrimitives(), *view->GetOverlayScene(), frame,
                                         GetReferenceDirection(view, axisCode, degrees));
}

// Turns p about an axis through the origin and keeps its w. The angle is in radians, as std::cos
// and std::sin take it, unlike the degrees of SetRotation.
QorVector QorEditorTool::RotateAboutAxis(int32_t axisCode, const QorVector& p, double a, const QorVector& viewAxis) {
    const double c = std::cos(a), s = std::sin(a);
    switch (axisCode) {
    case QorGizmoDrawing::kAxisX:
        return QorVector(p.x, p.y * c - p.z * s, p.y * s + p.z * c, p.w);
    case QorGizmoDrawing::kAxisY:
        return QorVector(p.x * c - p.z * s, p.y, p.x * s + p.z * c, p.w);
    case QorGizmoDrawing::kAxisZ:
        return QorVector(p.x * c - p.y * s, p.x * s + p.y * c, p.z, p.w);
    case QorGizmoDrawing::kAxisView: {
        // Rodrigues' formula: p·cos + (k × p)·sin + k(k·p)(1 - cos), which needs k of unit length.
        // For k = (0, 0, 1), p = (1, 0, 0) and a quarter turn it gives (0, 1, 0), the same as the
        // Z case.
        const QorVector& k = viewAxis;
        const double dot = k.x * p.x + k.y * p.y + k.z * p.z;
        const QorVector cross(k.y * p.z - k.z * p.y, k.z * p.x - k.x * p.z, k.x * p.y - k.y * p.x, 0.0);
        return QorVector(p.x * c + cross.x * s + k.x * dot * (1.0 - c), p.y * c + cross.y * s + k.y * dot * (1.0 - c),
                         p.z * c + cross.z * s + k.z * dot * (1.0 - c), p.w);
    }
    default:
        return p;
    }
}

double QorEditorTool::FalloffFactor(int32_t type, double t) {
    switch (type) {
    case kFalloffRoot:
        return 1.0 - t * t;
    case kFalloffLinear:
        return 1.0 - t;
    case kFalloffQuadratic:
        return 1.0 - std::sqrt(t);
    case kFalloffCubic:
        return 1.0 - std::cbrt(t);
    default:
        return 0.0;
    }
}

double QorEditorTool::GetGizmoScale(QorEditorView* view) const {
    return view != nullptr ? view->GetGizmoScale() : 0.0;
}

void QorEditorTool::ComputeSelectionDistances(QorSurfacePolygonal& surface, bool alongEdges, int32_t mode) {
    ComputeSelectionDistances(surface, surface, alongEdges, mode);
}

// Marks the seeds, collects them and measures from there. Vertices and flags belong to marked,
// while edges, triangles and faces come from surface; both must number the same vertices, as
// indices of one are used in the other. Afterwards distances_ holds 0 for a seed, a distance for a
// reached vertex and -1 for the rest, which is every vertex when nothing is selected.
void QorEditorTool::ComputeSelectionDistances(QorSurfacePolygonal& marked, const QorSurfacePolygonal& surface,
                                              bool alongEdges, int32_t mode) {
    std::vector<QorPolyVertex>& vertices = marked.GetVertices();
    const int32_t count = static_cast<int32_t>(vertices.size());
    switch (mode) {
    case 1:
        // Mode 1 takes just the selected vertices. The other modes mark the whole ring of each
        // corner, because an edge or face names only one member of it.
        for (QorPolyVertex& v : vertices)
            if ((v.flags & kFlagEditSelected) != 0)
                v.flags |= kFlagSeed;
        break;
    case 2:
        for (const QorPolyEdge& e : surface.GetFaceEdges())
            if ((e.flags & kFlagEditSelected) != 0)
                for (const int32_t v : e.vertices)
                    MarkRing(marked, v, kFlagSeed);
        break;
    case 3:
        for (const QorPolyTriangle& t : surface.GetTriangles())
            if ((t.flags & kFlagEditSelected) != 0)
                for (const int32_t v : t.vertices)
                    MarkRing(marked, v, kFlagSeed);
        break;
    case 4:
        for (const QorPolyFace& f : surface.GetFaces())
            if ((f.flags & kFlagEditSelected) != 0)
                for (int k = 0; k < (f.IsQuad() ? 4 : 3); ++k)
                    MarkRing(marked, f.vertices[k], kFlagSeed);
        break;
    default:
        break;
    }
    // One pass over the vertices: the seeds (a mark left from before counts as well), the ring
    // links the search follows, the marks cleared. Along edges the unreached hold infinity until
    // the search ends.
    const uint32_t seedFlags = kFlagSeed | (mode == 1 ? kFlagEditSelected : 0u);
    // Infinity lets the first path found count as shorter. The straight-line branch makes no such
    // comparison, so it can start from the final -1.
    const double unreached = alongEdges ? std::numeric_limits<double>::infinity() : -1.0;
    distances_.resize(static_cast<size_t>(count));
    std::vector<int32_t>& seeds = seeds_;
    seeds.clear();
    rings_.clear();
    for (int32_t v = 0; v < count; ++v) {
        QorPolyVertex& vertex = vertices[static_cast<size_t>(v)];
        const bool seed = (vertex.flags & seedFlags) != 0;
        distances_[static_cast<size_t>(v)] = seed ? 0.0 : unreached;
        if (seed)
            seeds.push_back(v);
        // A vertex whose next is itself stands alone and needs no link.
        if (alongEdges && vertex.next >= 0 && vertex.next < count && vertex.next != v)
            rings_.push_back(v);
        // Cleared in the same pass, or this selection would still count as seeds in the next call.
        vertex.flags &= ~kFlagSeed;
    }

    if (alongEdges) {
        SearchAlongEdges(surface, seeds, rings_);
    } else if (!seeds.empty()) {
        std::vector<QorVector> seedPoints;
        seedPoints.reserve(seeds.size());
        for (const int32_t s : seeds)
            seedPoints.push_back(vertices[static_cast<size_t>(s)].position);
        // The tree holds only the seeds, so each of the other vertices costs one lookup instead of
        // a comparison with every seed.
        QorNearestPoints tree;
        tree.Build(seedPoints);
        // Neighbouring vertices mostly share their nearest seed: its distance bounds the search.
        int32_t last = 0;
        for (int32_t v = 0; v < count; ++v) {
            if (distances_[static_cast<size_t>(v)] == 0.0)
                continue;
            const QorVector& q = vertices[static_cast<size_t>(v)].position;
            // Starts from a true distance to a real seed: if the tree finds nothing nearer,
            // squared and last are already the answer.
            double squared = SquaredDistance(q, seedPoints[static_cast<size_t>(last)]);
            tree.Nearest(q, squared, last);
            distances_[static_cast<size_t>(v)] = std::sqrt(squared);
        }
    }
}

// Expects distances_ to hold 0 at the seeds and infinity elsewhere, and rings to list only
// vertices with a valid next. It first packs the links of all vertices into two flat arrays, where
// those of v run from offsets_[v] up to offsets_[v + 1], and then searches outward from the seeds.
void QorEditorTool::SearchAlongEdges(const QorSurfacePolygonal& surface, const std::vector<int32_t>& seeds,
                                     const std::vector<int32_t>& rings) {
    const std::vector<QorPolyVertex>& vertices = surface.GetVertices();
    const int32_t count = static_cast<int32_t>(vertices.size());
    const auto isVertex = [count](int32_t v) { return v >= 0 && v < count; };
    // The links of each vertex in one run: the edges of the triangles with their lengths, worked
    // out once here rather than at every look from either end, and a link of no length from each
    // ring member to the next, so a ring is one place. The search then reads no vertex record.
    offsets_.assign(static_cast<size_t>(count) + 1, 0);
    const std::vector<QorPolyEdge>& edges = surface.GetTriangleEdges();
    // Counts go one slot ahead, so that the running sum below turns them into starts. For three
    // vertices with edges 0-1 and 1-2 the counts are 0, 1, 2, 1 and the starts 0, 1, 3, 4. The
    // filling loop must skip the same edges as this one, or the runs would overlap.
    for (const QorPolyEdge& e : edges)
        if (isVertex(e.vertices[0]) && isVertex(e.vertices[1])) {
            ++offsets_[static_cast<size_t>(e.vertices[0]) + 1];
            ++offsets_[static_cast<size_t>(e.vertices[1]) + 1];
        }
    for (const int32_t v : rings)
        ++offsets_[static_cast<size_t>(v) + 1];
    for (int32_t v = 0; v < count; ++v)
        offsets_[static_cast<size_t>(v) + 1] += offsets_[static_cast<size_t>(v)];
    // Old contents need no clearing, as the filling writes each slot once.
    neighbours_.resize(static_cast<size_t>(offsets_.back()));
    lengths_.resize(static_cast<size_t>(offsets_.back()));
    // These pointers hold only as long as the arrays are not resized, so all sizing is done before
    // this point.
    int32_t* const neighbours = neighbours_.data();
    double* const lengths = lengths_.data();
    // The offsets walk forward while filling and are shifted back by one vertex after.
    int32_t* const fill = offsets_.data();
    const auto link = [&](int32_t from, int32_t to, double length) {
        const int32_t k = fill[from]++;
        neighbours[k] = to;
        lengths[k] = length;
    };
    for (const QorPolyEdge& e : edges) {
        const int32_t a = e.vertices[0], b = e.vertices[1];
        if (isVertex(a) && isVertex(b)) {
            const QorVector& pa = vertices[static_cast<size_t>(a)].position;
            const QorVector& pb = vertices[static_cast<size_t>(b)].position;
            const double dx = pa.x - pb.x, dy = pa.y - pb.y, dz = pa.z - pb.z;
            const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
            link(a, b, length);
            link(b, a, length);
        }
    }
    // One direction is enough: following next round a closed ring reaches all its members.
    for (const int32_t v : rings)
        link(v, vertices[static_cast<size_t>(v)].next, 0.0);
    // Filling left each start at the end of its run, which is the start of the next vertex: 1, 3,
    // 4, 4 in the example above. Going from the top down reads each value before it is overwritten
    // and restores 0, 1, 3, 4.
    for (int32_t v = count; v > 0; --v)
        offsets_[static_cast<size_t>(v)] = offsets_[static_cast<size_t>(v) - 1];
    offsets_[0] = 0;

    // Dijkstra's search. Lengths are not negative and a rounded sum never falls below its first
    // term, so any order of settling gives the same distances, to the last bit; a ring member is
    // reached at exactly its neighbour's distance (d + 0 is d).
    double* const best = distances_.data();
    const int32_t* const offsets = offsets_.data();
    queue_.Clear();
    for (const int32_t s : seeds)
        queue_.Push(0.0, s);
    while (!queue_.IsEmpty()) {
        const auto [d, v] = queue_.Pop();
        // A vertex is queued again at each better distance; the older entries are passed over.
        if (d > best[v])
            continue;
        // The search waits on memory, not arithmetic: the links of the vertex next in line, and
        // where those of the one after begin, are asked for now.
        if (const int32_t next = queue_.PeekAhead(0); next >= 0) {
            __builtin_prefetch(neighbours + offsets[next]);
            __builtin_prefetch(lengths + offsets[next]);
        }
        if (const int32_t later = queue_.PeekAhead(2); later >= 0)
            __builtin_prefetch(offsets + later);
        // Suppose edges from the seed to u of length 6, and to w of length 2, with 3 more from w
        // to u. u is first queued at 6, then again at 5 once w is settled; the entry at 6 later
        // fails the test above and is dropped.
        for (int32_t k = offsets[v], end = offsets[v + 1]; k < end; ++k) {
            const int32_t u = neighbours[k];
            const double reached = d + lengths[k];
            // The comparison must be strict: with "less or equal", the links of length 0 would
            // send the search round a ring without end. A NaN length fails it too and is not
            // followed.
            if (reached < best[u]) {
                best[u] = reached;
                queue_.Push(reached, u);
            }
        }
    }
    // Parts of the mesh that no seed connects to get the same -1 as in the straight-line case.
    for (int32_t v = 0; v < count; ++v)
        if (best[v] == std::numeric_limits<double>::infinity())
            best[v] = -1.0;
}

// Draws nothing unless the view has both overlay primitives and an overlay scene, since both are
// dereferenced; DrawAxisRange and DrawCross keep the same guard.
void QorEditorTool::DrawCentre(QorEditorView* view, const QorMatrix& frame) const {
    if (view != nullptr && view->GetOverlayPrimitives() != nullptr && view->GetOverlayScene() != nullptr)
        QorGizmoDrawing::DrawCentreHandle(*view->GetOverlayPrimitives(), *view->GetOverlayScene(), frame);
}

void QorEditorTool::DrawAxisRange(QorEditorView* view, const QorMatrix& frame, int32_t axisCode, double low,
                                  double high) const {
    if (view != nullptr && view->GetOverlayPrimitives() != nullptr && view->GetOverlayScene() != nullptr)
        QorGizmoDrawing::DrawAxisHandles(*view->GetOverlayPrimitives(), *view->GetOverlayScene(), frame, axisCode, low,
                                         high);
}

void QorEditorTool::DrawCross(QorEditorView* view, const QorMatrix& frame) const {
    if (view != nullptr && view->GetOverlayPrimitives() != nullptr && view->GetOverlayScene() != nullptr)
        QorGizmoDrawing::DrawCrossHandles(*view->GetOverlayPrimitives(), *view->GetOverlayScene(), frame);
}
