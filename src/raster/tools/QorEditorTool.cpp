#include "raster/tools/QorEditorTool.h"

#include "geometry/QorNearestPoints.h"
#include "geometry/QorRadixHeap.h"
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

bool IsFinite(const QorVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

QorVector Normalized3(const QorVector& v, double w) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0) || !std::isfinite(length))
        return QorVector(0.0, 0.0, 0.0, w);
    return QorVector(v.x / length, v.y / length, v.z / length, w);
}

// Marks v and every member of its ring.
void MarkRing(QorSurfacePolygonal& surface, int32_t v, uint32_t mark) {
    std::vector<QorPolyVertex>& vertices = surface.GetVertices();
    if (v < 0 || v >= static_cast<int32_t>(vertices.size()))
        return;
    const int32_t count = surface.GetLinkedVertexCount(v);
    for (int32_t n = 0; n < count; ++n) {
        const int32_t member = surface.GetLinkedVertex(v, n);
        if (member >= 0 && member < static_cast<int32_t>(vertices.size()))
            vertices[static_cast<size_t>(member)].flags |= mark;
    }
}

double Squared(const QorVector& a, const QorVector& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

QorEditorTool::QorEditorTool() {
    frame_ = MatrixIdentity();
    inverseFrame_ = MatrixIdentity();
    rotation_ = MatrixIdentity();
    inverseRotation_ = MatrixIdentity();
}

QorEditorTool::~QorEditorTool() = default;

void QorEditorTool::ReleaseCopies() {
    polygonalCopy_.reset();
    nurbsCopy_.reset();
}

void QorEditorTool::SetFrame(const QorMatrix& frame) {
    frame_ = frame;
    inverseFrame_ = frame;
    // An uninverted inverse would move points to wrong places: such a drag leaves them.
    frameSingular_ = !inverseFrame_.Invert();
}

void QorEditorTool::BeginNURBS(const QorMatrix& frame, const QorSurfaceNURBS& surface) {
    nurbsCopy_.reset(surface.Clone());
    SetFrame(frame);
}

void QorEditorTool::BeginPolygonal(const QorMatrix& frame, const QorSurfacePolygonal& surface) {
    polygonalCopy_.reset(surface.Clone());
    SetFrame(frame);
}

void QorEditorTool::ApplyToVertex(QorEditorView* view, QorSurfacePolygonal* output, int32_t index, double amount,
                                  int32_t flag) {
    if (polygonalCopy_ == nullptr || output == nullptr || index < 0 || index >= polygonalCopy_->GetVertexCount() ||
        index >= output->GetVertexCount())
        return;
    const QorPolyVertex& source = polygonalCopy_->GetVertices()[static_cast<size_t>(index)];
    const QorVector p = source.position;
    const QorVector n = source.normal;
    const QorVector s(p.x + 1e-7 * n.x, p.y + 1e-7 * n.y, p.z + 1e-7 * n.z, p.w);
    const QorVector ts = TransformPoint(view, s, n, amount, flag);
    const QorVector tp = TransformPoint(view, p, n, amount, flag);
    QorPolyVertex& target = output->GetVertices()[static_cast<size_t>(index)];
    const QorVector normal = Normalized3(QorVector(ts.x - tp.x, ts.y - tp.y, ts.z - tp.z, 0.0), n.w);
    if (!IsFinite(tp)) {
        target.position = p;
        target.normal = n;
        return;
    }
    target.position = tp;
    // Where the offset point collapsed onto the point the copy's normal stays.
    target.normal = IsFinite(ts) && (normal.x != 0.0 || normal.y != 0.0 || normal.z != 0.0) ? normal : n;
}

void QorEditorTool::ApplyToControlPoint(QorEditorView* view, QorSurfaceNURBS* output, int32_t index, double amount,
                                        int32_t flag) {
    if (nurbsCopy_ == nullptr || output == nullptr || index < 0 || index >= nurbsCopy_->GetControlPointCount() ||
        index >= output->GetControlPointCount())
        return;
    const QorVector p = nurbsCopy_->GetControlPoint(index)->GetPosition();
    QorVector t = TransformPoint(view, p, Normalized3(p, 0.0), amount, flag);
    if (!IsFinite(t))
        t = p;
    QorControlPoint& target = *output->GetControlPoint(index);
    target.x = t.x;
    target.y = t.y;
    target.z = t.z;
    target.w = t.w;
}

void* QorEditorTool::CreateDialog(void* parent) {
    QorEditPanelFactory* factory = QorEditPanelFactory::Get();
    const char* dialogClass = GetDialogClass();
    if (factory == nullptr || dialogClass[0] == '\0')
        return nullptr;
    return factory->CreateToolPanel(dialogClass, this, parent);
}

QorVector QorEditorTool::Blend(const QorVector& p, const QorVector& local, bool turned) const {
    const QorVector w = QorMatrix::Transform(frame_, turned ? QorMatrix::Transform(rotation_, local) : local);
    const QorVector result((1.0 - weight) * p.x + weight * w.x, (1.0 - weight) * p.y + weight * w.y,
                           (1.0 - weight) * p.z + weight * w.z, w.w);
    return IsFinite(result) ? result : p;
}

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
    default:
        break;
    }
    inverseRotation_ = rotation_;
    if (!inverseRotation_.Invert())
        inverseRotation_ = MatrixIdentity();
}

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
    std::vector<QorPolyVertex>& vertices = surface.GetVertices();
    const int32_t count = static_cast<int32_t>(vertices.size());
    switch (mode) {
    case 1:
        for (QorPolyVertex& v : vertices)
            if ((v.flags & kFlagEditSelected) != 0)
                v.flags |= kFlagSeed;
        break;
    case 2:
        for (const QorPolyEdge& e : surface.GetFaceEdges())
            if ((e.flags & kFlagEditSelected) != 0)
                for (const int32_t v : e.vertices)
                    MarkRing(surface, v, kFlagSeed);
        break;
    case 3:
        for (const QorPolyTriangle& t : surface.GetTriangles())
            if ((t.flags & kFlagEditSelected) != 0)
                for (const int32_t v : t.vertices)
                    MarkRing(surface, v, kFlagSeed);
        break;
    case 4:
        for (const QorPolyFace& f : surface.GetFaces())
            if ((f.flags & kFlagEditSelected) != 0)
                for (int k = 0; k < (f.IsQuad() ? 4 : 3); ++k)
                    MarkRing(surface, f.vertices[k], kFlagSeed);
        break;
    default:
        break;
    }
    // One pass over the vertices: the seeds (a mark left from before counts as well), the marks
    // cleared.
    const uint32_t seedFlags = kFlagSeed | (mode == 1 ? kFlagEditSelected : 0u);
    distances_.assign(static_cast<size_t>(count), -1.0);
    std::vector<int32_t>& seeds = seeds_;
    seeds.clear();
    for (int32_t v = 0; v < count; ++v) {
        QorPolyVertex& vertex = vertices[static_cast<size_t>(v)];
        if ((vertex.flags & seedFlags) != 0) {
            distances_[static_cast<size_t>(v)] = 0.0;
            seeds.push_back(v);
        }
        vertex.flags &= ~kFlagSeed;
    }

    if (alongEdges) {
        SearchAlongEdges(surface, seeds);
    } else if (!seeds.empty()) {
        std::vector<QorVector> seedPoints;
        seedPoints.reserve(seeds.size());
        for (const int32_t s : seeds)
            seedPoints.push_back(vertices[static_cast<size_t>(s)].position);
        QorNearestPoints tree;
        tree.Build(seedPoints);
        // Neighbouring vertices mostly share their nearest seed: its distance bounds the search.
        int32_t last = 0;
        for (int32_t v = 0; v < count; ++v) {
            if (distances_[static_cast<size_t>(v)] == 0.0)
                continue;
            const QorVector& q = vertices[static_cast<size_t>(v)].position;
            double squared = Squared(q, seedPoints[static_cast<size_t>(last)]);
            tree.Nearest(q, squared, last);
            distances_[static_cast<size_t>(v)] = std::sqrt(squared);
        }
    }
}

void QorEditorTool::SearchAlongEdges(QorSurfacePolygonal& surface, const std::vector<int32_t>& seeds) {
    const std::vector<QorPolyVertex>& vertices = surface.GetVertices();
    const int32_t count = static_cast<int32_t>(vertices.size());
    const auto isVertex = [count](int32_t v) { return v >= 0 && v < count; };
    nodes_.resize(static_cast<size_t>(count));
    for (int32_t v = 0; v < count; ++v) {
        const QorPolyVertex& vertex = vertices[static_cast<size_t>(v)];
        nodes_[static_cast<size_t>(v)] = {vertex.position.x, vertex.position.y, vertex.position.z, vertex.next, 0u};
    }
    // Shortest paths over the triangle edges; the members of a ring are one place.
    offsets_.assign(static_cast<size_t>(count) + 1, 0);
    const std::vector<QorPolyEdge>& edges = surface.GetTriangleEdges();
    for (const QorPolyEdge& e : edges)
        if (isVertex(e.vertices[0]) && isVertex(e.vertices[1])) {
            ++offsets_[static_cast<size_t>(e.vertices[0]) + 1];
            ++offsets_[static_cast<size_t>(e.vertices[1]) + 1];
        }
    for (int32_t v = 0; v < count; ++v)
        offsets_[static_cast<size_t>(v) + 1] += offsets_[static_cast<size_t>(v)];
    neighbours_.resize(static_cast<size_t>(offsets_.back()));
    // The offsets walk forward while filling and are shifted back by one vertex after.
    for (const QorPolyEdge& e : edges)
        if (isVertex(e.vertices[0]) && isVertex(e.vertices[1])) {
            neighbours_[static_cast<size_t>(offsets_[static_cast<size_t>(e.vertices[0])]++)] = e.vertices[1];
            neighbours_[static_cast<size_t>(offsets_[static_cast<size_t>(e.vertices[1])]++)] = e.vertices[0];
        }
    for (int32_t v = count; v > 0; --v)
        offsets_[static_cast<size_t>(v)] = offsets_[static_cast<size_t>(v) - 1];
    offsets_[0] = 0;

    // Dijkstra's search. Edge lengths are not negative and a rounded sum never falls below its
    // first term, so any order of settling gives the same distances, to the last bit.
    queue_.Clear();
    best_.assign(static_cast<size_t>(count), std::numeric_limits<double>::infinity());
    for (const int32_t s : seeds) {
        best_[static_cast<size_t>(s)] = 0.0;
        queue_.Push(0.0, s);
    }
    SearchNode* const nodes = nodes_.data();
    double* const best = best_.data();
    const int32_t* const offsets = offsets_.data();
    const int32_t* const neighbours = neighbours_.data();
    const auto reach = [&](int32_t v, double d) {
        if (d < best[v]) {
            best[v] = d;
            queue_.Push(d, v);
        }
    };
    while (!queue_.IsEmpty()) {
        const auto [d, v] = queue_.Pop();
        SearchNode& node = nodes[v];
        if (node.settled != 0 || d > best[v])
            continue;
        node.settled = 1;
        distances_[static_cast<size_t>(v)] = d;
        if (node.next >= 0) {
            const int32_t members = surface.GetLinkedVertexCount(v);
            for (int32_t n = 1; n < members; ++n) {
                const int32_t member = surface.GetLinkedVertex(v, n);
                if (isVertex(member))
                    reach(member, d);
            }
        }
        const double px = node.x, py = node.y, pz = node.z;
        for (int32_t k = offsets[v], end = offsets[v + 1]; k < end; ++k) {
            const int32_t u = neighbours[k];
            const SearchNode& other = nodes[u];
            if (other.settled == 0) {
                const double dx = px - other.x, dy = py - other.y, dz = pz - other.z;
                reach(u, d + std::sqrt(dx * dx + dy * dy + dz * dz));
            }
        }
    }
}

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
