#pragma once

#include "constructors/QorConstructorSweep.h"
#include "core/QorVector.h"
#include "geometry/QorTriangulation.h"

#include <cstdint>
#include <vector>

// The solid of one character of the text constructor: its flat contours triangulated into a front
// face at z = -half and a back face at z = +half, and its outline swept along +z into side walls
// whose edges follow the cap profile.
namespace QorTextSolid {

enum CapShape : int32_t { kStraight = 0, kConvex = 1, kConcave = 2 };

struct Settings {
    bool front = true;
    bool back = true;
    bool sides = true;
    int32_t extrudeSegments = 0;
    int32_t capSegments = 2;
    double width = 0.03;
    double depth = 0.05;
    double extrudeDepth = 0.05;
    int32_t capShape = kConvex;
    double mapScaleSurface = 4.0;
    double mapScaleSides = 4.0;
    bool mapCharacters = false;
};

// The rows of one wall column: extrude segments + 2 x cap segments + 4, negative counts taken as 0.
int64_t RowsPerColumn(const Settings& settings);

// The edge profile from A (leaving along B) to C (arriving along D) at t in [0, 1], by cap shape:
// straight, convex (rounded), concave (cove); the origin for an unknown shape.
QorVector Profile(int32_t capShape, const QorVector& a, const QorVector& b, const QorVector& c, const QorVector& d,
                  double t);

// The boundary segments chained into closed loops of points (each segment's start): a segment
// continues a loop while its start lies within 1e-14 of the previous segment's end.
std::vector<std::vector<QorVector>> ChainLoops(const std::vector<QorOutlineSegment>& segments);

// Adds the character at the pen to the mesh. Contours are polylines in em units (z = 0); those of
// fewer than 3 points take no part. False, adding nothing, when the contours give no triangle or
// the character would take the mesh past vertexLimit vertices.
bool AddCharacter(QorConstructorSweep::MeshBuilder& mesh, const std::vector<std::vector<QorVector>>& contours,
                  const QorVector& pen, const Settings& settings, int64_t vertexLimit);

} // namespace QorTextSolid
