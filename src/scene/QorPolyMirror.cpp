/*
 * Builds a surface of twice the extent: the source's records are copied to the front of each list
 * and their images appended, so an original index means the same in the result. A table from
 * source vertex to image vertex drives the build: vertices within the weld distance map to
 * themselves, the others to their appended copies. Rings, triangles, faces and edges are then
 * rewritten through that table, so it has to be complete before any of them.
 */
#include "scene/QorPolyMirror.h"

#include "scene/QorSurfacePolygonal.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Cleared from the vertices and both edge lists of the result at the end, so that marks copied
// along with the source's records do not carry over.
constexpr uint32_t kWorkMark = 0x10;

// An axis other than 0 or 1 selects z, so the range has to be checked beforehand, as
// BuildMirrorSurface does.
double& PolyMirrorComponent(QorVector& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
double PolyMirrorComponent(const QorVector& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Appends the edges that are not plane edges with both ends mapped.
void MirrorEdges(const std::vector<QorPolyEdge>& from, std::vector<QorPolyEdge>& into,
                 const std::vector<uint8_t>& onPlane, const std::vector<int32_t>& map) {
    // The loop walks from while into grows, so the two must be different lists.
    into = from;
    for (const QorPolyEdge& edge : from) {
        const auto a = static_cast<size_t>(edge.vertices[0]);
        const auto b = static_cast<size_t>(edge.vertices[1]);
        // Such an edge is its own image. An edge with one end on the plane is still mirrored: with
        // 5 shared and 7 mapped to 12, (5, 7) gains (5, 12).
        if (onPlane[a] != 0 && onPlane[b] != 0)
            continue;
        QorPolyEdge mirrored = edge;
        mirrored.vertices[0] = map[a];
        mirrored.vertices[1] = map[b];
        into.push_back(mirrored);
    }
}

} // namespace

namespace QorPolyMirror {

std::unique_ptr<QorSurfacePolygonal> BuildMirrorSurface(const QorSurfacePolygonal& surface, int axis, double weld) {
    if (axis < 0 || axis > 2)
        return nullptr;
    auto result = std::make_unique<QorSurfacePolygonal>(surface.GetSurfaceInfoList());
    // The qualified call runs the base class's CopyFrom alone; the groups, spare words and lists
    // follow one by one.
    result->QorSurface::CopyFrom(surface);
    for (int g = 0; g < QorSurfacePolygonal::kGroupCount; ++g)
        *result->GetGroup(g) = *surface.GetGroup(g);
    result->SetSpareWord(0, surface.GetSpareWord(0));
    result->SetSpareWord(1, surface.GetSpareWord(1));

    const auto& vertices = surface.GetVertices();
    const size_t count = vertices.size();
    std::vector<uint8_t> onPlane(count, 0);
    std::vector<int32_t> map(count, -1);
    auto& outVertices = result->GetVertices();
    outVertices = vertices;
    // The strict test: a weld distance of 0 shares nothing.
    for (size_t v = 0; v < count; ++v) {
        if (std::fabs(PolyMirrorComponent(vertices[v].position, axis)) < weld) {
            onPlane[v] = 1;
            map[v] = static_cast<int32_t>(v);
        }
    }
    for (size_t v = 0; v < count; ++v) {
        if (onPlane[v] != 0)
            continue;
        QorPolyVertex mirrored = vertices[v];
        PolyMirrorComponent(mirrored.position, axis) = -PolyMirrorComponent(mirrored.position, axis);
        PolyMirrorComponent(mirrored.normal, axis) = -PolyMirrorComponent(mirrored.normal, axis);
        // Linked below, once every image has its index.
        mirrored.next = -1;
        mirrored.flags &= ~QorPolyVertex::kFlagLinked;
        // The index is the list's size before the push: of 8 vertices with 2 shared, the images
        // take 8 to 13.
        map[v] = static_cast<int32_t>(outVertices.size());
        outVertices.push_back(mirrored);
    }
    // Each image joins the image of its ring successor; a shared plane vertex is its own image,
    // so the images of a ring that touches the plane join that ring.
    for (size_t v = 0; v < count; ++v) {
        const int32_t next = vertices[v].next;
        // A ring of 3 and 4 with images 10 and 11 asks for (10, 11), then (11, 10).
        if (onPlane[v] == 0 && next >= 0 && static_cast<size_t>(next) < count)
            result->LinkVertices(map[v], map[static_cast<size_t>(next)]);
    }

    const auto& triangles = surface.GetTriangles();
    const auto triangleCount = static_cast<int32_t>(triangles.size());
    auto& outTriangles = result->GetTriangles();
    outTriangles = triangles;
    outTriangles.reserve(triangles.size() * 2);
    for (const QorPolyTriangle& triangle : triangles) {
        QorPolyTriangle mirrored = triangle;
        PolyMirrorComponent(mirrored.normal, axis) = -PolyMirrorComponent(mirrored.normal, axis);
        // A reflection turns the winding around, so the first and last corners trade places to
        // keep it in step with the negated normal.
        mirrored.vertices[0] = map[static_cast<size_t>(triangle.vertices[2])];
        mirrored.vertices[1] = map[static_cast<size_t>(triangle.vertices[1])];
        mirrored.vertices[2] = map[static_cast<size_t>(triangle.vertices[0])];
        outTriangles.push_back(mirrored);
    }

    const auto& faces = surface.GetFaces();
    auto& outFaces = result->GetFaces();
    outFaces = faces;
    outFaces.reserve(faces.size() * 2);
    for (const QorPolyFace& face : faces) {
        QorPolyFace mirrored = face;
        const auto m = [&](int k) { return map[static_cast<size_t>(face.vertices[k])]; };
        // Images of triangles follow the originals in the same order: with 12 triangles, the image
        // of 3 is 15.
        mirrored.triangles[0] = face.triangles[0] + triangleCount;
        if (face.IsQuad()) {
            // Only a quad has a second triangle; offsetting the -1 of a triangle face would turn
            // it into a valid-looking index.
            mirrored.triangles[1] = face.triangles[1] + triangleCount;
            // Corners 0 and 2 keep their places and 1 and 3 swap, which reverses the walk around
            // the quad.
            mirrored.vertices[0] = m(0);
            mirrored.vertices[1] = m(3);
            mirrored.vertices[2] = m(2);
            mirrored.vertices[3] = m(1);
        } else {
            mirrored.vertices[0] = m(2);
            mirrored.vertices[1] = m(1);
            mirrored.vertices[2] = m(0);
        }
        outFaces.push_back(mirrored);
    }

    MirrorEdges(surface.GetTriangleEdges(), result->GetTriangleEdges(), onPlane, map);
    MirrorEdges(surface.GetFaceEdges(), result->GetFaceEdges(), onPlane, map);

    for (QorPolyVertex& vertex : outVertices)
        vertex.flags &= ~kWorkMark;
    for (auto* edges : {&result->GetTriangleEdges(), &result->GetFaceEdges()})
        for (QorPolyEdge& edge : *edges)
            edge.flags &= ~kWorkMark;
    result->SetGeometryChanged(true);
    return result;
}

} // namespace QorPolyMirror
