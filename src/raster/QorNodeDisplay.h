#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <array>
#include <cstdint>
#include <vector>

class QorResource;
class QorViewPrimitives;
class QorWorldNode;
struct QorOverlayScene;

// How the overlay pass shows scene nodes: objects, curves and the boxes of selected groups, as draw
// commands or as software wireframes.
namespace QorNodeDisplay {

// The highlight of a surface selected on the side bar's surfaces page.
constexpr int32_t kSurfacePageSelected = 4;

// The matrix an object's displayed results are drawn through: its world matrix when its stack keeps them
// in the node's own frame, else the identity.
QorMatrix ObjectMatrix(const QorWorldNode& node);

// The 12 edges of the box centre ± scale × half extents, as pairs of corners transformed by the matrix.
std::vector<QorVector> BoxEdges(const QorVector& minimum, const QorVector& maximum, double scale,
                                const QorMatrix& matrix);

// The box around a group's whole subtree, in the group's own frame (so a turned group shows a turned box).
void DrawGroupBox(QorViewPrimitives& out, const QorWorldNode& node, const QorColor& color);
void DrawObjectNode(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node,
                    const QorResource& object, int32_t highlight);
void DrawCurvesNode(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node,
                    const QorResource& curves, int32_t highlight);

} // namespace QorNodeDisplay
