/*
 * Estimates the light at a point from the nearest stored photons, and can keep such estimates on a
 * share of the photons themselves. Each estimate prepares the query, lets the store fill it, sums
 * the photon powers and divides by the area or volume they occupy. The surface version also
 * rejects photons and leaves its marks in the query, where ConvexHullArea reads them. Precompute
 * runs either estimate at chosen photons, reusing one query.
 */
#include "render/QorPhotonMaps.h"
#include "core/QorMath.h"
#include "render/QorRenderSeed.h"
#include "render/QorRenderSink.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kEstimateNormalTest = 0.866;
constexpr double kSmallest = 1e-7;
// Keeps the cone filter neutral: the weight 1 - d / (1.1 r) averages 1 - 2 / (3 * 1.1), about
// 0.394, over a disc of radius r, and dividing by it brings the average back to 1.
constexpr double kConeDivisor = 1.0 - 2.0 / (3.0 * 1.1);
constexpr int32_t kHullPoints = 2040;
// Seeds of the precompute's choice of photons: one stream per map kind, drawn by photon index.
constexpr uint32_t kPrecomputePurpose = 0x50480000;

double Dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

struct Point {
    double x, y;
};

// Positive when b lies to the left of the line from o through a, negative to the right, 0 when the
// three are in line.
double Cross2D(const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double Distance2D(const Point& a, const Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Rounding can push the product below zero for a flat triangle; the test then gives 0 instead of
// NaN.
double Heron(const Point& a, const Point& b, const Point& c) {
    const double la = Distance2D(b, c), lb = Distance2D(a, c), lc = Distance2D(a, b);
    const double s = (la + lb + lc) / 2.0;
    const double q = s * (s - la) * (s - lb) * (s - lc);
    return q > 0.0 ? std::sqrt(q) : 0.0;
}

// Appends p to a chain that must keep turning left, dropping the points that no longer do.
void Push(std::vector<Point>& chain, size_t start, const Point& p) {
    // The point at start and those before it are never popped, so the second chain of a hull
    // cannot eat into the first. Points in line with their neighbours go too.
    while (chain.size() >= start + 2 && Cross2D(chain[chain.size() - 2], chain.back(), p) <= 0.0)
        chain.pop_back();
    chain.push_back(p);
}

} // namespace

// Scripts and scene files set searchcount without a range check, so it is limited here, where it
// is used: 0 becomes 1 and 10000 becomes 4096.
int32_t QorPhotonMap::ClampedSearchCount() const {
    return std::clamp(searchcount, int32_t{1}, QorPhotonArray::kMaxResults);
}

// Sets valid on success only and leaves it alone when it returns black, so the caller must clear
// it first. Fixed mode divides by the disc of the search radius, the other modes by the area the
// accepted photons cover.
QorColor QorPhotonMap::RadianceEstimate(const double* point, const double* normal, QorPhotonQuery& query,
                                        bool& valid) const {
    const QorColor black(0.0f, 0.0f, 0.0f, 1.0f);
    const int32_t count = ClampedSearchCount();
    double r = searchradius;
    query.precomputedOnly = 0;
    query.Prepare(point[0], point[1], point[2], count, r);
    photons_.Locate(query);
    if (fixed != 0) {
        // A full list may have left out photons within the radius, and the fixed disc would then
        // come out too dark. The radius is halved until the list no longer fills, 0.25 to 0.125 to
        // 0.0625; the test on r ends the loop when too many photons share one spot.
        while (query.found == count && r > 0.0) {
            r /= 2.0;
            query.Prepare(point[0], point[1], point[2], count, r);
            photons_.Locate(query);
        }
    } else {
        // From here on r is the radius the query holds after the search, not the setting; it
        // scales both the plane test and the filter.
        r = std::sqrt(query.radiusSquared);
        if (query.found < 12)
            return black;
    }

    float sum[3] = {0.0f, 0.0f, 0.0f};
    double largest = 0.0;
    int32_t accepted = 0;
    for (int32_t i = 0; i < query.found; ++i) {
        const QorPhoton& photon = *query.results[static_cast<size_t>(i)];
        query.accepted[static_cast<size_t>(i)] = 0;
        const double* photonNormal = QorPhotonDirection::Decode(photon.normal[0], photon.normal[1]);
        const double offset[3] = {photon.position[0] - point[0], photon.position[1] - point[1],
                                  photon.position[2] - point[2]};
        // Keeps photons whose normal is within about 30 degrees of the surface's and which lie
        // near its plane, with r = 0.25 at most 0.0156 away. Light from round a corner is left out
        // this way.
        if (Dot(photonNormal, normal) < kEstimateNormalTest || std::abs(Dot(offset, normal)) > r / 16.0)
            continue;
        query.accepted[static_cast<size_t>(i)] = 1;
        ++accepted;
        const double distanceSquared = query.distances[static_cast<size_t>(i)];
        largest = std::max(largest, distanceSquared);
        float weight = 1.0f;
        // The weight falls from about 2.54 at the point to 0.23 at distance r.
        if (filter != 0)
            weight = static_cast<float>((1.0 - std::sqrt(distanceSquared) / (1.1 * r)) / kConeDivisor);
        for (int c = 0; c < 3; ++c)
            sum[c] += weight * photon.power[c];
    }

    double area = 0.0;
    if (fixed != 0) {
        area = QorMath::kPi * r * r;
        if (!(area > kSmallest) || accepted < 1)
            return black;
    } else {
        // The circle through the farthest accepted photon; largest is already a squared distance.
        area = QorMath::kPi * largest;
        if (convex != 0) {
            const double hull = ConvexHullArea(query, query.found, normal);
            // A ratio plus its inverse stays under 3.333 only between about 1/3 and 3. Photons
            // strung along a narrow strip fill much less of their circle and give black.
            if (!(area > kSmallest && hull > kSmallest && area / hull + hull / area < 3.333))
                return black;
            area = hull;
        }
        // Nine accepted photons are needed here because they define the area themselves; in fixed
        // mode the area is known and one is enough.
        if (!(area > kSmallest) || accepted <= 8)
            return black;
    }
    valid = true;
    const auto scale = static_cast<float>(cooef);
    const auto divisor = static_cast<float>(area);
    return QorColor(scale * sum[0] / divisor, scale * sum[1] / divisor, scale * sum[2] / divisor, 1.0f);
}

// Works like the surface estimate but without normals, rejection or filter: each photon found
// counts in full, and the divisor is a sphere. Here too, valid is set on success only.
QorColor QorPhotonMap::VolumeRadianceEstimate(const double* point, QorPhotonQuery& query, bool& valid) const {
    const QorColor black(0.0f, 0.0f, 0.0f, 1.0f);
    const int32_t count = ClampedSearchCount();
    double r = searchradius;
    query.precomputedOnly = 0;
    query.Prepare(point[0], point[1], point[2], count, r);
    photons_.Locate(query);
    double volume = 0.0;
    if (fixed != 0) {
        while (query.found == count && r > 0.0) {
            r /= 2.0;
            query.Prepare(point[0], point[1], point[2], count, r);
            photons_.Locate(query);
        }
        volume = 4.0 / 3.0 * QorMath::kPi * r * r * r;
    } else {
        if (query.found < 8)
            return black;
        double largest = 0.0;
        for (int32_t i = 0; i < query.found; ++i)
            largest = std::max(largest, static_cast<double>(query.distances[static_cast<size_t>(i)]));
        // The power 1.5 turns a squared radius into a cubed one: 0.04 stands for a radius of 0.2
        // and gives 0.008.
        volume = 4.0 / 3.0 * QorMath::kPi * std::pow(largest, 1.5);
    }
    if (!(volume > kSmallest))
        return black;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < query.found; ++i) {
        for (int c = 0; c < 3; ++c)
            sum[c] += query.results[static_cast<size_t>(i)]->power[c];
    }
    valid = true;
    const auto scale = static_cast<float>(cooef);
    const auto divisor = static_cast<float>(volume);
    return QorColor(scale * sum[0] / divisor, scale * sum[1] / divisor, scale * sum[2] / divisor, 1.0f);
}

// Projects the accepted photons onto the surface's plane, reduces them to two coordinates and
// measures an approximate hull. Only the lowest and highest candidate of each vertical strip enter
// it, which avoids a sort but may miss a little of the exact hull. Fewer than three points give 0.
double QorPhotonMap::ConvexHullArea(const QorPhotonQuery& query, int32_t count, const double* normal) {
    const int32_t looked = std::min(
        {count, kHullPoints, static_cast<int32_t>(query.accepted.size()), static_cast<int32_t>(query.results.size())});
    std::vector<Point> points;
    points.reserve(static_cast<size_t>(std::max(looked, 0)));
    for (int32_t i = 0; i < looked; ++i) {
        if (query.accepted[static_cast<size_t>(i)] == 0)
            continue;
        const float* p = query.results[static_cast<size_t>(i)]->position;
        const double along = p[0] * normal[0] + p[1] * normal[1] + p[2] * normal[2];
        const double q[3] = {p[0] - along * normal[0], p[1] - along * normal[1], p[2] - along * normal[2]};
        // One coordinate is dropped: x or y where the normal's part exceeds 0.7, otherwise z. A
        // normal of (0, 0.9, 0.44) keeps x and z.
        if (std::abs(normal[0]) > 0.7)
            points.push_back({q[1], q[2]});
        else if (std::abs(normal[1]) > 0.7)
            points.push_back({q[0], q[2]});
        else
            points.push_back({q[0], q[1]});
    }
    const auto n = static_cast<int32_t>(points.size());
    if (n < 3)
        return 0.0;

    double xMin = points[0].x, xMax = points[0].x;
    for (const Point& p : points) {
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
    }
    // All on one vertical line: nothing is enclosed.
    if (!(xMax > xMin))
        return 0.0;
    // The lower and upper ends of the leftmost and rightmost columns. The zeros are never used, as
    // the first point found at each extreme replaces them.
    Point aLo{xMin, 0.0}, aHi{xMin, 0.0}, bLo{xMax, 0.0}, bHi{xMax, 0.0};
    bool haveA = false, haveB = false;
    for (const Point& p : points) {
        if (p.x == xMin) {
            if (!haveA || p.y < aLo.y)
                aLo = p;
            if (!haveA || p.y > aHi.y)
                aHi = p;
            haveA = true;
        }
        if (p.x == xMax) {
            if (!haveB || p.y < bLo.y)
                bLo = p;
            if (!haveB || p.y > bHi.y)
                bHi = p;
            haveB = true;
        }
    }
    // The strip count grows with the square root of the points: 100 points give 11 strips.
    const int32_t k = static_cast<int32_t>(std::floor(std::sqrt(static_cast<double>(n)))) + 1;
    std::vector<int32_t> lowest(static_cast<size_t>(k), -1), highest(static_cast<size_t>(k), -1);
    for (int32_t i = 0; i < n; ++i) {
        const Point& p = points[static_cast<size_t>(i)];
        if (!(p.x > xMin && p.x < xMax))
            continue;
        auto strip = static_cast<int32_t>(std::floor((p.x - xMin) * k / (xMax - xMin)));
        // Rounding could put a point just left of xMax into strip k, past the end of both lists.
        strip = std::clamp(strip, int32_t{0}, k - 1);
        auto& low = lowest[static_cast<size_t>(strip)];
        auto& high = highest[static_cast<size_t>(strip)];
        // Only a point below the line joining the two lower ends can widen the hull downwards; the
        // upper test mirrors this.
        if (Cross2D(aLo, bLo, p) < 0.0 && (low < 0 || p.y < points[static_cast<size_t>(low)].y))
            low = i;
        if (Cross2D(aHi, bHi, p) > 0.0 && (high < 0 || p.y > points[static_cast<size_t>(high)].y))
            high = i;
    }

    std::vector<Point> hull;
    // The hull runs anticlockwise, the lower chain left to right and then the upper one right to
    // left, so both must turn left, as Push demands.
    hull.push_back(aLo);
    for (int32_t s = 0; s < k; ++s) {
        if (lowest[static_cast<size_t>(s)] >= 0)
            Push(hull, 0, points[static_cast<size_t>(lowest[static_cast<size_t>(s)])]);
    }
    Push(hull, 0, bLo);
    const size_t upperStart = hull.size();
    hull.push_back(bHi);
    for (int32_t s = k - 1; s >= 0; --s) {
        if (highest[static_cast<size_t>(s)] >= 0)
            Push(hull, upperStart, points[static_cast<size_t>(highest[static_cast<size_t>(s)])]);
    }
    Push(hull, upperStart, aHi);

    Point centre{0.0, 0.0};
    for (const Point& p : points) {
        centre.x += p.x;
        centre.y += p.y;
    }
    centre.x /= n;
    centre.y /= n;
    // Sums a fan of triangles from the mean point to each hull edge. An extreme column with a
    // single point puts it in the hull twice, and that edge adds 0.
    double area = 0.0;
    for (size_t i = 0; i < hull.size(); ++i)
        area += Heron(centre, hull[i], hull[(i + 1) % hull.size()]);
    return area;
}

// Returns false when stopped, with the store's flag still 0; the flag becomes 1 only after a full
// pass.
bool QorPhotonMap::Precompute(QorRenderSink* progress, bool volume) {
    QorPhotonQuery query;
    photons_.SetPrecomputedFlag(0);
    const int32_t count = photons_.GetCount();
    int32_t visited = 0;
    for (int32_t i = 0; i < count; ++i) {
        QorPhoton& photon = photons_.GetPhoton(i);
        ++visited;
        const uint32_t seed = QorRenderSeed::Make(0.0, kPrecomputePurpose + static_cast<uint32_t>(kind), i);
        // The low 15 bits give u from 0 to 1. Draws 0 to 4095 of 32768 pass the test below, one
        // photon in eight on average.
        const double u = static_cast<double>(seed & 0x7FFF) / 32767.0;
        if (u > 0.125) {
            photon.flags &= ~QorPhoton::kPrecomputed;
            continue;
        }
        // Skipped photons count as visited too, so the sink is asked at the first chosen photon
        // after about 500, not at each costly estimate.
        if (visited > 499) {
            if (progress != nullptr && progress->GetCommandWord() != 0) {
                // Not complete: the photons not reached lose any mark an earlier run left, so
                // that no value is taken from them.
                for (int32_t k = i; k < count; ++k)
                    photons_.GetPhoton(k).flags &= ~QorPhoton::kPrecomputed;
                return false;
            }
            if (progress != nullptr)
                progress->SetProgress(static_cast<double>(i) / count);
            visited = 0;
        }
        photon.flags |= QorPhoton::kPrecomputed;
        const double position[3] = {photon.position[0], photon.position[1], photon.position[2]};
        bool valid = false;
        QorColor value;
        if (volume) {
            value = VolumeRadianceEstimate(position, query, valid);
        } else {
            const double* normal = QorPhotonDirection::Decode(photon.normal[0], photon.normal[1]);
            value = RadianceEstimate(position, normal, query, valid);
        }
        if (valid) {
            photon.precomputed[0] = value.r;
            photon.precomputed[1] = value.g;
            photon.precomputed[2] = value.b;
        } else {
            // Without the mark, whatever the photon's precomputed fields still hold is not taken
            // for a result.
            photon.flags &= ~QorPhoton::kPrecomputed;
        }
    }
    photons_.SetPrecomputedFlag(1);
    return true;
}

bool QorPhotonMap::PrecomputeIrradiance(QorRenderSink* progress) {
    return Precompute(progress, false);
}

bool QorPhotonMap::PrecomputeVolumeIrradiance(QorRenderSink* progress) {
    return Precompute(progress, true);
}
