/*
 * Fills pick requests and collects the hits that answer them. The nearest and front-most getters
 * all go through FindNearest and FindFrontmost, the indexed ones through GetAt. In a best-only
 * list, Add thins the candidates now and then, and the searches carry on from the survivors.
 */
#include "raster/QorPickList.h"

void QorPickRequest::InitPoint(const QorVector& world, int32_t x, int32_t y, double selectScale, double factor) {
    worldPoint = world;
    screenX = x;
    screenY = y;
    radius = selectScale * factor;
    mode = kPoint;
}

// Both pairs of corners are kept because the pixel views test against the screen ones and the
// other views against the world ones. They may come in any order, as the tests take the range
// between them.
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

namespace {

// A best-only list is thinned when it reaches this many: seldom enough to cost next to nothing,
// small enough to stay in the cache.
constexpr size_t kBestRoom = 64;

} // namespace

void QorPickList::AddObject(void* object, double depth, double distance) {
    Add({object, -1, -1, depth, distance});
}

QorPickCandidate& QorPickList::AddCandidate(int32_t element, int32_t subIndex, double depth, double distance) {
    return Add({nullptr, element, subIndex, depth, distance});
}

// A best-only list never holds more than 64: the next add first cuts it to one or two. Its count
// and indices therefore do not tell how many hits there were.
QorPickCandidate& QorPickList::Add(const QorPickCandidate& candidate) {
    // Thinned before adding, so the new candidate stays where its adder can change it.
    if (keep_ == kKeepBest && candidates_.size() >= kBestRoom)
        DropBeaten();
    candidates_.push_back(candidate);
    // The reference points into the vector, so the next add may leave it dangling.
    return candidates_.back();
}

// The list must not be empty, as both results are dereferenced.
void QorPickList::DropBeaten() {
    const QorPickCandidate* nearest = FindNearest();
    const QorPickCandidate* frontmost = FindFrontmost();
    // Copied out because the pointers refer to elements that clear() destroys.
    const QorPickCandidate keepNearest = *nearest;
    const QorPickCandidate keepFrontmost = *frontmost;
    candidates_.clear();
    candidates_.push_back(keepNearest);
    if (frontmost != nearest)
        candidates_.push_back(keepFrontmost);
    thinned_ = candidates_.size();
    nearestSeed_ = 0;
    // One survivor gives seed 0, two give 1. The nearest is stored first even if found later, so
    // on equal depths a scan from the start could pick it over the front-most found before it.
    frontmostSeed_ = thinned_ - 1;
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

// The strict comparison lets the earlier candidate win a tie, also when the earlier one is a
// survivor of thinning.
const QorPickCandidate* QorPickList::FindNearest() const {
    const QorPickCandidate* best = thinned_ > 0 ? &candidates_[nearestSeed_] : nullptr;
    for (size_t i = thinned_; i < candidates_.size(); ++i)
        if (best == nullptr || candidates_[i].distance < best->distance)
            best = &candidates_[i];
    return best;
}

const QorPickCandidate* QorPickList::FindFrontmost() const {
    const QorPickCandidate* best = thinned_ > 0 ? &candidates_[frontmostSeed_] : nullptr;
    for (size_t i = thinned_; i < candidates_.size(); ++i)
        if (best == nullptr || candidates_[i].depth < best->depth)
            best = &candidates_[i];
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

// An empty list gives (-1, -1), and so does a hit added by AddObject, which has no indices.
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
