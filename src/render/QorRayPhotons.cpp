// The shading kernel's lookups into the global and caustics photon maps.

#include "render/QorPhotonMaps.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"

#include <cmath>

namespace {

// Estimates the light that photon maps give at a surface point. The global lookup first averages
// irradiance stored with nearby photons and falls back to a full estimate, while the caustics
// lookup goes straight to the full estimate. Both work in the one query record of the ray's
// context, so a lookup overwrites what the last one found.
constexpr int32_t kRayPrecomputedPhotons = 16;
// With unit normals, this drops photons whose normal is turned more than about 30 degrees from the
// surface's.
constexpr double kRayNormalTest = 0.866;

} // namespace

QorColor QorRay::GlobalPhotonIrradiance(const QorPhotonMap& map, const QorVector& point, const QorVector& normal) {
    const QorColor black(0.0f, 0.0f, 0.0f, 1.0f);
    if (context == nullptr)
        return black;
    QorPhotonQuery& query = context->GetPhotonQuery();
    const double p[3] = {point.x, point.y, point.z};
    const double n[3] = {normal.x, normal.y, normal.z};
    if (map.irradianceenable != 0) {
        const double r = map.searchradius;
        query.Prepare(p[0], p[1], p[2], kRayPrecomputedPhotons, r);
        query.precomputedOnly = 1;
        map.GetPhotons().Locate(query);
        // The record is shared and the full estimate below may use it next, so the restriction
        // must not outlive this search.
        query.precomputedOnly = 0;
        float sum[3] = {0.0f, 0.0f, 0.0f};
        int32_t counted = 0;
        for (int32_t i = 0; i < query.found; ++i) {
            const QorPhoton& photon = *query.results[static_cast<size_t>(i)];
            const double* pn = QorPhotonDirection::Decode(photon.normal[0], photon.normal[1]);
            if (pn[0] * n[0] + pn[1] * n[1] + pn[2] * n[2] < kRayNormalTest)
                continue;
            const double plane = (photon.position[0] - p[0]) * n[0] + (photon.position[1] - p[1]) * n[1] +
                                 (photon.position[2] - p[2]) * n[2];
            // Photons too far off the tangent plane, on either side, are dropped: with a radius of
            // 8, those beyond 0.5.
            if (std::abs(plane) > r / 16.0)
                continue;
            for (int c = 0; c < 3; ++c)
                sum[c] += photon.precomputed[c];
            ++counted;
        }
        // If no photon passed both tests, the full estimate answers instead of a division by zero.
        if (counted > 0) {
            const auto k = static_cast<float>(counted);
            return QorColor(sum[0] / k, sum[1] / k, sum[2] / k, 1.0f);
        }
    }
    bool valid = false;
    return map.RadianceEstimate(p, n, query, valid);
}

QorColor QorRay::CausticsRadiance(const QorPhotonMap& map, const QorVector& point, const QorVector& normal) {
    if (context == nullptr || map.GetPhotons().GetCount() < 1)
        return QorColor(0.0f, 0.0f, 0.0f, 1.0f);
    const double p[3] = {point.x, point.y, point.z};
    const double n[3] = {normal.x, normal.y, normal.z};
    bool valid = false;
    return map.RadianceEstimate(p, n, context->GetPhotonQuery(), valid);
}
