/*
 * Converts a surface into the vertex streams of its display mesh: points, edges, normals, flat
 * faces and smooth faces. BuildSurfaceMesh empties the mesh, settles its switches and then passes
 * it to one builder, for a bounding box, a polygonal surface or NURBS patches. The switches have
 * to be set before that, because the polygonal builder reads flipNormals from the mesh. Polygonal
 * faces are also grouped into material runs, while a NURBS surface is left to a single material.
 * Indices and sample counts are checked before use, and elements that fail are left out while the
 * rest is still built.
 */
#include "raster/QorSurfaceMeshData.h"

#include "raster/QorDrawConversions.h"
#include "raster/QorMaterialPreview.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorMappingChannel.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <cmath>

namespace {

const QorColor kDefaultNodeColor{0.9f, 0.9f, 0.9f, 1.0f};
constexpr uint32_t kBlack = 0xFF000000u;

// Null both for a missing node and for one whose properties are of another type. Callers read null
// as every switch being off, except that BuildNURBS then still draws isoparms.
const QorNodePropertiesObject* ObjectProperties(const QorWorldNode* node) {
    return node != nullptr ? dynamic_cast<const QorNodePropertiesObject*>(node->GetProperties()) : nullptr;
}

bool UsesNodeColor(const QorWorldNode* node) {
    const QorNodePropertiesObject* properties = ObjectProperties(node);
    return properties != nullptr && properties->displayNodeColor != 0;
}

uint32_t PackWithAlpha(const QorColor& color) {
    return PackD3DColor(color.r, color.g, color.b, color.a);
}

// Moves the position along its normal by offset, so that lines stand clear of the faces they lie
// on. With position (1, 0, 0), normal (0, 0, 1) and offset 0.01 the vertex is at (1, 0, 0.01). The
// sum is made in double and narrowed only at the end.
QorLineVertex LineVertex(const QorVector& position, const QorVector& normal, double offset, uint32_t color) {
    return {static_cast<float>(position.x + normal.x * offset),
            static_cast<float>(position.y + normal.y * offset),
            static_cast<float>(position.z + normal.z * offset),
            static_cast<float>(normal.x),
            static_cast<float>(normal.y),
            static_cast<float>(normal.z),
            color};
}

// The texture placement of the record's active channel, applied to (u, v).
class TexturePlacement {
public:
    // Without a record channel_ stays null, and Apply then passes coordinates through unchanged.
    // Only a pointer is kept, so the placement is meant for use while the record lives.
    explicit TexturePlacement(const QorSurfaceInfo* record) {
        if (record != nullptr)
            channel_ = record->GetMapping().GetChannel(record->GetDisplayChannel());
    }
    // The result indexes a vertex's uvw array, so a channel number outside the array falls back to
    // 0.
    int Channel(const QorSurfaceInfo* record) const {
        const int channel = record != nullptr ? record->GetDisplayChannel() : 0;
        return channel >= 0 && channel < QorPolyVertex::kChannelCount ? channel : 0;
    }
    // Scale comes first, then offset, then the flip, which mirrors the placed coordinate about
    // 0.5. With offset 0.25 and scale 2, u = 0.25 becomes 0.75, and flipped 0.25. Changing the
    // order would move flipped textures.
    void Apply(double u, double v, float& outU, float& outV) const {
        if (channel_ != nullptr) {
            u = channel_->GetOffset(QorMappingChannel::kU) + channel_->GetScale(QorMappingChannel::kU) * u;
            v = channel_->GetOffset(QorMappingChannel::kV) + channel_->GetScale(QorMappingChannel::kV) * v;
            if (channel_->GetFlip(QorMappingChannel::kU))
                u = 1.0 - u;
            if (channel_->GetFlip(QorMappingChannel::kV))
                v = 1.0 - v;
        }
        outU = static_cast<float>(u);
        outV = static_cast<float>(v);
    }
    void SetAddressModes(QorSurfaceMeshData& mesh) const {
        if (channel_ == nullptr)
            return;
        mesh.addressU = AddressModeOfWrap(channel_->GetWrap(QorMappingChannel::kU));
        mesh.addressV = AddressModeOfWrap(channel_->GetWrap(QorMappingChannel::kV));
        mesh.addressW = QorAddressMode::kWrap;
    }

private:
    const QorMappingChannel* channel_ = nullptr;
};

// The material entry of a run: -1 (the node's own material) for a missing material or a node
// that shows its own colour, else the material's cached object.
int32_t MaterialEntryValue(int32_t material, const QorSurfaceMeshInputs& inputs) {
    // The preview is fetched only to learn whether the material exists; its contents are not used
    // here. Without a materialObject callback the entry is -1 as well.
    QorMaterialPreview preview;
    if (material < 0 || UsesNodeColor(inputs.node) || !QorMaterialPreviews::Find(material, preview))
        return -1;
    return inputs.materialObject ? inputs.materialObject(material) : -1;
}

// Writes the twelve edges of the bounding box as 24 line vertices and no faces. Without a volume
// the half extents stay 0, so all eight corners fall on one point.
void BuildBox(const QorSurface& surface, QorSurfaceMeshData& mesh) {
    const QorBoundingVolume* volume = surface.GetBoundingVolume();
    QorVector centre;
    double e[3] = {0.0, 0.0, 0.0};
    if (volume != nullptr) {
        centre = volume->GetCentre();
        for (int axis = 0; axis < 3; ++axis)
            e[axis] = volume->GetHalfExtent(axis);
    }
    // The factor scales each corner's coordinates, as the outline always has, so a box away from
    // the origin moves outward a little too.
    QorLineVertex corners[8];
    // The bits of k choose the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z, so corner
    // 5 is +x, -y, +z. With centre 10 and half extent 1, the sides at 9 and 11 are written as 9.09
    // and 11.11.
    for (int k = 0; k < 8; ++k) {
        const double x = centre.x + ((k & 1) != 0 ? e[0] : -e[0]);
        const double y = centre.y + ((k & 2) != 0 ? e[1] : -e[1]);
        const double z = centre.z + ((k & 4) != 0 ? e[2] : -e[2]);
        corners[k] = {
            static_cast<float>(x * 1.01), static_cast<float>(y * 1.01), static_cast<float>(z * 1.01), 0, 0, 0, 0};
    }
    // The two corners of each pair differ in one bit, so every edge runs along one axis: four
    // around the low z side, four around the high z side and four joining them.
    static constexpr int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                          {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : kEdges) {
        mesh.edges.vertices.push_back(corners[edge[0]]);
        mesh.edges.vertices.push_back(corners[edge[1]]);
    }
    mesh.softShading = false;
    mesh.flipNormals = false;
    mesh.doubleSided = true;
}

// Fills all five streams of a polygonal surface. The flat pass must come before the smooth one,
// since it records which face each triangle belongs to and the smooth pass takes its materials
// from that.
void BuildPolygonal(const QorSurfacePolygonal& surface, const QorSurfaceMeshInputs& inputs,
                    const QorSurfaceInfo* record, QorSurfaceMeshData& mesh) {
    const QorNodePropertiesObject* properties = ObjectProperties(inputs.node);
    const bool showTriangles = properties != nullptr && properties->displayTriangles != 0;
    const int32_t recordMaterial = record != nullptr ? record->GetMaterialId() : -1;
    const QorColor color = GetObjectColor(inputs.node, recordMaterial);
    const auto& vertices = surface.GetVertices();
    const auto& triangles = surface.GetTriangles();
    const auto& faces = surface.GetFaces();
    const int32_t vertexCount = static_cast<int32_t>(vertices.size());
    const int32_t triangleCount = static_cast<int32_t>(triangles.size());
    auto isVertex = [vertexCount](int32_t v) { return v >= 0 && v < vertexCount; };
    // Checks the triangle's index and its three corner indices together, so code that has passed
    // this test can index both tables directly.
    auto isTriangle = [&](int32_t t) {
        if (t < 0 || t >= triangleCount)
            return false;
        const auto& corners = triangles[static_cast<size_t>(t)].vertices;
        return isVertex(corners[0]) && isVertex(corners[1]) && isVertex(corners[2]);
    };

    // Points take the object's colour, whereas the edges below are packed black; without
    // properties no points are made.
    if (properties != nullptr && properties->displayVertices != 0) {
        const uint32_t packed = PackWithAlpha(color);
        mesh.points.vertices.reserve(vertices.size());
        for (const QorPolyVertex& vertex : vertices)
            mesh.points.vertices.push_back(LineVertex(vertex.position, vertex.normal, inputs.adjustment, packed));
    }

    // displayTriangles picks the edge list here and also decides below whether a quad's triangles
    // keep separate normals, so outline and flat shading agree.
    const auto& edges = showTriangles ? surface.GetTriangleEdges() : surface.GetFaceEdges();
    mesh.edges.vertices.reserve(edges.size() * 2);
    for (const QorPolyEdge& edge : edges) {
        if (!isVertex(edge.vertices[0]) || !isVertex(edge.vertices[1]))
            continue;
        for (const int32_t v : edge.vertices) {
            const QorPolyVertex& vertex = vertices[static_cast<size_t>(v)];
            mesh.edges.vertices.push_back(LineVertex(vertex.position, vertex.normal, inputs.adjustment, kBlack));
        }
    }

    if (properties != nullptr && properties->displayNormals != 0) {
        QorColor normalColor = inputs.normalColor;
        // PackWithAlpha passes alpha on, so it is made opaque here whatever the configured colour
        // holds.
        normalColor.a = 1.0f;
        const uint32_t packed = PackWithAlpha(normalColor);
        for (int32_t t = 0; t < triangleCount; ++t) {
            if (!isTriangle(t))
                continue;
            const QorPolyTriangle& triangle = triangles[static_cast<size_t>(t)];
            // Each line runs from the triangle's centroid along its normal. Corners (0, 0, 0), (3,
            // 0, 0) and (0, 3, 0) give centroid (1, 1, 0); with normal (0, 0, 1) and length 2 the
            // tip is (1, 1, 2). The stored normal is shown, even when flipNormals negates those of
            // the faces.
            QorVector centroid;
            for (const int32_t v : triangle.vertices)
                centroid.AddTo(vertices[static_cast<size_t>(v)].position);
            centroid = QorVector::Scale(centroid, 1.0 / 3.0);
            const QorVector tip = QorVector::Add(centroid, QorVector::Scale(triangle.normal, inputs.normalLength));
            mesh.normals.vertices.push_back(LineVertex(centroid, triangle.normal, 0.0, packed));
            mesh.normals.vertices.push_back(LineVertex(tip, triangle.normal, 0.0, packed));
        }
    }

    const TexturePlacement placement(record);
    placement.SetAddressModes(mesh);
    const int channel = placement.Channel(record);
    // Only the normals are negated; the vertex order stays, and PlanSurfaceDraw culls the opposite
    // winding instead unless the mesh is double-sided.
    const double sign = mesh.flipNormals ? -1.0 : 1.0;
    auto faceVertex = [&](int32_t v, const QorVector& normal) {
        const QorPolyVertex& vertex = vertices[static_cast<size_t>(v)];
        QorFaceVertex out{static_cast<float>(vertex.position.x),
                          static_cast<float>(vertex.position.y),
                          static_cast<float>(vertex.position.z),
                          static_cast<float>(sign * normal.x),
                          static_cast<float>(sign * normal.y),
                          static_cast<float>(sign * normal.z),
                          0.0f,
                          0.0f};
        placement.Apply(vertex.uvw[channel].u, vertex.uvw[channel].v, out.u, out.v);
        return out;
    };
    // A group outside the table, or a slot that says -1, takes the record's material.
    auto faceMaterial = [&](const QorPolyFace& face) {
        const QorPolyGroup* group = surface.GetGroup(face.group);
        return group != nullptr && group->materialId != -1 ? group->materialId : recordMaterial;
    };
    // Gives BeginFace a callable that works out the entry rather than the entry itself. The
    // material is captured by copy, but inputs by reference, so the callable must not be kept
    // beyond this function.
    auto entryValue = [&](int32_t material) { return [&, material] { return MaterialEntryValue(material, inputs); }; };

    // Flat faces: one normal per face (a quad's two triangles share theirs unless they are shown).
    mesh.flatFaces.vertices.reserve(static_cast<size_t>(triangleCount) * 3);
    // The runs learn of vertices only by count, so each face needs BeginFace, its pushes and then
    // AddVertices with the same number, 3 for a triangle or 6 for a quad. Close follows the last
    // face.
    QorMaterialRuns flatRuns(mesh.flatFaces);
    flatRuns.AddShading(false);
    // Stays -1 for a triangle that no accepted face refers to; the smooth pass gives such a
    // triangle the record's material.
    std::vector<int32_t> faceOfTriangle(static_cast<size_t>(triangleCount), -1);
    for (size_t f = 0; f < faces.size(); ++f) {
        const QorPolyFace& face = faces[f];
        const int count = face.IsQuad() ? 2 : 1;
        // A quad is accepted only if both its triangles are valid. Testing them all before the
        // next loop keeps a rejected face from leaving entries in faceOfTriangle.
        bool sound = true;
        for (int k = 0; k < count; ++k)
            sound = sound && isTriangle(face.triangles[k]);
        if (!sound)
            continue;
        QorVector normals[2];
        for (int k = 0; k < count; ++k) {
            faceOfTriangle[static_cast<size_t>(face.triangles[k])] = static_cast<int32_t>(f);
            normals[k] = triangles[static_cast<size_t>(face.triangles[k])].normal;
        }
        // The normalised sum points midway between the two normals: (0, 0, 1) and (0, 1, 0) give
        // about (0, 0.707, 0.707), so a slightly bent quad is shaded as one flat piece.
        if (count == 2 && !showTriangles)
            normals[0] = normals[1] = QorVector::Add(normals[0], normals[1]).Normalized();
        const int32_t material = faceMaterial(face);
        flatRuns.BeginFace(material, entryValue(material));
        for (int k = 0; k < count; ++k)
            for (const int32_t v : triangles[static_cast<size_t>(face.triangles[k])].vertices)
                mesh.flatFaces.vertices.push_back(faceVertex(v, normals[k]));
        flatRuns.AddVertices(3 * count);
    }
    flatRuns.Close();

    // Smooth faces: triangle by triangle with the vertex normals.
    mesh.smoothFaces.vertices.reserve(static_cast<size_t>(triangleCount) * 3);
    QorMaterialRuns smoothRuns(mesh.smoothFaces);
    smoothRuns.AddShading(true);
    // Walks the triangle table rather than the faces, so triangles outside any face appear here
    // although the flat stream lacks them.
    for (int32_t t = 0; t < triangleCount; ++t) {
        if (!isTriangle(t))
            continue;
        const int32_t f = faceOfTriangle[static_cast<size_t>(t)];
        const int32_t material = f >= 0 ? faceMaterial(faces[static_cast<size_t>(f)]) : recordMaterial;
        smoothRuns.BeginFace(material, entryValue(material));
        for (const int32_t v : triangles[static_cast<size_t>(t)].vertices)
            mesh.smoothFaces.vertices.push_back(faceVertex(v, vertices[static_cast<size_t>(v)].normal));
        smoothRuns.AddVertices(3);
    }
    smoothRuns.Close();
}

// Samples of each patch become isoparm lines in edges, the full sample grid in normals when
// wireframe is on, and triangles in smoothFaces. The flat stream stays empty and no runs are
// recorded, so forceSmooth has to be set for the faces to be drawn from the right stream.
void BuildNURBS(const QorSurfaceNURBS& surface, const QorSurfaceMeshInputs& inputs, const QorSurfaceInfo* record,
                QorSurfaceMeshData& mesh) {
    const QorNodePropertiesObject* properties = ObjectProperties(inputs.node);
    const bool isoparms = properties == nullptr || properties->displayIsoparms != 0;
    const bool wireframe = properties != nullptr && properties->displayWireframe != 0;
    mesh.forceSmooth = true;
    const QorColor color = GetObjectColor(inputs.node, record != nullptr ? record->GetMaterialId() : -1);
    const uint32_t packed = PackWithAlpha(color);
    // The full grid is drawn at 90 % of the colour, so 0.5 becomes 0.45, which keeps the isoparms
    // distinct from it; alpha is not dimmed.
    const uint32_t packedDim = PackD3DColor(0.9f * color.r, 0.9f * color.g, 0.9f * color.b, color.a);
    const TexturePlacement placement(record);
    placement.SetAddressModes(mesh);

    for (int p = 0; p < surface.GetPatchCount(); ++p) {
        const QorNURBSPatch* patch = surface.GetPatch(p);
        if (patch == nullptr)
            continue;
        const int32_t rows = patch->GetRows();
        const int32_t columns = patch->GetColumns();
        // The lambdas below dereference samples without a null test, so a patch with fewer points
        // than rows × columns, or fewer normals than points, is skipped. The product is formed in
        // size_t because it could exceed int32_t.
        if (rows <= 0 || columns <= 0 ||
            patch->GetSamplePoints().size() < static_cast<size_t>(rows) * static_cast<size_t>(columns) ||
            patch->GetSampleNormals().size() < patch->GetSamplePoints().size())
            continue;
        // The level is the step between isoparms. A step of 0 would never end the loops in
        // addLines, hence the minimum of 1.
        const int32_t level = patch->GetLevel() > 0 ? patch->GetLevel() : 1;
        auto sample = [&](int32_t i, int32_t j, double offset, uint32_t c) {
            return LineVertex(*patch->GetSamplePoint(i, j), *patch->GetSampleNormal(i, j), offset, c);
        };
        // Draws every step-th column and then every step-th row, each as separate segments between
        // neighbouring samples. With 3 rows, 5 columns and step 2, columns 0, 2 and 4 give 6
        // segments and rows 0 and 2 give 8, so 28 vertices. Segments always join adjacent samples,
        // so a larger step thins out the lines without making them coarser.
        auto addLines = [&](QorVertexStream<QorLineVertex>& stream, int32_t step, double offset, uint32_t c) {
            for (int32_t j = 0; j < columns; j += step)
                for (int32_t i = 0; i + 1 < rows; ++i) {
                    stream.vertices.push_back(sample(i, j, offset, c));
                    stream.vertices.push_back(sample(i + 1, j, offset, c));
                }
            for (int32_t i = 0; i < rows; i += step)
                for (int32_t j = 0; j + 1 < columns; ++j) {
                    stream.vertices.push_back(sample(i, j, offset, c));
                    stream.vertices.push_back(sample(i, j + 1, offset, c));
                }
        };
        if (isoparms)
            addLines(mesh.edges, level, inputs.adjustment, packed);
        // Half the offset puts this grid between the surface and the isoparms: with an adjustment
        // of 0.02 it lies at 0.01 and they lie at 0.02.
        if (wireframe)
            addLines(mesh.normals, 1, 0.5 * inputs.adjustment, packedDim);

        // A one-sample row or column has no extent: its coordinate is 0.
        auto texture = [&](int32_t i, int32_t j, QorFaceVertex& out) {
            // Spreads the samples evenly from 0 to 1: with 5 rows, row 1 gets 0.25 and row 4
            // exactly 1. The placement is applied afterwards.
            const double u = rows > 1 ? static_cast<double>(i) / (rows - 1) : 0.0;
            const double v = columns > 1 ? static_cast<double>(j) / (columns - 1) : 0.0;
            placement.Apply(u, v, out.u, out.v);
        };
        auto faceVertex = [&](int32_t i, int32_t j) {
            const QorVector& position = *patch->GetSamplePoint(i, j);
            const QorVector& normal = *patch->GetSampleNormal(i, j);
            QorFaceVertex out{static_cast<float>(position.x),
                              static_cast<float>(position.y),
                              static_cast<float>(position.z),
                              static_cast<float>(normal.x),
                              static_cast<float>(normal.y),
                              static_cast<float>(normal.z),
                              0.0f,
                              0.0f};
            texture(i, j, out);
            return out;
        };
        const bool flip = patch->GetFlip() != 0;
        for (int32_t i = 0; i + 1 < rows; ++i)
            for (int32_t j = 0; j + 1 < columns; ++j) {
                const QorFaceVertex a = faceVertex(i, j), b = faceVertex(i, j + 1);
                const QorFaceVertex d = faceVertex(i + 1, j), e = faceVertex(i + 1, j + 1);
                // Two triangles share the diagonal b–d: b, a, d and d, e, b, or with flip d, a, b
                // and b, e, d. Swapping b and d reverses the winding of both, which changes the
                // side that culling removes; the normals are left alone. A patch with a single row
                // or column has no cells and adds nothing.
                const QorFaceVertex cell[6] = {flip ? d : b, a, flip ? b : d, flip ? b : d, e, flip ? d : b};
                mesh.smoothFaces.vertices.insert(mesh.smoothFaces.vertices.end(), cell, cell + 6);
            }
    }
}

} // namespace

// Values other than the three named ones repeat the texture, so an unknown wrap setting still
// yields a usable mode.
QorAddressMode AddressModeOfWrap(int32_t wrap) {
    switch (wrap) {
    case QorMappingChannel::kWrapNone:
        return QorAddressMode::kBorder;
    case QorMappingChannel::kWrapClamp:
        return QorAddressMode::kClamp;
    case QorMappingChannel::kWrapMirror:
        return QorAddressMode::kMirror;
    default:
        return QorAddressMode::kWrap;
    }
}

// Empties the streams and withdraws built. The shading switches keep their old values here;
// BuildSurfaceMesh assigns each of them again on either of its paths.
void QorSurfaceMeshData::Clear() {
    points.Clear();
    edges.Clear();
    normals.Clear();
    flatFaces.Clear();
    smoothFaces.Clear();
    built = false;
}

// Counts the vertices in use, not reserved capacity, and leaves out the material runs. Line and
// face vertices differ in size, so they are summed apart, in 64 bits before multiplying.
int64_t QorSurfaceMeshData::GetVertexBytes() const {
    return static_cast<int64_t>(points.vertices.size() + edges.vertices.size() + normals.vertices.size()) *
               static_cast<int64_t>(sizeof(QorLineVertex)) +
           static_cast<int64_t>(flatFaces.vertices.size() + smoothFaces.vertices.size()) *
               static_cast<int64_t>(sizeof(QorFaceVertex));
}

// The node's colour, or light grey without a node, is the starting point; a known material
// replaces it unless the node asks for its own colour. An unknown material therefore leaves the
// node's colour. Alpha is forced to 1, so points and lines of a transparent material are still
// packed opaque.
QorColor GetObjectColor(const QorWorldNode* node, int32_t materialId) {
    QorColor color = node != nullptr ? node->GetColor() : kDefaultNodeColor;
    QorMaterialPreview preview;
    if (!UsesNodeColor(node) && QorMaterialPreviews::Find(materialId, preview))
        color = preview.color;
    color.a = 1.0f;
    return color;
}

// Rebuilds the mesh from nothing, so it can be called again on a used one. A generic surface gets
// the box even when none was asked for. built is set last, after the streams are filled, and also
// when a builder had nothing to add.
void BuildSurfaceMesh(const QorSurface& surface, bool box, const QorSurfaceMeshInputs& inputs,
                      QorSurfaceMeshData& mesh) {
    mesh.Clear();
    mesh.box = box || surface.GetKind() == QorSurface::kGeneric;
    mesh.forceSmooth = false;
    const QorSurfaceInfo* record = surface.GetSurfaceInfo();
    if (mesh.box) {
        BuildBox(surface, mesh);
    } else {
        // Without a record all three switches are off.
        mesh.softShading = record != nullptr && record->IsSmooth();
        mesh.flipNormals = record != nullptr && record->IsFlipNormals();
        mesh.doubleSided = record != nullptr && record->IsDoubleSided();
        // The kind selects the builder and the cast confirms the class; if they disagree, no
        // builder runs and the streams stay empty.
        if (surface.GetKind() == QorSurface::kPolygonal) {
            if (const auto* polygonal = dynamic_cast<const QorSurfacePolygonal*>(&surface))
                BuildPolygonal(*polygonal, inputs, record, mesh);
        } else if (surface.GetKind() == QorSurface::kNURBS) {
            if (const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(&surface))
                BuildNURBS(*nurbs, inputs, record, mesh);
        }
    }
    mesh.built = true;
}
