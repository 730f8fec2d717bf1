#include "raster/QorNodeDisplay.h"

#include "core/QorBoundingBox.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorViewPrimitives.h"
#include "scene/QorWorldNode.h"

namespace QorNodeDisplay {

namespace {

constexpr double kBoxLineWidth = 1.4;
// Selection boxes stand a little off the element they surround.
constexpr double kSelectionScale = 1.05;

void DrawPairs(QorViewPrimitives& out, const std::vector<QorVector>& pairs, double width, const QorColor& color) {
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        out.DrawLineWorld(pairs[i], pairs[i + 1], width, false, color);
}

} // namespace

std::vector<QorVector> BoxEdges(const QorVector& minimum, const QorVector& maximum, double scale,
                                const QorMatrix& matrix) {
    const double c[3] = {(minimum.x + maximum.x) / 2, (minimum.y + maximum.y) / 2, (minimum.z + maximum.z) / 2};
    const double h[3] = {(maximum.x - minimum.x) / 2 * scale, (maximum.y - minimum.y) / 2 * scale,
                         (maximum.z - minimum.z) / 2 * scale};
    std::array<QorVector, 8> corners;
    for (int i = 0; i < 8; ++i)
        corners[size_t(i)] =
            QorMatrix::Transform(matrix, QorVector(c[0] + (i & 1 ? h[0] : -h[0]), c[1] + (i & 2 ? h[1] : -h[1]),
                                                   c[2] + (i & 4 ? h[2] : -h[2]), 1.0));
    static constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    std::vector<QorVector> pairs;
    pairs.reserve(24);
    for (const auto& e : kEdges) {
        pairs.push_back(corners[size_t(e[0])]);
        pairs.push_back(corners[size_t(e[1])]);
    }
    return pairs;
}

void DrawGroupBox(QorViewPrimitives& out, const QorWorldNode& node, const QorColor& color) {
    const QorBoundingBox box = node.GetTreeBoundingBox(node.GetInverseWorldMatrix());
    if (!box.IsValid())
        return;
    const std::vector<QorVector> pairs =
        BoxEdges(box.GetMinimum(), box.GetMaximum(), kSelectionScale, node.GetWorldMatrix());
    if (out.IsCommandPath()) {
        // The corners are in the world already: never inherit the previous node's transform.
        out.AppendTransform(MatrixIdentity());
        out.AppendLineList(pairs, color, false, true);
        return;
    }
    DrawPairs(out, pairs, kBoxLineWidth, color);
}

void DrawObjectNode(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node,
                    const QorResource& object, int32_t highlight) {}

void DrawCurvesNode(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node,
                    const QorResource& curves, int32_t highlight) {}

} // namespace QorNodeDisplay
