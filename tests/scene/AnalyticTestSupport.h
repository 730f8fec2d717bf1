#pragma once

// Rays and hit lists for the analytic render surfaces, without a renderer.

#include "scene/QorRenderRay.h"

#include <cmath>
#include <vector>

namespace analytic_test {

inline QorRenderRay Ray(const QorVector& origin, const QorVector& direction, double time = 0.0) {
    QorRenderRay ray;
    ray.origin = QorVector(origin.x, origin.y, origin.z, 1.0);
    QorVector d = QorVector(direction.x, direction.y, direction.z, 0.0).Normalized();
    d.w = 0.0;
    ray.direction = d;
    ray.time = time;
    return ray;
}

// Every crossing appended, in arrival order, sorted on request.
class Crossings : public QorRenderHitCollector {
public:
    QorRenderHit& Append() override {
        hits.emplace_back();
        return hits.back();
    }
    void InsertSorted() override { ++entered; }
    std::vector<double> Distances() const {
        std::vector<double> d;
        for (const QorRenderHit& h : hits)
            d.push_back(h.distance);
        return d;
    }
    std::vector<QorRenderHit> hits;
    int entered = 0;
};

} // namespace analytic_test
