/*
 * Builds the union of points and boxes and answers containment and overlap tests on it. Growth
 * works per axis on the two corners, and the tests need the valid flag, so an empty box contains
 * and meets nothing. The constructor takes its corners as given, without ordering them.
 */
#include "core/QorBoundingBox.h"

#include <algorithm>

QorBoundingBox::QorBoundingBox(const QorVector& minimum, const QorVector& maximum)
    : minimum_(minimum), maximum_(maximum), valid_(true) {}

void QorBoundingBox::AddPoint(double x, double y, double z) {
    AddPoint(QorVector(x, y, z, 1.0));
}

void QorBoundingBox::AddBox(const QorBoundingBox& other) {
    if (!other.valid_)
        return;
    // Without this copy the empty box's origin corners would join the union: adding a box from 5
    // to 7 would give 0 to 7.
    if (!valid_) {
        *this = other;
        return;
    }
    minimum_.x = std::min(minimum_.x, other.minimum_.x);
    minimum_.y = std::min(minimum_.y, other.minimum_.y);
    minimum_.z = std::min(minimum_.z, other.minimum_.z);
    maximum_.x = std::max(maximum_.x, other.maximum_.x);
    maximum_.y = std::max(maximum_.y, other.maximum_.y);
    maximum_.z = std::max(maximum_.z, other.maximum_.z);
}

void QorBoundingBox::AddBox(const QorBoundingBox* other) {
    if (other != nullptr)
        AddBox(*other);
}

bool QorBoundingBox::Contains(double x, double y, double z) const {
    return valid_ && x >= minimum_.x && x <= maximum_.x && y >= minimum_.y && y <= maximum_.y && z >= minimum_.z &&
           z <= maximum_.z;
}

bool QorBoundingBox::Intersects(const QorBoundingBox& other) const {
    // Two intervals overlap when each starts no later than the other ends: 0 to 2 and 2 to 5 meet
    // at 2.
    return valid_ && other.valid_ && minimum_.x <= other.maximum_.x && other.minimum_.x <= maximum_.x &&
           minimum_.y <= other.maximum_.y && other.minimum_.y <= maximum_.y && minimum_.z <= other.maximum_.z &&
           other.minimum_.z <= maximum_.z;
}
