/*
 * Keeps a spline surface as one list of control points and a list of owned patches that refer to
 * those points by index, so patches can share points. Meshes are made by sampling: BuildMesh lays
 * each patch's sample grid out as quads, and ToPolygonal and the render builders weld the result,
 * the latter at levels that GetRenderLevels takes from the surface's record. Save and Load must
 * agree on one field order, and Load replaces the surface only after the whole chunk has been
 * read. Attach merges another surface by remapping its indices, and InterpolateGrid turns a grid
 * of points into control points that interpolate them.
 */
#include "scene/QorSurfaceNURBS.h"

#include "scene/QorCurveAlgorithms.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMesh.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorSurfaceTags.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

// Shared by all surfaces and atomic, so it can be replaced while another thread reads it. Null
// means that GetDisplaySteps answers with the default.
std::atomic<QorNURBSStepsProvider> stepsProvider{nullptr};

// The patches whose sample grids go into a mesh, sampled.
struct SampledPatch {
    // Borrowed from the surface's patch list, so an entry must not outlive that patch.
    const QorNURBSPatch* patch;
    std::vector<QorVector> points;
    std::vector<QorVector> normals;
    // The samples lie row by row: the one at row r and column c has index r * columns + c in both
    // vectors.
    int32_t rows;
    int32_t columns;
};

// Compares positions only; the weight w plays no part, so two points at one place with different
// weights are at distance 0.
double SurfaceNURBSDistance(const QorControlPoint& a, const QorControlPoint& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool SurfaceNURBSKnownKnotType(int32_t type) {
    return type == QorNURBSPatch::kUniformKnots || type == QorNURBSPatch::kClampedKnots ||
           type == QorNURBSPatch::kClosedKnots;
}

// The interpolation parameters and knots of one direction of InterpolateGrid: count points of
// degree p along the direction, with point(i, k) the i-th point of the k-th of lines lines.
template <typename PointAt>
bool DirectionKnots(int32_t count, int32_t p, int32_t type, int32_t lines, PointAt point,
                    std::vector<double>& parameters, std::vector<double>& knots) {
    // Gives false when the knots can't be built or the points give no parameters; InterpolateGrid
    // then stops before it has changed its grid.
    const QorCurveAlgorithms algorithms;
    parameters.assign(static_cast<size_t>(count), 0.0);
    knots.assign(static_cast<size_t>(count + p + 1), 0.0);
    // Uniform and closed directions ignore the spacing of the points and use evenly spaced
    // parameters, which are not confined to 0 to 1: 5 points of degree 3 get 0.5, 0.75, 1, 1.25
    // and 1.5. The divisor needs a count of at least 2, which InterpolateGrid checks.
    if (type != QorNURBSPatch::kClampedKnots) {
        for (int32_t i = 0; i < count; ++i)
            parameters[static_cast<size_t>(i)] = (i + 0.5 * (p + 1)) / (count - 1);
        return algorithms.UniformKnots(count, p, knots.data());
    }
    // Averaged chord lengths over the lines that have any length.
    int32_t used = 0;
    // Entry 0 is never read, and each line overwrites the others, so nothing carries over from a
    // line that was skipped.
    std::vector<double> cumulative(static_cast<size_t>(count));
    for (int32_t k = 0; k < lines; ++k) {
        double total = 0.0;
        for (int32_t i = 1; i < count; ++i) {
            total += QorVector::Subtract(point(i, k), point(i - 1, k)).Length();
            cumulative[static_cast<size_t>(i)] = total;
        }
        // A line collapsed to one point would divide by zero. The negated test also catches a NaN
        // total, and the second test an infinite one.
        if (!(total > 0.0) || !std::isfinite(total))
            continue;
        ++used;
        for (int32_t i = 1; i < count; ++i)
            parameters[static_cast<size_t>(i)] += cumulative[static_cast<size_t>(i)] / total;
    }
    // With every line of zero length there are no parameters to interpolate at.
    if (used == 0)
        return false;
    // Each line counts equally, whatever its length: points at 0, 1, 4 give the middle parameter
    // 0.25, points at 0, 1, 2 give 0.5, and the average over both lines is 0.375.
    for (int32_t i = 1; i < count; ++i)
        parameters[static_cast<size_t>(i)] /= used;
    parameters[0] = 0.0;
    parameters[static_cast<size_t>(count - 1)] = 1.0;
    return algorithms.AveragedKnots(parameters.data(), count, p, knots.data());
}

} // namespace

QorSurfaceNURBS::QorSurfaceNURBS(QorSurfaceInfoList* list) : QorSurface(list, kNURBS) {}

// The surface owns its patches, so they are deleted with it.
QorSurfaceNURBS::~QorSurfaceNURBS() {
    patches_.RemoveAll(true);
}

// The copy belongs to the caller and uses the same record list as this surface.
QorSurfaceNURBS* QorSurfaceNURBS::Clone() const {
    auto* copy = new QorSurfaceNURBS(GetSurfaceInfoList());
    copy->CopyFrom(*this);
    return copy;
}

void QorSurfaceNURBS::CopyFrom(const QorSurface& other) {
    // Without this test a self-copy would delete the patches in ClearPatches and then find none to
    // copy.
    if (&other == this)
        return;
    QorSurface::CopyFrom(other);
    // From a surface of another kind only the base part is taken; the points and patches here stay
    // as they were.
    const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(&other);
    if (nurbs == nullptr)
        return;
    points_ = nurbs->points_;
    ClearPatches();
    for (int i = 0; i < nurbs->GetPatchCount(); ++i) {
        // Each surface deletes its own patches, so they are copied one by one and never shared.
        // The indices in them stay valid because the point list was copied whole.
        auto* patch = new QorNURBSPatch(this);
        patch->CopyFrom(*nurbs->GetPatch(i));
        AddPatch(patch);
    }
    editorWords_[0] = nurbs->editorWords_[0];
    editorWords_[1] = nurbs->editorWords_[1];
}

// Must count exactly what Save writes: the base part, the header, the point count (4) and points,
// the patch count (4), the two editor words (8) and the patches. A new field has to be added here,
// in Save and in Load together.
int32_t QorSurfaceNURBS::GetSaveSize(int flags) const {
    int32_t size = QorSurface::GetSaveSize(flags) + QorChunk::kHeaderSize + 4 +
                   QorControlPoint::kStoredSize * GetControlPointCount() + 4 + 8;
    for (int i = 0; i < GetPatchCount(); ++i)
        size += patches_.GetAt(i)->GetSaveSize(flags);
    return size;
}

int QorSurfaceNURBS::Save(uint8_t* buffer, int offset) const {
    // The qualified call keeps the size that of this class's own chunk, even if a derived class
    // overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, kChunkTag, QorSurfaceNURBS::GetSaveSize(0));
    offset = QorSurface::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, GetControlPointCount());
    for (const QorControlPoint& point : points_)
        offset = point.Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, GetPatchCount());
    for (int i = 0; i < GetPatchCount(); ++i)
        offset = patches_.GetAt(i)->Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, editorWords_[0]);
    return QorChunk::WriteInt32(buffer, offset, editorWords_[1]);
}

int QorSurfaceNURBS::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, kChunkTag, header, chunk, next))
        return next;

    // Everything is read into a staging surface first, so that damage leaves this one whole.
    QorSurface scratch(nullptr, kNURBS);
    // Reads the base part into a throwaway surface, only to learn where it ends; this surface's
    // own base part is left alone until the rest has been read.
    int at = scratch.Load(chunk, next);
    QorSurfaceNURBS staging(GetSurfaceInfoList());
    int32_t count = 0;
    at = QorChunk::ReadCount(chunk, at, count, QorControlPoint::kStoredSize);
    if (at >= 0)
        staging.points_.resize(static_cast<size_t>(count));
    for (QorControlPoint& point : staging.points_)
        at = point.Load(chunk, at);
    at = QorChunk::ReadCount(chunk, at, count, QorNURBSPatch::kFixedSize);
    for (int32_t i = 0; i < count && at >= 0; ++i) {
        auto* patch = new QorNURBSPatch(&staging);
        // Added before it is loaded, so that the staging surface frees the patch if the load fails
        // further on.
        staging.AddPatch(patch);
        at = patch->Load(chunk, at);
    }
    int32_t words[2] = {0, 0};
    at = QorChunk::ReadInt32(chunk, at, words[0]);
    at = QorChunk::ReadInt32(chunk, at, words[1]);
    // Reading must stop exactly at the end of the chunk: stopping early is refused just as running
    // past it is.
    if (at != header.end)
        return QOR_LOAD_FAILED;

    // The same bytes as the scratch read, now into this surface, since nothing after this point
    // refuses the chunk.
    QorSurface::Load(chunk, next);
    points_.swap(staging.points_);
    ClearPatches();
    for (int i = 0; i < staging.GetPatchCount(); ++i)
        AddPatch(staging.GetPatch(i));
    // For a moment the patches stand in both lists. Emptying the staging list without deleting
    // leaves this surface as their only owner; otherwise the staging destructor would delete them.
    staging.patches_.RemoveAll(false);
    editorWords_[0] = words[0];
    editorWords_[1] = words[1];
    return header.end;
}

// Boxes the control points, not the sampled surface. With positive weights the surface lies inside
// their hull, so the box encloses it but may be larger. The weight is replaced by 1 so that the
// matrix moves each point as a plain position.
QorBoundingBox QorSurfaceNURBS::GetBoundingBox(const QorMatrix& matrix) const {
    QorBoundingBox box;
    for (const QorControlPoint& point : points_)
        box.AddPoint(QorMatrix::Transform(matrix, QorVector(point.x, point.y, point.z, 1.0)));
    return box;
}

void QorSurfaceNURBS::Transform(const QorMatrix& matrix) {
    QorSurface::Transform(matrix);
    for (QorControlPoint& point : points_) {
        const QorVector moved = QorMatrix::Transform(matrix, point.GetPosition());
        point.x = moved.x;
        point.y = moved.y;
        point.z = moved.z;
        point.w = moved.w;
    }
    for (int i = 0; i < GetPatchCount(); ++i)
        patches_.GetAt(i)->Transform(matrix);
}

void QorSurfaceNURBS::CopyMappingChannel(int source, int target) {
    for (int i = 0; i < GetPatchCount(); ++i) {
        QorNURBSPatch* patch = patches_.GetAt(i);
        // A channel without a placement ends the whole copy, not just the step for this patch.
        const QorNURBSPlacement* from = patch->GetPlacement(source);
        QorNURBSPlacement* to = patch->GetPlacement(target);
        if (from == nullptr || to == nullptr)
            return;
        *to = *from;
    }
}

// --- Control points and patches ---

void QorSurfaceNURBS::AllocateControlPoints(int32_t n) {
    // Cleared first so that every point starts out as a default one; resizing alone would keep the
    // old values. The patches keep their indices, and GetControlPoint answers null for those now
    // out of range.
    points_.clear();
    if (n > 0)
        points_.resize(static_cast<size_t>(n));
}

void QorSurfaceNURBS::FreeControlPoints() {
    points_.clear();
}

// The pointer goes stale when the list is reallocated or replaced, as Attach, Load and
// AllocateControlPoints may do.
QorControlPoint* QorSurfaceNURBS::GetControlPoint(int32_t index) {
    return index >= 0 && index < GetControlPointCount() ? &points_[static_cast<size_t>(index)] : nullptr;
}

const QorControlPoint* QorSurfaceNURBS::GetControlPoint(int32_t index) const {
    return index >= 0 && index < GetControlPointCount() ? &points_[static_cast<size_t>(index)] : nullptr;
}

// Takes ownership of the patch and makes this surface its owner; a null patch is ignored.
void QorSurfaceNURBS::AddPatch(QorNURBSPatch* patch) {
    if (patch == nullptr)
        return;
    patch->SetOwner(this);
    patches_.Append(patch);
}

// Deletes the patch when it is found, so the caller's pointer must not be used after a true
// result.
bool QorSurfaceNURBS::RemovePatch(QorNURBSPatch* patch) {
    return patch != nullptr && patches_.Remove(patch, true);
}

void QorSurfaceNURBS::ClearPatches() {
    patches_.RemoveAll(true);
}

// Any index but 0 and 1 is ignored. The words are only stored, copied and saved here; nothing in
// this class acts on them.
void QorSurfaceNURBS::SetEditorWord(int index, int32_t value) {
    if (index == 0 || index == 1)
        editorWords_[index] = value;
}

// --- Meshes ---

QorSurfacePolygonal* QorSurfaceNURBS::BuildMesh(int32_t levelU, int32_t levelV) const {
    // The caller owns the mesh. Patches that can't be sampled are left out, so it may come back
    // with no vertices at all.
    auto* mesh = new QorSurfacePolygonal(GetSurfaceInfoList());
    std::vector<SampledPatch> sampled;
    int64_t vertexCount = 0;
    int64_t cellCount = 0;
    for (int i = 0; i < GetPatchCount(); ++i) {
        const QorNURBSPatch* patch = patches_.GetAt(i);
        // A direction of degree p needs at least p + 1 control points: with degree 3, 4 points
        // pass and 3 are skipped.
        if (patch->GetDegreeU() >= patch->GetNU() || patch->GetDegreeV() >= patch->GetNV())
            continue;
        SampledPatch entry{patch, {}, {}, 0, 0};
        if (!patch->Sample(levelU, levelV, entry.points, entry.normals, entry.rows, entry.columns))
            continue;
        // The mesh's counts are 32-bit: patches that would overflow them are left out.
        if (vertexCount + int64_t{entry.rows} * entry.columns > kMaxMeshVertices)
            continue;
        vertexCount += int64_t{entry.rows} * entry.columns;
        // Each cell between four samples becomes one quad face and two triangles: a 5 by 9 grid
        // has 45 vertices, 32 faces and 64 triangles.
        cellCount += int64_t{entry.rows - 1} * (entry.columns - 1);
        sampled.push_back(std::move(entry));
    }
    mesh->AllocateMesh(static_cast<int32_t>(vertexCount), static_cast<int32_t>(2 * cellCount),
                       static_cast<int32_t>(cellCount), 0, 0);

    std::vector<QorPolyVertex>& vertices = mesh->GetVertices();
    std::vector<QorPolyTriangle>& triangles = mesh->GetTriangles();
    std::vector<QorPolyFace>& faces = mesh->GetFaces();
    int32_t firstVertex = 0;
    int32_t triangle = 0;
    int32_t face = 0;
    for (const SampledPatch& entry : sampled) {
        const int32_t rows = entry.rows;
        const int32_t columns = entry.columns;
        for (int32_t r = 0; r < rows; ++r) {
            // Runs from 0 on the first row to 1 on the last, so 3 rows give 0, 0.5 and 1; a single
            // row stays at 0 instead of dividing by zero.
            const double s = rows > 1 ? static_cast<double>(r) / (rows - 1) : 0.0;
            for (int32_t c = 0; c < columns; ++c) {
                const double t = columns > 1 ? static_cast<double>(c) / (columns - 1) : 0.0;
                const size_t sample = static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c);
                // Each patch fills its own block of vertices from firstVertex on, so neighbouring
                // patches have separate vertices along a common edge until the mesh is welded.
                QorPolyVertex& vertex = vertices[static_cast<size_t>(firstVertex) + sample];
                vertex.Set(entry.points[sample], entry.normals[sample], static_cast<float>(s), static_cast<float>(t),
                           0.5f);
                for (int k = 0; k < QorPolyVertex::kChannelCount; ++k) {
                    // The placement maps (s, t) linearly into the texture: with originU 0.25,
                    // directionS.x 0.5 and directionT.x 0, the row at s = 0.5 gets u = 0.5.
                    const QorNURBSPlacement& placement = *entry.patch->GetPlacement(k);
                    QorPolyTexCoord& channel = vertex.uvw[k];
                    channel.u =
                        static_cast<float>(placement.originU + s * placement.directionS.x + t * placement.directionT.x);
                    channel.v =
                        static_cast<float>(placement.originV + s * placement.directionS.y + t * placement.directionT.y);
                    channel.w = 0.0f;
                    channel.spare = 0.0f;
                }
            }
        }
        // Flipping reverses the corner order of both triangles, and with it the side they face;
        // the cell is cut along the same diagonal, b to d, either way.
        const bool flip = entry.patch->GetFlip() == 1;
        for (int32_t r = 0; r + 1 < rows; ++r) {
            for (int32_t c = 0; c + 1 < columns; ++c) {
                // With 4 columns and firstVertex 0, the cell at row 1, column 2 has a = 6, b = 7,
                // d = 10 and e = 11, which gives the unflipped triangles (7, 6, 10) and (10, 11,
                // 7).
                const int32_t a = firstVertex + r * columns + c;
                const int32_t b = a + 1;
                const int32_t d = a + columns;
                const int32_t e = d + 1;
                if (flip) {
                    triangles[static_cast<size_t>(triangle)].Set(d, a, b);
                    triangles[static_cast<size_t>(triangle) + 1].Set(b, e, d);
                } else {
                    triangles[static_cast<size_t>(triangle)].Set(b, a, d);
                    triangles[static_cast<size_t>(triangle) + 1].Set(d, e, b);
                }
                // The outline goes round the cell, hence e before d, and names the two triangles
                // just written, so the triangle counter may only advance afterwards.
                faces[static_cast<size_t>(face)].SetQuad(a, b, e, d, triangle, triangle + 1);
                triangle += 2;
                ++face;
            }
        }
        firstVertex += rows * columns;
    }

    // Has to come before the sums below, which read the triangles' normals.
    mesh->ComputeTriangleNormals();
    // Degenerate samples (a pole) have no normal of their own: they take their triangles'.
    std::vector<QorVector> sums(vertices.size());
    for (const QorPolyTriangle& t : triangles)
        for (int32_t corner : t.vertices)
            sums[static_cast<size_t>(corner)].AddTo(t.normal);
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Sampled normals are either of about unit length or near zero, so 0.5 separates the two
        // with room for rounding.
        if (vertices[i].normal.Length() < 0.5) {
            QorVector normal = sums[i].Normalized();
            normal.w = 0.0;
            vertices[i].normal = normal;
        }
    }
    return mesh;
}

QorSurfacePolygonal* QorSurfaceNURBS::ToPolygonal(int32_t levelU, int32_t levelV) const {
    // The caller owns the result. Welding closes the seams between patches, which BuildMesh leaves
    // as doubled vertices; an empty mesh is returned as it is.
    QorSurfacePolygonal* mesh = BuildMesh(levelU, levelV);
    if (mesh->GetVertexCount() > 0) {
        mesh->UpdateMesh(0);
        mesh->WeldVertices(kWeldDistance, false);
        mesh->AverageLinkedVertices();
    }
    return mesh;
}

void QorSurfaceNURBS::GetRenderLevels(const QorSurfaceInfo& record, int32_t& levelU, int32_t& levelV) const {
    switch (record.GetNURBSQualityMode()) {
    case QorSurfaceInfo::kQualityFixed:
        levelU = std::clamp(record.GetNURBSLevelU(), 1, kMaxRenderLevel);
        levelV = std::clamp(record.GetNURBSLevelV(), 1, kMaxRenderLevel);
        return;
    case QorSurfaceInfo::kQualityBudget: {
        int64_t controls = 0;
        // Counts each patch's grid in full, so a control point shared by two patches counts twice.
        for (int i = 0; i < GetPatchCount(); ++i)
            controls += int64_t{patches_.GetAt(i)->GetNU()} * patches_.GetAt(i)->GetNV();
        int64_t L = 2;
        // Without control points no level reaches the budget.
        if (controls > 0) {
            // Stops at the first L whose square times the control count reaches the budget, and
            // the level is one less. With 16 controls and a budget of 1000, L = 7 gives 784 and L
            // = 8 gives 1024, so the level is 7. A budget too small even for L = 2 still gives
            // level 1.
            while (L * L * controls < record.GetNURBSBudget() && L <= kMaxRenderLevel)
                ++L;
        }
        levelU = levelV = static_cast<int32_t>(std::clamp<int64_t>(L - 1, 1, kMaxRenderLevel));
        return;
    }
    case QorSurfaceInfo::kQualityEdgeLength: {
        double longest = 0.0;
        for (int i = 0; i < GetPatchCount(); ++i) {
            const QorNURBSPatch* patch = patches_.GetAt(i);
            // Measures the control grid, not the surface: the longest step between neighbours in
            // either direction. Indices without a control point are passed over.
            for (int32_t u = 0; u < patch->GetNU(); ++u) {
                for (int32_t v = 0; v < patch->GetNV(); ++v) {
                    const QorControlPoint* here = GetControlPoint(patch->GetControlIndex(u, v));
                    const QorControlPoint* below =
                        u + 1 < patch->GetNU() ? GetControlPoint(patch->GetControlIndex(u + 1, v)) : nullptr;
                    const QorControlPoint* beside =
                        v + 1 < patch->GetNV() ? GetControlPoint(patch->GetControlIndex(u, v + 1)) : nullptr;
                    if (here != nullptr && below != nullptr)
                        longest = std::max(longest, SurfaceNURBSDistance(*here, *below));
                    if (here != nullptr && beside != nullptr)
                        longest = std::max(longest, SurfaceNURBSDistance(*here, *beside));
                }
            }
        }
        const double edge = record.GetNURBSEdgeLength();
        int32_t L = 1;
        // Written as a negation so that a NaN edge length takes this branch too.
        if (!(edge > 0.0)) {
            // An edge length of 0 or below asks for the finest mesh there is.
            L = kMaxRenderLevel;
        } else if (longest > edge) {
            do {
                // One level more for each halving needed to get down to the edge length: from 10
                // with an edge of 3, the steps 5 and 2.5 give level 3.
                longest /= 2.0;
                ++L;
            } while (edge < longest && L < kMaxRenderLevel);
        }
        levelU = levelV = L;
        return;
    }
    default:
        levelU = levelV = 4;
        return;
    }
}

QorSurface* QorSurfaceNURBS::BuildRenderSurfaceAt(const QorMatrix& matrix, int32_t flag) const {
    // Stands in when the surface has no record, so that the levels still come from a record's
    // default settings.
    const QorSurfaceInfo defaults(nullptr, kNURBS, "");
    const QorSurfaceInfo* found = GetSurfaceInfo();
    int32_t levelU = 1;
    int32_t levelV = 1;
    GetRenderLevels(found != nullptr ? *found : defaults, levelU, levelV);
    // Only an intermediate: it is freed on return, once the render mesh has been built from it.
    std::unique_ptr<QorSurfacePolygonal> mesh(BuildMesh(levelU, levelV));
    mesh->WeldVertices(kWeldDistance, false);
    mesh->AverageLinkedVertices();
    // The ids go over before BuildRenderMesh runs, as the polygonal mesh is the only thing it has
    // to take them from.
    mesh->SetSurfaceInfoId(GetSurfaceInfoId());
    mesh->SetOwnerObjectId(GetOwnerObjectId());
    // Displacement by the record's material waits for the shading machine, as for polygonal
    // surfaces.
    return mesh->BuildRenderMesh(matrix, flag);
}

// The levels depend on the record and control points, not on the matrix. An unchanged surface is
// therefore sampled alike at the shutter's start and end, which matters because QorSurfaceMesh
// takes motion keys only from copies with as many triangles.
QorSurface* QorSurfaceNURBS::BuildRenderSurfaceAtStart(const QorMatrix& matrix, int32_t flag) {
    return BuildRenderSurfaceAt(matrix, flag);
}

QorSurface* QorSurfaceNURBS::BuildRenderSurface(const QorMatrix& matrix, int32_t flag) {
    return BuildRenderSurfaceAt(matrix, flag);
}

QorSurface* QorSurfaceNURBS::BuildRenderSurfaceAtEnd(const QorMatrix& matrix, int32_t flag) {
    return BuildRenderSurfaceAt(matrix, flag);
}

// --- Tools and constructors ---

void QorSurfaceNURBS::Attach(const QorSurfaceNURBS& other, bool weld, double distance) {
    if (&other == this) {
        // Appending to the list while reading from it would invalidate the references and shift
        // its size, so a self-attach works from a copy.
        const std::unique_ptr<QorSurfaceNURBS> copy(Clone());
        Attach(*copy, weld, distance);
        return;
    }
    // Fixed before anything is appended, so the other surface's points weld only to points that
    // were here already, never to one another.
    const int32_t own = GetControlPointCount();
    std::vector<int32_t> map(other.points_.size());
    for (size_t k = 0; k < other.points_.size(); ++k) {
        int32_t nearest = -1;
        double nearestDistance = 0.0;
        if (weld) {
            for (int32_t i = 0; i < own; ++i) {
                const double d = SurfaceNURBSDistance(points_[static_cast<size_t>(i)], other.points_[k]);
                // The nearest point strictly within the distance wins, and the lower index on a
                // tie; a distance of 0 therefore welds nothing. A welded point keeps this
                // surface's position and weight.
                if (d < distance && (nearest < 0 || d < nearestDistance)) {
                    nearest = i;
                    nearestDistance = d;
                }
            }
        }
        if (nearest < 0) {
            nearest = GetControlPointCount();
            points_.push_back(other.points_[k]);
        }
        // With 4 own points and 3 incoming ones, of which the second welds to point 1, the map is
        // 4, 1, 5.
        map[k] = nearest;
    }

    const int32_t steps = GetDisplaySteps();
    for (int i = 0; i < other.GetPatchCount(); ++i) {
        const QorNURBSPatch* source = other.GetPatch(i);
        auto* patch = new QorNURBSPatch(this);
        patch->SetDegreeU(source->GetDegreeU());
        patch->SetDegreeV(source->GetDegreeV());
        patch->SetKnotTypeU(source->GetKnotTypeU());
        patch->SetKnotTypeV(source->GetKnotTypeV());
        patch->AllocateControlGrid(source->GetNU(), source->GetNV());
        for (int32_t u = 0; u < patch->GetNU(); ++u) {
            for (int32_t v = 0; v < patch->GetNV(); ++v) {
                // An index outside the other surface's list becomes -1, for which GetControlPoint
                // answers null, instead of pointing at an unrelated point here.
                const int32_t index = source->GetControlIndex(u, v);
                patch->SetControlIndex(
                    u, v,
                    index >= 0 && index < static_cast<int32_t>(map.size()) ? map[static_cast<size_t>(index)] : -1);
            }
        }
        // Follows the degrees, knot types and grid size set above, which the knots depend on.
        patch->BuildKnots();
        AddPatch(patch);
        patch->Tessellate(steps);
    }
    // The added points may lie outside the old volume, so it is refitted to all control points,
    // keeping its type.
    GetBoundingVolume()->SetFromBox(GetBoundingVolume()->GetType(), GetBoundingBox(MatrixIdentity()));
    SetGeometryChanged(true);
    SetSecondChanged(true);
}

bool QorSurfaceNURBS::InterpolateGrid(QorVector* grid, int32_t m, int32_t n, int32_t p, int32_t q, int32_t typeU,
                                      int32_t typeV) {
    if (grid == nullptr || m < 2 || n < 2 || p < 1 || q < 1 || p > QorNURBSPatch::kMaxDegree ||
        q > QorNURBSPatch::kMaxDegree || !SurfaceNURBSKnownKnotType(typeU) || !SurfaceNURBSKnownKnotType(typeV))
        return false;
    // A closed direction repeats its first points at the end: 5 rows of degree 3 become 8, where
    // rows 5, 6 and 7 are rows 0, 1 and 2 again.
    const int32_t mu = m + (typeU == QorNURBSPatch::kClosedKnots ? p : 0);
    const int32_t nv = n + (typeV == QorNURBSPatch::kClosedKnots ? q : 0);
    auto point = [&](int32_t i, int32_t j) -> const QorVector& {
        return grid[static_cast<size_t>(i % m) * static_cast<size_t>(n) + static_cast<size_t>(j % n)];
    };
    std::vector<double> parametersU, knotsU, parametersV, knotsV;
    // Parameters are averaged over the real lines only, n and m rather than nv and mu, as wrapped
    // lines would count twice. The second call swaps the indices so that its direction comes
    // first.
    if (!DirectionKnots(
            mu, p, typeU, n, [&](int32_t i, int32_t k) { return point(i, k); }, parametersU, knotsU) ||
        !DirectionKnots(
            nv, q, typeV, m, [&](int32_t j, int32_t k) { return point(k, j); }, parametersV, knotsV))
        return false;

    const QorCurveAlgorithms algorithms;
    // First pass along the rows' direction, column by column. Its results, not the original
    // points, are the input of the second pass, which solves each row in place.
    std::vector<QorVector> temporary(static_cast<size_t>(mu) * static_cast<size_t>(nv));
    std::vector<QorVector> line(static_cast<size_t>(mu));
    for (int32_t j = 0; j < nv; ++j) {
        for (int32_t i = 0; i < mu; ++i)
            line[static_cast<size_t>(i)] = point(i, j);
        if (!algorithms.InterpolatePoints(line.data(), mu, p, parametersU.data(), knotsU.data()))
            return false;
        for (int32_t i = 0; i < mu; ++i)
            temporary[static_cast<size_t>(i) * static_cast<size_t>(nv) + static_cast<size_t>(j)] =
                line[static_cast<size_t>(i)];
    }
    // Collected apart from the grid, so that a failure in any row leaves the caller's points
    // untouched.
    std::vector<QorVector> result(grid, grid + static_cast<size_t>(m) * static_cast<size_t>(n));
    for (int32_t i = 0; i < mu; ++i) {
        QorVector* row = &temporary[static_cast<size_t>(i) * static_cast<size_t>(nv)];
        if (!algorithms.InterpolatePoints(row, nv, q, parametersV.data(), knotsV.data()))
            return false;
        // Rows and columns past the grid exist only in closed directions; of them only those that
        // wrap onto row or column 0 are kept.
        for (int32_t j = 0; j < nv; ++j) {
            // With m = 5 and mu = 8, rows 0 to 4 are stored, row 5 then overwrites row 0, and rows
            // 6 and 7 are dropped.
            if ((i < m || i % m == 0) && (j < n || j % n == 0))
                result[static_cast<size_t>(i % m) * static_cast<size_t>(n) + static_cast<size_t>(j % n)] = row[j];
        }
    }
    std::copy(result.begin(), result.end(), grid);
    return true;
}

int32_t QorSurfaceNURBS::GetDisplaySteps() const {
    // Loaded once into a local, so that the pointer tested is the one called even if the provider
    // is replaced in between.
    const QorNURBSStepsProvider provider = stepsProvider.load();
    const QorSurfaceInfoList* list = GetSurfaceInfoList();
    const QorWorldNode* node = list != nullptr ? list->GetOwner() : nullptr;
    if (provider == nullptr || node == nullptr)
        return kDefaultDisplaySteps;
    return provider(node);
}

// Null brings back the default step count. Patches already tessellated are not redone; the new
// provider counts from the next GetDisplaySteps call.
void QorSurfaceNURBS::SetDisplayStepsProvider(QorNURBSStepsProvider provider) {
    stepsProvider.store(provider);
}
