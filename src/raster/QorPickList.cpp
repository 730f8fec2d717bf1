#include "raster/QorPickList.h"

void QorPickRequest::InitPoint(const QorVector& world, int32_t x, int32_t y, double selectScale, double factor) {
    worldPoint = world;
    screenX = x;
    screenY = y;
    radius = selectScale * factor;
    mode = kPoint;
}

void QorPickRequest::InitRect(const QorVector& a, const QorVector& b, int32_t left, int32_t top, int32_t right,
                              int32_t bottom) {
    cornerA = a;
    cornerB = b;
    x1 = left;
    y1 = top;
    x2 = right;
    y2 = bottom;
    mode = kRectangle;
}

void QorPickList::AddObject(void* object, double depth, double distance) {
    candidates_.push_back({object, -1, -1, depth, distance});
}

QorPickCandidate& QorPickList::AddCandidate(int32_t element, int32_t subIndex, double depth, double distance) {
    candidates_.push_back({nullptr, element, subIndex, depth, distance});
    return candidates_.back();
}

const QorPickCandidate* QorPickList::GetAt(int32_t index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &candidates_[static_cast<size_t>(index)];
}

void* QorPickList::GetObjectAt(int32_t index) const {
    const QorPickCandidate* candidate = GetAt(index);
    return candidate != nullptr ? candidate->object : nullptr;
}

void QorPickList::GetIndicesAt(int32_t index, int32_t& element, int32_t& subIndex) const {
    const QorPickCandidate* candidate = GetAt(index);
    element = candidate != nullptr ? candidate->element : -1;
    subIndex = candidate != nullptr ? candidate->subIndex : -1;
}

const QorPickCandidate* QorPickList::FindNearest() const {
    const QorPickCandidate* best = nullptr;
    for (const QorPickCandidate& candidate : candidates_)
        if (best == nullptr || candidate.distance < best->distance)
            best = &candidate;
    return best;
}

const QorPickCandidate* QorPickList::FindFrontmost() const {
    const QorPickCandidate* best = nullptr;
    for (const QorPickCandidate& candidate : candidates_)
        if (best == nullptr || candidate.depth < best->depth)
            best = &candidate;
    return best;
}

void* QorPickList::GetNearestObject() const {
    const QorPickCandidate* candidate = FindNearest();
    return candidate != nullptr ? candidate->object : nullptr;
}

void* QorPickList::GetFrontmostObject() const {
    const QorPickCandidate* candidate = FindFrontmost();
    return candidate != nullptr ? candidate->object : nullptr;
}

void QorPickList::GetNearest(int32_t& element, int32_t& subIndex) const {
    const QorPickCandidate* candidate = FindNearest();
    element = candidate != nullptr ? candidate->element : -1;
    subIndex = candidate != nullptr ? candidate->subIndex : -1;
}

void QorPickList::GetFrontmost(int32_t& element, int32_t& subIndex) const {
    const QorPickCandidate* candidate = FindFrontmost();
    element = candidate != nullptr ? candidate->element : -1;
    subIndex = candidate != nullptr ? candidate->subIndex : -1;
}
