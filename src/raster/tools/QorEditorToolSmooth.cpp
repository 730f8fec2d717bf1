/*
 * Smooths a surface by blending each point with its neighbours, which are looked up in a flat
 * table: counts_ and offsets_ give each point's slice of list_. The begin methods have to run
 * first, since they take the copy and build the table from it or its control grids. The apply
 * methods then read positions from the copy and write to the output, so a point already moved in
 * this step doesn't influence the next one. A point without an entry in the table is left alone.
 */
#include "raster/tools/QorEditorToolSmooth.h"

#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Gives the weight of one neighbour, so n * Beta(n) is the share the point gives up. For n = 6
// inner is 0.5 and the result (0.625 - 0.25) / 6 = 0.0625, in total 0.375. The largest total is
// 0.5625, at n = 3.
double QorEditorToolSmooth::Beta(int32_t n) {
    if (n <= 0)
        return 0.0;
    if (n == 1)
        return 0.25;
    if (n == 2)
        return 0.125;
    const double inner = 0.375 + 0.25 * std::cos(2.0 * std::numbers::pi / n);
    return (1.0 / n) * (0.625 - inner * inner);
}

double QorEditorToolSmooth::StepWeight(int32_t n, double amount) const {
    // The full weight is reached at amount * rate = 2. A negative product gives 0, so dragging the
    // other way doesn't sharpen the surface.
    return Beta(n) * std::clamp(amount * rate * 0.5, 0.0, 1.0);
}

// Stores each edge at both ends, and an edge given twice is stored twice, so the readers filter
// duplicates. Indices aren't checked here; the callers drop bad ones. Edges (0,1) and (1,2) with
// count 3 give counts 1, 2, 1, offsets 0, 1, 3 and the list 1, 0, 2, 1.
void QorEditorToolSmooth::Fill(int32_t count, const std::vector<std::pair<int32_t, int32_t>>& edges) {
    counts_.assign(static_cast<size_t>(std::max(count, 0)), 0);
    offsets_.assign(counts_.size(), 0);
    for (const auto& [a, b] : edges) {
        ++counts_[static_cast<size_t>(a)];
        ++counts_[static_cast<size_t>(b)];
    }
    int32_t total = 0;
    for (size_t v = 0; v < counts_.size(); ++v) {
        offsets_[v] = total;
        total += counts_[v];
    }
    list_.assign(static_cast<size_t>(total), 0);
    // The counts restart at zero as write cursors for the second pass and end at their full values
    // again.
    std::fill(counts_.begin(), counts_.end(), 0);
    for (const auto& [a, b] : edges) {
        list_[static_cast<size_t>(offsets_[static_cast<size_t>(a)] + counts_[static_cast<size_t>(a)]++)] = b;
        list_[static_cast<size_t>(offsets_[static_cast<size_t>(b)] + counts_[static_cast<size_t>(b)]++)] = a;
    }
}

void QorEditorToolSmooth::BeginPolygonal(const QorMatrix& frame, const QorSurfacePolygonal& surface) {
    QorEditorTool::BeginPolygonal(frame, surface);
    BuildAdjacency(surface);
}

void QorEditorToolSmooth::BuildAdjacency(const QorSurfacePolygonal& surface) {
    const int32_t count = surface.GetVertexCount();
    // The switch is read only here, so a change takes effect when the table is next built.
    const std::vector<QorPolyEdge>& source = useFaceEdges ? surface.GetFaceEdges() : surface.GetTriangleEdges();
    std::vector<std::pair<int32_t, int32_t>> edges;
    edges.reserve(source.size());
    for (const QorPolyEdge& e : source)
        if (e.vertices[0] >= 0 && e.vertices[0] < count && e.vertices[1] >= 0 && e.vertices[1] < count)
            edges.emplace_back(e.vertices[0], e.vertices[1]);
    Fill(count, edges);
}

void QorEditorToolSmooth::BeginNURBS(const QorMatrix& frame, const QorSurfaceNURBS& surface) {
    QorEditorTool::BeginNURBS(frame, surface);
    BuildAdjacency(surface);
}

void QorEditorToolSmooth::BuildAdjacency(const QorSurfaceNURBS& surface) {
    const int32_t count = surface.GetControlPointCount();
    std::vector<std::pair<int32_t, int32_t>> edges;
    // Drops pairs with an end outside the control points, because Fill uses both as array indices.
    const auto add = [&](int32_t a, int32_t b) {
        if (a >= 0 && a < count && b >= 0 && b < count)
            edges.emplace_back(a, b);
    };
    for (int k = 0; k < surface.GetPatchCount(); ++k) {
        const QorNURBSPatch* patch = surface.GetPatch(k);
        if (patch == nullptr)
            continue;
        const int32_t nu = patch->GetNU(), nv = patch->GetNV();
        const bool closedU = patch->GetKnotTypeU() == QorNURBSPatch::kClosedKnots;
        const bool closedV = patch->GetKnotTypeV() == QorNURBSPatch::kClosedKnots;
        for (int32_t i = 0; i < nu; ++i)
            for (int32_t j = 0; j < nv; ++j) {
                // A closed direction also asks for the successor of its last index, which gives
                // the wrap edge; an open one stops one short.
                if (closedV || j < nv - 1)
                    add(patch->GetControlIndex(i, j), patch->GetControlIndex(i, j + 1));
                if (closedU || i < nu - 1)
                    add(patch->GetControlIndex(i, j), patch->GetControlIndex(i + 1, j));
            }
    }
    Fill(count, edges);
}

void QorEditorToolSmooth::ApplyToVertex(QorEditorView*, QorSurfacePolygonal* output, int32_t index, double amount,
                                        int32_t) {
    // Returning here leaves the output vertex as it is; it isn't reset to the copy.
    if (output == nullptr || polygonalCopy_ == nullptr || std::abs(amount) < kMinAmount)
        return;
    const int32_t count = polygonalCopy_->GetVertexCount();
    // The index is used on the copy, the output and the table, so it has to fit all three.
    if (index < 0 || index >= count || index >= output->GetVertexCount() ||
        index >= static_cast<int32_t>(counts_.size()))
        return;
    const std::vector<QorPolyVertex>& copy = polygonalCopy_->GetVertices();
    std::vector<int32_t> collected;
    const int32_t ring = output->GetLinkedVertexCount(index);
    // Gathers the neighbours of all vertices linked to this one, so that linked vertices are
    // smoothed from the same surroundings. The limit also bounds the cost of comparing each
    // candidate with those already collected.
    for (int32_t k = 0; k < ring && static_cast<int32_t>(collected.size()) < kMaxNeighbours; ++k) {
        const int32_t r = output->GetLinkedVertex(index, k);
        if (r < 0 || r >= static_cast<int32_t>(counts_.size()))
            continue;
        for (int32_t e = 0; e < counts_[static_cast<size_t>(r)]; ++e) {
            if (static_cast<int32_t>(collected.size()) >= kMaxNeighbours)
                break;
            const int32_t u = list_[static_cast<size_t>(offsets_[static_cast<size_t>(r)] + e)];
            // A neighbour linked to a collected one counts as the same point; otherwise it would
            // pull twice and raise n.
            const bool known = std::any_of(collected.begin(), collected.end(),
                                           [&](int32_t c) { return c == u || output->AreVerticesLinked(c, u); });
            if (!known)
                collected.push_back(u);
        }
    }
    const int32_t n = static_cast<int32_t>(collected.size());
    const double w = StepWeight(n, amount);
    const QorVector& p = copy[static_cast<size_t>(index)].position;
    const QorVector& normal = copy[static_cast<size_t>(index)].normal;
    QorVector sumP, sumN;
    for (const int32_t u : collected) {
        const QorPolyVertex& v = copy[static_cast<size_t>(u)];
        sumP = QorVector(sumP.x + v.position.x, sumP.y + v.position.y, sumP.z + v.position.z, 0.0);
        sumN = QorVector(sumN.x + v.normal.x, sumN.y + v.normal.y, sumN.z + v.normal.z, 0.0);
    }
    // The weights add up to 1: six neighbours at the full step give w = 0.0625 and keep = 0.625.
    // Without neighbours w is 0 and the position stays.
    const double keep = 1.0 - n * w;
    const QorVector p2(keep * p.x + w * sumP.x, keep * p.y + w * sumP.y, keep * p.z + w * sumP.z, 1.0);
    const QorVector n2(keep * normal.x + w * sumN.x, keep * normal.y + w * sumN.y, keep * normal.z + w * sumN.z, 0.0);
    QorPolyVertex& target = output->GetVertices()[static_cast<size_t>(index)];
    // Blends by the tool's weight: 0 gives the copy's position, 1 the smoothed one.
    target.position = QorVector(weight * p2.x + (1.0 - weight) * p.x, weight * p2.y + (1.0 - weight) * p.y,
                                weight * p2.z + (1.0 - weight) * p.z, 1.0);
    const QorVector mixed(weight * n2.x + (1.0 - weight) * normal.x, weight * n2.y + (1.0 - weight) * normal.y,
                          weight * n2.z + (1.0 - weight) * normal.z, 0.0);
    const double length = std::sqrt(mixed.x * mixed.x + mixed.y * mixed.y + mixed.z * mixed.z);
    // Opposed normals can cancel to length zero; the copy's normal then stays, which avoids a
    // division by zero.
    target.normal = length > 0.0 && std::isfinite(length)
                        ? QorVector(mixed.x / length, mixed.y / length, mixed.z / length, 0.0)
                        : QorVector(normal.x, normal.y, normal.z, 0.0);
}

// Works like ApplyToVertex, but control points have no links or normals here, so the neighbours
// come from the point's own slice of the table.
void QorEditorToolSmooth::ApplyToControlPoint(QorEditorView*, QorSurfaceNURBS* output, int32_t index, double amount,
                                              int32_t) {
    if (output == nullptr || nurbsCopy_ == nullptr || std::abs(amount) < kMinAmount)
        return;
    if (index < 0 || index >= nurbsCopy_->GetControlPointCount() || index >= output->GetControlPointCount() ||
        index >= static_cast<int32_t>(counts_.size()))
        return;
    std::vector<int32_t> collected;
    for (int32_t e = 0; e < counts_[static_cast<size_t>(index)]; ++e) {
        if (static_cast<int32_t>(collected.size()) >= kMaxNeighbours)
            break;
        const int32_t u = list_[static_cast<size_t>(offsets_[static_cast<size_t>(index)] + e)];
        // The same pair can arrive twice, for instance from a closed direction with two points,
        // and must count once.
        if (std::find(collected.begin(), collected.end(), u) == collected.end())
            collected.push_back(u);
    }
    const int32_t n = static_cast<int32_t>(collected.size());
    const double w = StepWeight(n, amount);
    const QorVector p = nurbsCopy_->GetControlPoint(index)->GetPosition();
    QorVector sum;
    for (const int32_t u : collected) {
        const QorVector q = nurbsCopy_->GetControlPoint(u)->GetPosition();
        sum = QorVector(sum.x + q.x, sum.y + q.y, sum.z + q.z, 0.0);
    }
    const double keep = 1.0 - n * w;
    QorControlPoint& target = *output->GetControlPoint(index);
    target.x = weight * (keep * p.x + w * sum.x) + (1.0 - weight) * p.x;
    target.y = weight * (keep * p.y + w * sum.y) + (1.0 - weight) * p.y;
    target.z = weight * (keep * p.z + w * sum.z) + (1.0 - weight) * p.z;
    // The blend above is of plain positions, so w is written as 1 whatever the point held before.
    target.w = 1.0;
}
