#pragma once

#include <cstdint>

class QorColorScheme;
class QorStructGrid;
class QorViewMath;
class QorViewPrimitives;
class QorViewState;

// The grids and the axis tripod a 3D view draws before any scene node.
namespace QorViewGrid {

// Colour scheme elements of the grid lines.
constexpr int kAxisLines = 55;
constexpr int kPrimaryLines = 56;
constexpr int kSubdivisionLines = 57;
// The perspective grid's largest number of points along a side.
constexpr int32_t kMaxPerspectiveCount = 128;

// Front, top and side views, in normalised coordinates.
void DrawOrthoGrid(QorViewPrimitives& out, const QorViewMath& math, const QorViewState& state,
                   const QorStructGrid& grid, const QorColorScheme& scheme);
// Ortho ball, camera, spotlight and orbit views, on the ground plane (the z = 0 plane for the ortho
// ball). A grid of more than kMaxPerspectiveCount points a side draws nothing; tooLargeShown keeps the
// status text "The grid is too large!" to one post per change of that condition.
void DrawPerspectiveGrid(QorViewPrimitives& out, const QorViewMath& math, const QorViewState& state,
                         const QorStructGrid& grid, const QorColorScheme& scheme, bool& tooLargeShown);
// The corner tripod and the world axes at the origin.
void DrawAxisTripod(QorViewPrimitives& out, const QorViewMath& math, const QorViewState& state);

} // namespace QorViewGrid
