/*
 * Plots the photons of a map into a pixel buffer and works out a viewing distance from the render
 * camera. The drawing goes over the photons twice, since the total power must be known before the
 * first colour can be scaled.
 */
#include "raster/QorPhotonMapDrawing.h"

#include "core/QorColor.h"
#include "core/QorVector.h"
#include "raster/QorRaster.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderSettings.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <cmath>

namespace QorPhotonMapDrawing {

double CameraDistance(const QorWorld* world, const QorRenderSettings* settings) {
    const QorWorldNode* camera =
        world != nullptr && settings != nullptr ? world->FindNode(settings->GetCamera(), false) : nullptr;
    // A missing world, settings or camera all end as a null target, so one test below covers them.
    const QorWorldNode* target = camera != nullptr ? camera->GetChild(0) : nullptr;
    if (target == nullptr)
        return kDefaultDistance;
    const QorVector d = QorVector::Subtract(target->GetWorldPosition(), camera->GetWorldPosition());
    const double b = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The finite test catches infinity and NaN, which the comparison lets through.
    return b < 1e-7 || !std::isfinite(b) ? kDefaultDistance : b;
}

void DrawPhotonMap(const QorPhotonMap* map, uint32_t* buffer, int32_t width, int32_t height, double distance,
                   double xScale, double yScale) {
    if (map == nullptr || buffer == nullptr)
        return;
    const QorPhotonArray& photons = map->GetPhotons();
    const int32_t n = photons.GetCount();
    if (n < 1)
        return;
    double power = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const QorPhoton& photon = photons.GetPhoton(i);
        power += static_cast<double>(photon.power[0]) + photon.power[1] + photon.power[2];
    }
    // Two photons of power (1, 1, 1) sum to 6, so k is 2 / 1.98, about 1.01 per channel before
    // clamping. A total near zero skips the division.
    const double k = power >= 1e-14 ? n / (power * 0.33) : power;
    const double b = distance;
    for (int32_t i = 0; i < n; ++i) {
        const QorPhoton& photon = photons.GetPhoton(i);
        // With distance 5 and scale 1, a photon at x = 1, z = 5 lands at 1 × 5 / 10 = 0.5; at z =
        // 0 it would stay at 1.
        const double d = photon.position[2] + b;
        const double sx = photon.position[0] * b * xScale / d;
        const double sy = photon.position[1] * b * yScale / d;
        QorColor colour(static_cast<float>(k * photon.power[0]), static_cast<float>(k * photon.power[1]),
                        static_cast<float>(k * photon.power[2]), 1.0f);
        colour.Clamp();
        RasterPointCoverage(buffer, width, height, sx, sy, 1.0, colour.r, colour.g, colour.b);
    }
}

} // namespace QorPhotonMapDrawing
