/*
 * Gathers items with optional boxes and builds a binary box tree over those that have one. Add
 * sorts each item into the bounded or unbounded list; Build copies the bounded indices into the
 * order table, which BuildRange partitions recursively while it appends nodes depth first. Items,
 * boxes and centres share one numbering, and only the order table is permuted. Build has to run
 * after the last Add, since a finished tree does not take up later items.
 */
#include "render/QorRenderCopyHierarchy.h"

#include "scene/QorBoundingVolume.h"

#include <algorithm>
#include <cmath>

// A default box is the point at the origin, not an empty box, so a union has to start from a real
// box, as in BuildRange.
void QorRenderCopyHierarchy::Box::Extend(const Box& other) {
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], other.lo[a]);
        hi[a] = std::max(hi[a], other.hi[a]);
    }
}

// An item without a box still gets a placeholder, which keeps items_ and boxes_ parallel; the tree
// never reads it, because order_ holds bounded indices only.
void QorRenderCopyHierarchy::Add(const Item& item, const Box* box) {
    const auto index = static_cast<int32_t>(items_.size());
    items_.push_back(item);
    boxes_.push_back(box != nullptr ? *box : Box{});
    if (box != nullptr)
        bounded_.push_back(index);
    else
        unbounded_.push_back(index);
}

void QorRenderCopyHierarchy::Build() {
    nodes_.clear();
    order_ = bounded_;
    if (order_.empty())
        return;
    // An estimate, not a bound: 100 items reserve 52 places but split into 32 leaves, 63 nodes in
    // all, so the vector may still grow.
    nodes_.reserve(2 * order_.size() / static_cast<size_t>(kLeafSize) + 2);
    std::vector<double> centres(3 * items_.size(), 0.0);
    for (const int32_t item : order_)
        for (int a = 0; a < 3; ++a) {
            const Box& box = boxes_[static_cast<size_t>(item)];
            centres[3 * static_cast<size_t>(item) + static_cast<size_t>(a)] = 0.5 * (box.lo[a] + box.hi[a]);
        }
    BuildRange(0, static_cast<int32_t>(order_.size()), boxes_, centres);
}

// The range must not be empty, as its first entry seeds both bounds. The node is addressed by
// index throughout, because the recursive calls append to nodes_ and a reallocation would leave a
// reference dangling.
int32_t QorRenderCopyHierarchy::BuildRange(int32_t begin, int32_t end, std::vector<Box>& boxes,
                                           std::vector<double>& centres) {
    const auto at = static_cast<int32_t>(nodes_.size());
    nodes_.emplace_back();
    Box box = boxes[static_cast<size_t>(order_[static_cast<size_t>(begin)])];
    double cLo[3], cHi[3];
    for (int a = 0; a < 3; ++a)
        cLo[a] = cHi[a] = centres[3 * static_cast<size_t>(order_[static_cast<size_t>(begin)]) + static_cast<size_t>(a)];
    for (int32_t i = begin + 1; i < end; ++i) {
        const auto item = static_cast<size_t>(order_[static_cast<size_t>(i)]);
        box.Extend(boxes[item]);
        for (int a = 0; a < 3; ++a) {
            cLo[a] = std::min(cLo[a], centres[3 * item + static_cast<size_t>(a)]);
            cHi[a] = std::max(cHi[a], centres[3 * item + static_cast<size_t>(a)]);
        }
    }
    nodes_[static_cast<size_t>(at)].box = box;
    if (end - begin <= kLeafSize) {
        // Within a leaf the items are met in the walk's order.
        std::sort(order_.begin() + begin, order_.begin() + end);
        nodes_[static_cast<size_t>(at)].first = begin;
        nodes_[static_cast<size_t>(at)].count = end - begin;
        return at;
    }
    // Equal spreads keep the earlier axis. If all centres coincide, the index tie-break alone
    // still separates the items.
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (cHi[a] - cLo[a] > cHi[axis] - cLo[axis])
            axis = a;
    // More than four entries remain here, so neither half is empty and the recursion ends: 9
    // entries give 4, a leaf, and 5, which splits into 2 and 3.
    const int32_t middle = begin + (end - begin) / 2;
    // Ties go by index, so the same scene always gives the same tree.
    std::nth_element(order_.begin() + begin, order_.begin() + middle, order_.begin() + end,
                     [&](int32_t a, int32_t b) {
                         const double ca = centres[3 * static_cast<size_t>(a) + static_cast<size_t>(axis)];
                         const double cb = centres[3 * static_cast<size_t>(b) + static_cast<size_t>(axis)];
                         return ca < cb || (ca == cb && a < b);
                     });
    // The first half must be built first: its root then lands at at + 1, where Walk expects it,
    // and only the second child's index needs storing. The count left at 0 marks an inner node.
    BuildRange(begin, middle, boxes, centres);
    const int32_t second = BuildRange(middle, end, boxes, centres);
    nodes_[static_cast<size_t>(at)].second = second;
    return at;
}

bool QorRenderCopyHierarchy::BoxOfVolume(const QorBoundingVolume& volume, Box& box) {
    const int32_t type = volume.GetType();
    if (type != QorBoundingVolume::kTypeSphereAndBox && type != QorBoundingVolume::kTypeSphere &&
        type != QorBoundingVolume::kTypeBox)
        return false;
    const QorVector& c = volume.GetWorldCentre();
    const double centre[3] = {c.x, c.y, c.z};
    const double radius = std::sqrt(std::max(0.0, volume.GetSquaredWorldRadius()));
    // Every volume passes a ray whose origin lies inside its sphere; the sphere-and-box volume
    // passes only rays that meet its sphere; the box volume also those that meet its box.
    double extent[3] = {radius, radius, radius};
    if (type == QorBoundingVolume::kTypeBox) {
        for (int a = 0; a < 3; ++a) {
            double e = 0.0;
            for (int i = 0; i < 3; ++i) {
                const QorVector& axis = volume.GetWorldAxis(i);
                const double component = a == 0 ? axis.x : a == 1 ? axis.y : axis.z;
                // A turned box reaches along a world axis by the sum of its projected half
                // extents: half extents of 1 turned 45 degrees about z reach 0.707 + 0.707 = 1.414
                // along x.
                e += std::fabs(component) * volume.GetWorldHalfExtent(i);
            }
            extent[a] = std::max(extent[a], e);
        }
    }
    for (int a = 0; a < 3; ++a) {
        // Far more than the rounding of the volume's own test.
        const double pad = 1e-7 * (std::fabs(centre[a]) + extent[a]) + 1e-9;
        // A centre at 100 with extent 1 is widened by about 0.00001; the constant part keeps a
        // margin even for a point at the origin.
        box.lo[a] = centre[a] - extent[a] - pad;
        box.hi[a] = centre[a] + extent[a] + pad;
        if (!std::isfinite(box.lo[a]) || !std::isfinite(box.hi[a]))
            return false;
    }
    return true;
}
