#pragma once

#include <cstdint>

class QorPhotonMap;
class QorRenderSettings;
class QorWorld;

// The pictures of the photon map view: every stored photon as a point of its scaled power, seen in
// perspective from a distance in front of the origin. Reads the maps, changes nothing.
namespace QorPhotonMapDrawing {

// With no render camera, no target or the two at one point.
constexpr double kDefaultDistance = 5.0;

// The distance between the render camera and its target (its first child).
double CameraDistance(const QorWorld* world, const QorRenderSettings* settings);
// Draws the map's photons into a width × height buffer (rows top first) as points of size 1: a
// photon at (x, y, z) lands at (x, y) × distance × scale / (z + distance) in -1..1 coordinates;
// its power is scaled so that the average photon is about 1. A map without photons draws nothing.
void DrawPhotonMap(const QorPhotonMap* map, uint32_t* buffer, int32_t width, int32_t height, double distance,
                   double xScale, double yScale);

} // namespace QorPhotonMapDrawing
