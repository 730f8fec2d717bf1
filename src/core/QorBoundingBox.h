#pragma once

#include "core/QorVector.h"

#include <algorithm>

// An axis-aligned box: a minimum and a maximum corner (w 1) and a valid flag. An empty box is not
// valid and has both corners at the origin; it grows by the points and boxes added to it. Returned
// by value from every bounding-box operation of resources, nodes and surfaces.
class QorBoundingBox {
public:
    QorBoundingBox() = default;
    // A valid box with exactly these corners.
    QorBoundingBox(const QorVector& minimum, const QorVector& maximum);

    bool IsValid() const { return valid_; }
    const QorVector& GetMinimum() const { return minimum_; }
    const QorVector& GetMaximum() const { return maximum_; }

    // The first point of an empty box becomes the whole box (with w 1); later points widen it.
    void AddPoint(double x, double y, double z);
    // As above; the first point's own w is kept, later points' w is ignored. Inline: every
    // mesh's box is grown point by point.
    void AddPoint(const QorVector& point) {
        if (!valid_) {
            minimum_ = point;
            maximum_ = point;
            valid_ = true;
            return;
        }
        minimum_.x = std::min(minimum_.x, point.x);
        minimum_.y = std::min(minimum_.y, point.y);
        minimum_.z = std::min(minimum_.z, point.z);
        maximum_.x = std::max(maximum_.x, point.x);
        maximum_.y = std::max(maximum_.y, point.y);
        maximum_.z = std::max(maximum_.z, point.z);
    }
    // An invalid or null other box adds nothing; an empty box becomes a copy of a valid one.
    void AddBox(const QorBoundingBox& other);
    void AddBox(const QorBoundingBox* other);

    // Valid and within both corners on every axis, borders included.
    bool Contains(double x, double y, double z) const;
    // Both valid and overlapping on every axis; touching borders count.
    bool Intersects(const QorBoundingBox& other) const;

private:
    QorVector minimum_{0.0, 0.0, 0.0, 1.0};
    QorVector maximum_{0.0, 0.0, 0.0, 1.0};
    bool valid_ = false;
};
