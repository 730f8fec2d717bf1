#include "modelling/polygonal/QorPolyEditSelection.h"

#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorEditorDisplayBits.h"
#include "scene/QorSurfacePolygonal.h"

#include <vector>

namespace QorPolyEditSelection {

namespace {

template <typename Element> bool ApplyList(std::vector<Element>& list, int32_t command) {
    bool changed = false;
    for (Element& element : list) {
        const bool selected = command == kSelectAll ? true : command == kUnselectAll ? false : !IsSelected(element);
        changed |= SetSelected(element, selected);
    }
    return changed;
}

template <typename Element> bool ApplyOne(Element& element, int32_t operation) {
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

template <typename Element> Counts CountList(const std::vector<Element>& list) {
    Counts counts;
    counts.total = static_cast<int32_t>(list.size());
    int32_t last = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (IsSelected(list[i])) {
            ++counts.selected;
            last = static_cast<int32_t>(i);
        }
    }
    counts.item = counts.selected == 1 ? last : -1;
    return counts;
}

// Selected elements follow the "selected" switch, the others the "unselected" one; the kind being
// selected also draws its selection.
template <typename Element>
void SetWords(std::vector<Element>& list, bool showSelected, bool showUnselected, bool isMode) {
    for (Element& element : list) {
        const bool selected = IsSelected(element);
        const bool drawn = selected ? showSelected : showUnselected;
        QorEditorDisplay::SetDrawn(element, drawn, drawn && selected && isMode);
    }
}

bool IsVertex(const QorSurfacePolygonal& surface, int32_t v) {
    return v >= 0 && v < surface.GetVertexCount();
}

} // namespace

bool ApplyToAll(QorSurfacePolygonal& surface, int32_t kind, int32_t command) {
    switch (kind) {
    case kVertices:
        return ApplyList(surface.GetVertices(), command);
    case kEdges: {
        const bool triangleEdges = ApplyList(surface.GetTriangleEdges(), command);
        return ApplyList(surface.GetFaceEdges(), command) || triangleEdges;
    }
    case kTriangles:
        return ApplyList(surface.GetTriangles(), command);
    case kFaces:
        return ApplyList(surface.GetFaces(), command);
    default:
        return false;
    }
}

bool ClearKind(QorSurfacePolygonal& surface, int32_t kind) {
    switch (kind) {
    case kVertices:
        return ApplyList(surface.GetVertices(), kUnselectAll);
    case kEdges:
        return ApplyList(surface.GetFaceEdges(), kUnselectAll);
    case kTriangles:
        return ApplyList(surface.GetTriangles(), kUnselectAll);
    case kFaces:
        return ApplyList(surface.GetFaces(), kUnselectAll);
    default:
        return false;
    }
}

bool ApplyToElement(QorSurfacePolygonal& surface, int32_t kind, int32_t index, int32_t operation, bool followRing) {
    if (index < 0)
        return false;
    switch (kind) {
    case kVertices: {
        auto& vertices = surface.GetVertices();
        if (index >= static_cast<int32_t>(vertices.size()))
            return false;
        if (!followRing)
            return ApplyOne(vertices[static_cast<size_t>(index)], operation);
        // The ring moves as one: a toggle takes the clicked vertex's state for all of them.
        const bool target =
            operation == kToggle ? !IsSelected(vertices[static_cast<size_t>(index)]) : operation != kRemove;
        if (operation < kSet || operation > kToggle)
            return false;
        bool changed = false;
        const int32_t count = surface.GetLinkedVertexCount(index);
        for (int32_t n = 0; n < count; ++n) {
            const int32_t v = surface.GetLinkedVertex(index, n);
            if (IsVertex(surface, v))
                changed |= SetSelected(vertices[static_cast<size_t>(v)], target);
        }
        return changed;
    }
    case kEdges: {
        auto& edges = surface.GetFaceEdges();
        return index < static_cast<int32_t>(edges.size()) && ApplyOne(edges[static_cast<size_t>(index)], operation);
    }
    case kTriangles: {
        auto& triangles = surface.GetTriangles();
        return index < static_cast<int32_t>(triangles.size()) &&
               ApplyOne(triangles[static_cast<size_t>(index)], operation);
    }
    case kFaces: {
        auto& faces = surface.GetFaces();
        return index < static_cast<int32_t>(faces.size()) && ApplyOne(faces[static_cast<size_t>(index)], operation);
    }
    default:
        return false;
    }
}

bool SelectOnly(QorSurfacePolygonal& surface, int32_t kind, int32_t index) {
    const auto only = [index](auto& list) {
        bool changed = false;
        for (size_t i = 0; i < list.size(); ++i)
            changed |= SetSelected(list[i], static_cast<int32_t>(i) == index);
        return changed;
    };
    switch (kind) {
    case kVertices: {
        auto& vertices = surface.GetVertices();
        if (index < 0 || index >= static_cast<int32_t>(vertices.size()))
            return ClearKind(surface, kind);
        // The ring's members are marked first, then every vertex takes its mark.
        std::vector<uint8_t> inRing(vertices.size(), 0);
        const int32_t count = surface.GetLinkedVertexCount(index);
        for (int32_t n = 0; n < count; ++n) {
            const int32_t v = surface.GetLinkedVertex(index, n);
            if (IsVertex(surface, v))
                inRing[static_cast<size_t>(v)] = 1;
        }
        bool changed = false;
        for (size_t v = 0; v < vertices.size(); ++v)
            changed |= SetSelected(vertices[v], inRing[v] != 0);
        return changed;
    }
    case kEdges:
        return only(surface.GetFaceEdges());
    case kTriangles:
        return only(surface.GetTriangles());
    case kFaces:
        return only(surface.GetFaces());
    default:
        return false;
    }
}

bool IsElementSelected(const QorSurfacePolygonal& surface, int32_t kind, int32_t index) {
    if (index < 0)
        return false;
    const auto in = [index](const auto& list) {
        return index < static_cast<int32_t>(list.size()) && IsSelected(list[static_cast<size_t>(index)]);
    };
    switch (kind) {
    case kVertices:
        return in(surface.GetVertices());
    case kEdges:
        return in(surface.GetFaceEdges());
    case kTriangles:
        return in(surface.GetTriangles());
    case kFaces:
        return in(surface.GetFaces());
    default:
        return false;
    }
}

Counts Count(const QorSurfacePolygonal& surface, int32_t kind) {
    switch (kind) {
    case kVertices:
        return CountList(surface.GetVertices());
    case kEdges:
        return CountList(surface.GetFaceEdges());
    case kTriangles:
        return CountList(surface.GetTriangles());
    case kFaces:
        return CountList(surface.GetFaces());
    default:
        return {};
    }
}

void RebuildDisplayBits(QorSurfacePolygonal& surface, int32_t kind, const QorEditorStatePolygonal& state) {
    const auto& shown = state.showSelected;
    const auto& others = state.showUnselected;
    const bool triangleMode = kind == kTriangles;
    SetWords(surface.GetVertices(), shown[0] != 0, others[0] != 0, kind == kVertices);
    SetWords(surface.GetTriangleEdges(), shown[1] != 0, others[1] != 0, kind == kEdges);
    SetWords(surface.GetFaceEdges(), shown[1] != 0, others[1] != 0, kind == kEdges);
    SetWords(surface.GetFaces(), shown[2] != 0, others[2] != 0, kind == kFaces);
    if (triangleMode) {
        SetWords(surface.GetTriangles(), shown[2] != 0, others[2] != 0, true);
    } else {
        auto& triangles = surface.GetTriangles();
        for (const QorPolyFace& face : surface.GetFaces()) {
            for (int32_t t : face.triangles) {
                if (t >= 0 && t < static_cast<int32_t>(triangles.size()))
                    QorEditorDisplay::SetDrawn(triangles[static_cast<size_t>(t)], QorEditorDisplay::IsDrawn(face),
                                               QorEditorDisplay::IsDrawnSelected(face));
            }
        }
    }

    using namespace QorEditorDisplay;
    uint32_t bits = 0;
    bits |= shown[3] != 0 ? kNormalsOfSelected : 0u;
    bits |= shown[4] != 0 ? kCentresOfSelected : 0u;
    bits |= others[3] != 0 ? kNormalsOfUnselected : 0u;
    bits |= others[4] != 0 ? kCentresOfUnselected : 0u;
    bits |= triangleMode ? kTriangleMode : 0u;
    bits |= state.useVertexColors != 0 ? kUseVertexColors : 0u;
    bits |= state.transparent != 0 ? kPolygonalTransparent : 0u;
    bits |= state.doubleSided != 0 ? kPolygonalDoubleSided : 0u;
    SetSurfaceBits(surface, bits);
}

QorVector TriangleCentre(const QorSurfacePolygonal& surface, int32_t triangle) {
    const auto& vertices = surface.GetVertices();
    const QorPolyTriangle& t = surface.GetTriangles()[static_cast<size_t>(triangle)];
    QorVector sum(0.0, 0.0, 0.0, 1.0);
    for (int32_t v : t.vertices)
        sum.AddTo(vertices[static_cast<size_t>(v)].position);
    return QorVector(sum.x / 3.0, sum.y / 3.0, sum.z / 3.0, 1.0);
}

QorVector FaceCentre(const QorSurfacePolygonal& surface, int32_t face) {
    const auto& vertices = surface.GetVertices();
    const QorPolyFace& f = surface.GetFaces()[static_cast<size_t>(face)];
    const int corners = f.IsQuad() ? 4 : 3;
    QorVector sum(0.0, 0.0, 0.0, 1.0);
    for (int i = 0; i < corners; ++i)
        sum.AddTo(vertices[static_cast<size_t>(f.vertices[i])].position);
    return QorVector(sum.x / corners, sum.y / corners, sum.z / corners, 1.0);
}

bool Centroid(const QorSurfacePolygonal& surface, int32_t kind, QorVector& centre) {
    const auto& vertices = surface.GetVertices();
    QorVector sum(0.0, 0.0, 0.0, 1.0);
    int64_t count = 0;
    const auto add = [&](int32_t v) {
        sum.AddTo(vertices[static_cast<size_t>(v)].position);
        ++count;
    };
    switch (kind) {
    case kVertices:
        for (size_t v = 0; v < vertices.size(); ++v)
            if (IsSelected(vertices[v]))
                add(static_cast<int32_t>(v));
        break;
    case kEdges:
        for (const QorPolyEdge& edge : surface.GetFaceEdges())
            if (IsSelected(edge)) {
                add(edge.vertices[0]);
                add(edge.vertices[1]);
            }
        break;
    case kTriangles:
        for (const QorPolyTriangle& triangle : surface.GetTriangles())
            if (IsSelected(triangle))
                for (int32_t v : triangle.vertices)
                    add(v);
        break;
    case kFaces:
        for (const QorPolyFace& face : surface.GetFaces())
            if (IsSelected(face))
                for (int i = 0; i < (face.IsQuad() ? 4 : 3); ++i)
                    add(face.vertices[i]);
        break;
    default:
        break;
    }
    if (count == 0)
        return false;
    centre = QorVector(sum.x / static_cast<double>(count), sum.y / static_cast<double>(count),
                       sum.z / static_cast<double>(count), 1.0);
    return true;
}

bool MeanNormal(const QorSurfacePolygonal& surface, int32_t kind, QorVector& normal) {
    const auto& vertices = surface.GetVertices();
    const auto& triangles = surface.GetTriangles();
    QorVector sum(0.0, 0.0, 0.0, 0.0);
    int64_t count = 0;
    const auto add = [&](const QorVector& n) {
        sum.AddTo(n);
        ++count;
    };
    switch (kind) {
    case kVertices:
        for (const QorPolyVertex& vertex : vertices)
            if (IsSelected(vertex))
                add(vertex.normal);
        break;
    case kEdges:
        for (const QorPolyEdge& edge : surface.GetFaceEdges())
            if (IsSelected(edge)) {
                add(vertices[static_cast<size_t>(edge.vertices[0])].normal);
                add(vertices[static_cast<size_t>(edge.vertices[1])].normal);
            }
        break;
    case kTriangles:
        for (const QorPolyTriangle& triangle : triangles)
            if (IsSelected(triangle))
                add(triangle.normal);
        break;
    case kFaces:
        for (const QorPolyFace& face : surface.GetFaces())
            if (IsSelected(face))
                for (int32_t t : face.triangles)
                    if (t >= 0 && t < static_cast<int32_t>(triangles.size()))
                        add(triangles[static_cast<size_t>(t)].normal);
        break;
    default:
        break;
    }
    if (count == 0)
        return false;
    normal = QorVector::Divide(sum, static_cast<double>(count));
    normal.w = 0.0;
    return true;
}

void CollectMovedVertices(const QorSurfacePolygonal& surface, int32_t kind, std::vector<int32_t>& out) {
    out.clear();
    const auto& vertices = surface.GetVertices();
    std::vector<uint8_t> moved(vertices.size(), 0);
    const int32_t count = surface.GetVertexCount();
    const auto ring = [&](int32_t v) {
        if (v < 0 || v >= count)
            return;
        const int32_t n = surface.GetLinkedVertexCount(v);
        int32_t member = v;
        for (int32_t k = 0; k < n && member >= 0 && member < count; ++k) {
            moved[static_cast<size_t>(member)] = 1;
            member = vertices[static_cast<size_t>(member)].next;
        }
    };
    switch (kind) {
    case kVertices:
        for (size_t v = 0; v < vertices.size(); ++v)
            if (IsSelected(vertices[v]))
                moved[v] = 1;
        break;
    case kEdges:
        for (const QorPolyEdge& edge : surface.GetFaceEdges())
            if (IsSelected(edge)) {
                ring(edge.vertices[0]);
                ring(edge.vertices[1]);
            }
        break;
    case kTriangles:
        for (const QorPolyTriangle& triangle : surface.GetTriangles())
            if (IsSelected(triangle))
                for (int32_t corner : triangle.vertices)
                    ring(corner);
        break;
    case kFaces:
        for (const QorPolyFace& face : surface.GetFaces())
            if (IsSelected(face))
                for (int32_t k = 0; k < (face.IsQuad() ? 4 : 3); ++k)
                    ring(face.vertices[k]);
        break;
    default:
        break;
    }
    for (size_t v = 0; v < moved.size(); ++v)
        if (moved[v] != 0)
            out.push_back(static_cast<int32_t>(v));
}

} // namespace QorPolyEditSelection
