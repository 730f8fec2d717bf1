#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <vector>

// One question put to a view: what lies within a radius of a point, or inside a rectangle. The
// tests write the depth and distance of the element they measured last into it, so a caller
// copies them right after a test that answered.
class QorPickRequest {
public:
    static constexpr uint8_t kPoint = 0;
    static constexpr uint8_t kRectangle = 1;

    QorVector worldPoint{0.0, 0.0, 0.0, 1.0};
    int32_t screenX = 0;
    int32_t screenY = 0;
    QorVector cornerA{0.0, 0.0, 0.0, 1.0};
    QorVector cornerB{0.0, 0.0, 0.0, 1.0};
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    // In the units of the view type's tests.
    double radius = 0.0;
    uint8_t mode = kPoint;
    double depth = 0.0;
    double distance = 0.0;

    // The radius is the select scale times the factor that turns pixels into the tests' units
    // (the view passes its zoom's x).
    void InitPoint(const QorVector& world, int32_t x, int32_t y, double selectScale, double factor);
    // The radius stays as it was.
    void InitRect(const QorVector& a, const QorVector& b, int32_t left, int32_t top, int32_t right, int32_t bottom);
};

// A hit: a scene node (object), or an editor's element by its indices.
struct QorPickCandidate {
    void* object = nullptr;
    int32_t element = -1;
    int32_t subIndex = -1;
    double depth = 0.0;
    double distance = 0.0;
};

// The hits of one pick in the order they were found. The nearest and the front-most are the
// smallest distance and depth; of equal ones the first found wins. A list lives within one pick on
// the main thread, so it takes no lock.
class QorPickList {
public:
    // Every hit; or only what the nearest and the front-most can still be (a click that wants one
    // node need not hold a candidate for every vertex under the mouse). Both answer the same.
    enum Keep : uint8_t { kKeepAll = 0, kKeepBest = 1 };

    QorPickList() = default;
    explicit QorPickList(Keep keep) : keep_(keep) {}

    // Either adder's candidate may be changed until the next one is added.
    void AddObject(void* object, double depth, double distance);
    QorPickCandidate& AddCandidate(int32_t element, int32_t subIndex, double depth, double distance);

    int32_t GetCount() const { return static_cast<int32_t>(candidates_.size()); }
    bool HasCandidates() const { return !candidates_.empty(); }
    // Null, null or (-1, -1) outside the list.
    const QorPickCandidate* GetAt(int32_t index) const;
    void* GetObjectAt(int32_t index) const;
    void GetIndicesAt(int32_t index, int32_t& element, int32_t& subIndex) const;

    // Null for an empty list.
    const QorPickCandidate* FindNearest() const;
    const QorPickCandidate* FindFrontmost() const;
    void* GetNearestObject() const;
    void* GetFrontmostObject() const;
    void GetNearest(int32_t& element, int32_t& subIndex) const;
    void GetFrontmost(int32_t& element, int32_t& subIndex) const;

private:
    QorPickCandidate& Add(const QorPickCandidate& candidate);
    // Keeps only the nearest and the front-most found so far; the searches go on from them.
    void DropBeaten();

    std::vector<QorPickCandidate> candidates_;
    Keep keep_ = kKeepAll;
    // After thinning: the first `thinned_` candidates are the survivors, the searches start from
    // these two and read only the candidates after them.
    size_t thinned_ = 0;
    size_t nearestSeed_ = 0;
    size_t frontmostSeed_ = 0;
};
