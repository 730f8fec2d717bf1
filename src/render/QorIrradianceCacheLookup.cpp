// The irradiance cache lookup: Ward's weighted interpolation of the cached final gathers with
// their gradients, and a new gather where the cache does not cover the point.

#include "render/QorPhotonMaps.h"
#include "core/QorMath.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"

#include <cmath>
#include <memory>

namespace {

// The most samples one search asks for, which bounds the work per point where the cache is dense.
constexpr int32_t kMaxGathered = 512;
// A blend whose largest weight is below this is refused, so the division by the weight sum never
// meets zero.
constexpr double kSmallestWeight = 1e-7;

const QorColor kCacheBlack(0.0f, 0.0f, 0.0f, 1.0f);
const QorColor kMarker(1.0f, 1.0f, 0.0f, 1.0f);

// Reuses the caller's query and resets its count, so anything still needed from an earlier search
// must be read first.
void Search(const QorSampleOctree& cache, const QorVector& p, int32_t maximum, double radius, QorSampleQuery& query) {
    query.position[0] = p.x;
    query.position[1] = p.y;
    query.position[2] = p.z;
    query.position[3] = 0.0;
    query.found = 0;
    query.maximum = maximum;
    query.radius = radius;
    cache.Gather(query);
}

} // namespace

// Blends the cached samples around p into result, or returns false and leaves result untouched
// when they do not cover the point. The query is working storage for the search and is
// overwritten.
bool QorGlobalMap::InterpolateCache(const QorVector& p, const QorVector& n, bool secondPass, QorSampleQuery& query,
                                    QorColor& result) const {
    if (cache_ == nullptr)
        return false;
    Search(*cache_, p, kMaxGathered, maxradius, query);
    const double cosMax = std::cos(maxangle * QorMath::kPi / 180.0);
    // With maxradius 8 a sample may lie at most 0.5 off the plane through p, which keeps out
    // samples of a parallel surface in front or behind.
    const double planeLimit = maxradius / 16.0;
    double largest = 0.0;
    double weights = 0.0;
    double sum[3] = {0.0, 0.0, 0.0};
    int32_t counted = 0;
    for (int32_t i = 0; i < query.found; ++i) {
        const QorIrradianceSample& s = *query.results[static_cast<size_t>(i)];
        const double ns[3] = {s.normal[0], s.normal[1], s.normal[2]};
        const double facing = n.x * ns[0] + n.y * ns[1] + n.z * ns[2];
        const double offset[3] = {p.x - s.position[0], p.y - s.position[1], p.z - s.position[2]};
        if (facing < cosMax || std::fabs(n.x * offset[0] + n.y * offset[1] + n.z * offset[2]) > planeLimit)
            continue;
        const double d =
            std::max(std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]), 1e-14);
        // With equal normals and d at half the harmonic distance, w is 1 / (0.5 + 0.01), about
        // 1.96. The extra 0.0001 caps w at about 100 on the sample itself and keeps the root real
        // when rounding lifts facing slightly above 1.
        const double w = 1.0 / (d / s.harmonicDistance + std::sqrt(1.0001 - facing));
        // The negated comparison also drops a weight that is not a number.
        if (!(w >= allowedweight))
            continue;
        ++counted;
        largest = std::max(largest, w);
        weights += w;
        double delta[3] = {0.0, 0.0, 0.0};
        if (gradients != 0) {
            // n_s x N: how far the normal turned from the sample's.
            const double turn[3] = {ns[1] * n.z - ns[2] * n.y, ns[2] * n.x - ns[0] * n.z, ns[0] * n.y - ns[1] * n.x};
            for (int axis = 0; axis < 3; ++axis) {
                for (int c = 0; c < 3; ++c)
                    delta[c] += offset[axis] * s.translational[axis][c] + turn[axis] * s.rotational[axis][c];
            }
        }
        for (int c = 0; c < 3; ++c)
            sum[c] += w * (s.value[c] + delta[c] / QorMath::kPi);
    }
    // Normally three samples must count and one of them must reach requiredweight; with the gather
    // lock or in the second pass a single one is enough. If none was accepted, largest is still 0
    // and this returns before the division.
    if (!(largest >= kSmallestWeight) ||
        !((largest >= requiredweight && counted >= 3) || gatherLock != 0 || secondPass))
        return false;
    result = QorColor(static_cast<float>(sum[0] / weights), static_cast<float>(sum[1] / weights),
                      static_cast<float>(sum[2] / weights), 1.0f);
    return true;
}

// Takes a sample's value without testing its normal, plane or weight, so it can answer where
// InterpolateCache refuses.
bool QorGlobalMap::NearestCachedValue(const QorVector& p, QorSampleQuery& query, QorColor& result) const {
    if (cache_ == nullptr)
        return false;
    Search(*cache_, p, 1, maxradius, query);
    if (query.found < 1)
        return false;
    const QorIrradianceSample& s = *query.results[0];
    result = QorColor(s.value[0], s.value[1], s.value[2], 1.0f);
    return true;
}

QorColor QorRay::IrradianceCacheLookup(QorGlobalMap& map, const QorVector& point, const QorVector& normal,
                                       QorRenderContext& renderContext, double) {
    if (map.GetCache() == nullptr)
        return kCacheBlack;
    QorGatherState& state = renderContext.GetGatherState();
    QorColor result = kCacheBlack;
    if (map.InterpolateCache(point, normal, renderContext.IsSecondPass(), state.samples, result))
        return result;

    auto sample = std::make_unique<QorIrradianceSample>();
    bool tooClose = false;
    const QorColor computed =
        map.FinalGather(point, normal, renderContext, *this, map.gradients != 0, *sample, tooClose);
    // The new sample is discarded here, whatever the mode. The point takes the cached colour found
    // within maxradius, or the gathered one if there is none.
    if (tooClose) {
        QorColor nearest;
        return map.NearestCachedValue(point, state.samples, nearest) ? nearest : computed;
    }
    sample->position[0] = point.x;
    sample->position[1] = point.y;
    sample->position[2] = point.z;
    sample->position[3] = 1.0;
    sample->normal[0] = normal.x;
    sample->normal[1] = normal.y;
    sample->normal[2] = normal.z;
    // kGrow gives up ownership to the map at once. kCollect stores a copy and kReadOnly stores
    // nothing, so in both the unique_ptr frees the original.
    switch (state.mode) {
    case QorGatherState::kGrow:
        map.InsertSample(sample.release());
        break;
    case QorGatherState::kCollect:
        // The job thread inserts it when the round ends.
        state.pending.push_back(*sample);
        break;
    case QorGatherState::kReadOnly:
        break;
    }
    // Interpolated points have returned above, so the marker shows just where a new gather was
    // needed and kept.
    return map.viewcache != 0 && map.output == 2 ? kMarker : computed;
}
