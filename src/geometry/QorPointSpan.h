#pragma once

#include "core/QorVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Points read in place: the first point and the distance in bytes from one to the next, so that
// the positions inside larger records (a mesh's vertices) need no copy.
class QorPointSpan {
public:
    QorPointSpan(const QorVector* first, int32_t count, size_t stride)
        : first_(reinterpret_cast<const unsigned char*>(first)), count_(count), stride_(stride) {}
    QorPointSpan(const std::vector<QorVector>& points)
        : QorPointSpan(points.data(), static_cast<int32_t>(points.size()), sizeof(QorVector)) {}

    int32_t size() const { return count_; }
    const QorVector& operator[](int32_t i) const {
        return *reinterpret_cast<const QorVector*>(first_ + static_cast<size_t>(i) * stride_);
    }

private:
    const unsigned char* first_;
    int32_t count_;
    size_t stride_;
};
