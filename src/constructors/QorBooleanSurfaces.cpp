/*
 * Turns scene objects into triangle meshes that can be cut against each other, and turns the cut
 * meshes back into polygonal surfaces on a result object. On the way in, an object's surfaces are
 * gathered into one polygonal surface, moved by a matrix, linked at coincident points and copied
 * triangle by triangle. On the way out, the operation number decides which parts of the two cut
 * meshes are kept, and each part is rebuilt, cleaned of degenerate pieces and optionally joined to
 * the other. The cutting itself happens between these two steps, on the meshes the first one
 * returns.
 */
#include "constructors/QorBooleanSurfaces.h"

#include "geometry/QorBooleanMesh.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>

namespace {

// Tiny on purpose, so that only points equal up to rounding are linked; it is measured after the
// matrix has been applied.
constexpr double kSeamDistance = 1e-12;

QorBooleanVertexData FromPoly(const QorPolyVertex& v) {
    QorBooleanVertexData d;
    d.position = v.position;
    d.normal = v.normal;
    d.color = v.color;
    for (int c = 0; c < QorBooleanVertexData::kChannelCount; ++c) {
        d.uvw[c][0] = v.uvw[c].u;
        d.uvw[c][1] = v.uvw[c].v;
        d.uvw[c][2] = v.uvw[c].w;
        d.uvw[c][3] = v.uvw[c].spare;
    }
    d.next = v.next;
    d.flags = v.flags;
    d.spare = v.spare;
    return d;
}

QorPolyVertex ToPoly(const QorBooleanVertexData& d) {
    QorPolyVertex v;
    v.position = d.position;
    v.normal = d.normal;
    v.color = d.color;
    for (int c = 0; c < QorPolyVertex::kChannelCount; ++c)
        v.uvw[c] = {d.uvw[c][0], d.uvw[c][1], d.uvw[c][2], d.uvw[c][3]};
    v.next = d.next;
    // A selection the source carried must not make the clean-up below delete the vertex.
    v.flags = d.flags & ~QorPolyVertex::kFlagSelected;
    v.spare = d.spare;
    return v;
}

} // namespace

// The work is done on a clone, so the source keeps its place and its vertex links.
std::unique_ptr<QorBooleanMesh> QorBooleanSurfaces::CreateMeshFromSurface(const QorSurfacePolygonal& source,
                                                                          const QorMatrix& matrix) {
    std::unique_ptr<QorSurfacePolygonal> surface(source.Clone());
    surface->Transform(matrix);
    // Faces that meet at a seam without sharing vertices (a cube's sides) must still split each
    // other's edges where a cut ends on the seam: the neighbour split walks rings of coincident
    // vertices, so points at one place are linked first (never merged).
    surface->WeldVertices(kSeamDistance, false);
    auto mesh = std::make_unique<QorBooleanMesh>();
    // No vertex is skipped, even an unused one, because the triangles below use the surface's
    // vertex indexes directly as mesh indexes.
    for (const QorPolyVertex& v : surface->GetVertices())
        mesh->AddVertex(FromPoly(v));
    const auto& triangles = surface->GetTriangles();
    const auto triangleCount = static_cast<int32_t>(triangles.size());
    const auto& faces = surface->GetFaces();
    for (size_t f = 0; f < faces.size(); ++f) {
        const QorPolyFace& face = faces[f];
        const int halves = face.IsQuad() ? 2 : 1;
        for (int h = 0; h < halves; ++h) {
            const int32_t t = face.triangles[h];
            // A face half without a valid triangle index is left out instead of reading past the
            // array.
            if (t < 0 || t >= triangleCount)
                continue;
            const int32_t* c = triangles[static_cast<size_t>(t)].vertices;
            QorBooleanTriangle triangle;
            for (int k = 0; k < 3; ++k) {
                triangle.corners[k] = c[k];
                triangle.positions[k] = mesh->GetVertex(c[k]).vertex.position;
            }
            // Both halves of a quad carry the same pair, which lets them be recognised as one face
            // later: quad face 5 gives two triangles with 5 and 5, while triangle face 6 gives one
            // with 6 and -1.
            triangle.faceIndex = static_cast<int32_t>(f);
            triangle.quadIndex = face.IsQuad() ? static_cast<int32_t>(f) : -1;
            triangle.SetUp();
            mesh->AddTriangle(triangle);
        }
    }
    mesh->BuildGrid();
    return mesh;
}

// Null when the object is null or none of its surfaces is polygonal or NURBS, so callers must
// check the result before cutting.
std::unique_ptr<QorBooleanMesh> QorBooleanSurfaces::CreateMesh(const QorObject* object, const QorMatrix& matrix) {
    if (object == nullptr)
        return nullptr;
    std::unique_ptr<QorSurfacePolygonal> collector;
    for (int i = 0; i < object->GetSurfaceCount(); ++i) {
        const QorSurface* surface = object->GetSurface(i);
        std::unique_ptr<QorSurfacePolygonal> contribution;
        if (const auto* poly = dynamic_cast<const QorSurfacePolygonal*>(surface)) {
            contribution.reset(poly->Clone());
        } else if (const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(surface)) {
            const QorSurfaceInfo* info = nurbs->GetSurfaceInfo();
            // Without a surface info the level is 4 each way; stored levels are held to 1 to 64,
            // so 0 becomes 1 and 100 becomes 64.
            const int32_t u = info != nullptr ? info->GetNURBSLevelU() : 4;
            const int32_t v = info != nullptr ? info->GetNURBSLevelV() : 4;
            contribution.reset(nurbs->ToPolygonal(std::clamp(u, 1, 64), std::clamp(v, 1, 64)));
        }
        if (contribution == nullptr)
            continue;
        if (collector == nullptr)
            collector = std::move(contribution);
        else
            collector->Append(*contribution);
    }
    if (collector == nullptr)
        return nullptr;
    return CreateMeshFromSurface(*collector, matrix);
}

// The caller owns the returned surface.
QorSurfacePolygonal* QorBooleanSurfaces::ToSurface(const QorBooleanMesh& mesh, bool flip, bool optimise,
                                                   double threshold, QorSurfaceInfoList* list) {
    const QorBooleanSurfaceData data = mesh.ToSurfaceData(flip, optimise, threshold);
    auto* surface = new QorSurfacePolygonal(list);
    // The arrays must have their final sizes first, since the loops below write by index instead
    // of appending.
    surface->AllocateMesh(static_cast<int32_t>(data.vertices.size()), static_cast<int32_t>(data.triangles.size()),
                          static_cast<int32_t>(data.faces.size()), 0, 0);
    auto& vertices = surface->GetVertices();
    for (size_t i = 0; i < data.vertices.size(); ++i)
        vertices[i] = ToPoly(data.vertices[i]);
    auto& triangles = surface->GetTriangles();
    for (size_t i = 0; i < data.triangles.size(); ++i)
        triangles[i].Set(data.triangles[i][0], data.triangles[i][1], data.triangles[i][2]);
    auto& faces = surface->GetFaces();
    for (size_t i = 0; i < data.faces.size(); ++i) {
        const QorBooleanSurfaceData::Face& f = data.faces[i];
        if (f.quad)
            faces[i].SetQuad(f.vertices[0], f.vertices[1], f.vertices[2], f.vertices[3], f.triangles[0],
                             f.triangles[1]);
        else
            faces[i].SetTriangle(f.vertices[0], f.vertices[1], f.vertices[2], f.triangles[0]);
    }
    // The selection serves as the delete list here, so it starts empty. Quads with only one
    // degenerate half are split before the delete, so that the good half can stay.
    surface->ClearSelection();
    surface->SelectDegenerateTriangles();
    surface->SplitPartlySelectedQuads();
    surface->SelectOrphanVertices(false);
    surface->DeleteSelected();
    // Linking waits until the delete is done, so no link is made to a vertex about to go.
    surface->WeldVertices(threshold, false);
    surface->UpdateMesh(0);
    return surface;
}

// Operations 0 to 3 use both meshes, with B's part flipped for 2 and A's for 3; 4 and 6 keep only
// A, 5 and 7 only B, and any other number adds nothing. Both cut meshes have their selection
// changed.
void QorBooleanSurfaces::AddResult(QorObject& object, QorBooleanMesh& cutA, QorBooleanMesh& cutB,
                                   const ResultOptions& options, QorSurfaceInfoList* list, int32_t recordA,
                                   int32_t recordB) {
    const int32_t operation = options.operation;
    cutA.SelectByOperation(operation);
    cutB.SelectByOperation(operation);
    auto convert = [&](const QorBooleanMesh& mesh, bool flip, int32_t recordId) {
        QorSurfacePolygonal* surface = ToSurface(mesh, flip, options.optimise, options.threshold, list);
        surface->SetSurfaceInfoId(recordId);
        return surface;
    };
    if (operation >= 0 && operation <= 3) {
        QorSurfacePolygonal* surfaceA = convert(cutA, operation == 3, recordA);
        // B is held by a smart pointer because only join mode 0 hands it to the object; in the
        // other modes it is freed once its content has been appended to A.
        std::unique_ptr<QorSurfacePolygonal> surfaceB(convert(cutB, operation == 2, recordB));
        if (options.joinMode == 0) {
            object.AddSurface(surfaceA);
            object.AddSurface(surfaceB.release());
            return;
        }
        // Mode 2 links the vertices along the join and averages the linked ones, mode 3 merges
        // them, and any other nonzero mode leaves the two parts merely side by side in one
        // surface.
        surfaceA->Append(*surfaceB);
        if (options.joinMode == 2) {
            surfaceA->WeldVertices(kJoinDistance, false);
            surfaceA->AverageLinkedVertices();
        } else if (options.joinMode == 3) {
            surfaceA->WeldVertices(kJoinDistance, true);
        }
        // The update made in ToSurface came before the append and the weld, so it has to be
        // repeated.
        surfaceA->UpdateMesh(0);
        object.AddSurface(surfaceA);
    } else if (operation == 4 || operation == 6) {
        object.AddSurface(convert(cutA, false, recordA));
    } else if (operation == 5 || operation == 7) {
        object.AddSurface(convert(cutB, false, recordA));
    }
}
