#include "geometry/QorNearestPoints.h"

#include "geometry/QorKdTreeSelect.h"

#include <algorithm>
#include <utility>

void QorNearestPoints::Build(QorPointSpan points) {
    const int32_t count = points.size();
    nodes_.resize(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        const QorVector& p = points[i];
        nodes_[static_cast<size_t>(i)] = Node{{p.x, p.y, p.z}, i, 0};
    }
    Arrange(0, count);
    place_.assign(nodes_.size(), 0);
    for (size_t s = 0; s < nodes_.size(); ++s)
        place_[static_cast<size_t>(nodes_[s].value)] = static_cast<int32_t>(s);
}

void QorNearestPoints::Arrange(int32_t begin, int32_t n) {
    // The depth is about log2 of the count: each level halves the range.
    while (n > 0) {
        Node* range = nodes_.data() + begin;
        double low[3] = {range[0].c[0], range[0].c[1], range[0].c[2]};
        double high[3] = {low[0], low[1], low[2]};
        for (int32_t i = 1; i < n; ++i)
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], range[i].c[a]);
                high[a] = std::max(high[a], range[i].c[a]);
            }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (high[a] - low[a] > high[axis] - low[axis])
                axis = a;
        const int32_t k = (n - 1) / 2;
        if (n > 1)
            QorKdTreeSelect(
                0, n - 1, k, [&](int32_t position) { return range[position].c[axis]; },
                [range](int32_t x, int32_t y) { std::swap(range[x], range[y]); });
        range[k].axis = axis;
        Arrange(begin, k);
        begin += k + 1;
        n -= k + 1;
    }
}

void QorNearestPoints::Search(int32_t begin, int32_t n, const double (&q)[3], double& best, int32_t& nearest) const {
    while (n > 0) {
        const int32_t k = (n - 1) / 2;
        const Node& node = nodes_[static_cast<size_t>(begin + k)];
        const double dx = q[0] - node.c[0], dy = q[1] - node.c[1], dz = q[2] - node.c[2];
        const double squared = dx * dx + dy * dy + dz * dz;
        if (squared < best) {
            best = squared;
            nearest = node.value;
        }
        const double d = q[node.axis] - node.c[node.axis];
        // The near side first, so that its points tighten the bound before the far side is judged.
        // A point across the split differs from q on the axis at least by d, so its squared
        // distance is no less than d², rounding included.
        if (d > 0) {
            Search(begin + k + 1, n - k - 1, q, best, nearest);
            if (!(d * d < best))
                return;
            n = k;
        } else {
            Search(begin, k, q, best, nearest);
            if (!(d * d < best))
                return;
            begin += k + 1;
            n -= k + 1;
        }
    }
}

void QorNearestPoints::Nearest(const QorVector& q, double& best, int32_t& nearest) const {
    const double c[3] = {q.x, q.y, q.z};
    Search(0, static_cast<int32_t>(nodes_.size()), c, best, nearest);
}

QorVector QorNearestPoints::GetPoint(int32_t value) const {
    const Node& node = nodes_[static_cast<size_t>(place_[static_cast<size_t>(value)])];
    return QorVector(node.c[0], node.c[1], node.c[2], 1.0);
}
