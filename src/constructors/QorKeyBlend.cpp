/*
 * Computes one coefficient per participating shape for a position m among the keys. Smooth picks
 * between a single end shape, Fit over three or four keys, and Tent when there are too few keys
 * for a fit. The neighbour formulas expect keys in ascending order.
 */
#include "constructors/QorKeyBlend.h"

#include "core/QorPolySolver.h"

#include <cmath>

namespace QorKeyBlend {

namespace {

// Needs at least two keys, because the end cases read a neighbour; Tent deals with a single key
// beforehand. Beyond either end the outermost key keeps weight 1.
double TentWeight(const std::vector<double>& k, int32_t i, double m) {
    const int32_t n = static_cast<int32_t>(k.size());
    // Coincident keys give weight 1 instead of a division by zero.
    const auto ratio = [](double numerator, double d) { return std::fabs(d) < kEpsilon ? 1.0 : 1.0 - numerator / d; };
    const size_t s = static_cast<size_t>(i);
    if (i == 0)
        return m < k[0] ? 1.0 : ratio(m - k[0], k[1] - k[0]);
    if (i == n - 1)
        return m > k[s] ? 1.0 : ratio(k[s] - m, k[s] - k[s - 1]);
    if (m > k[s])
        return ratio(m - k[s], k[s + 1] - k[s]);
    return ratio(k[s] - m, k[s] - k[s - 1]);
}

Weights Single(int32_t index) {
    Weights w;
    w.terms.push_back({index, 1.0});
    return w;
}

} // namespace

// For keys 0, 10, 20 and m = 4 the raw weights are 0.6, 0.4 and -0.6. The last is dropped and the
// others are divided by their sum, here 1. An empty key list ends up flagged empty.
Weights Tent(const std::vector<double>& keys, double m) {
    const int32_t n = static_cast<int32_t>(keys.size());
    if (n == 1)
        return Single(0);
    Weights w;
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double weight = TentWeight(keys, i, m);
        if (weight <= kEpsilon)
            continue;
        w.terms.push_back({i, weight});
        sum += weight;
    }
    if (sum < kEpsilon) {
        w.terms.clear();
        w.empty = true;
        return w;
    }
    for (Term& t : w.terms)
        t.weight /= sum;
    return w;
}

// Coefficients can be negative: keys 0, 1, 2 at m = 0.5 give 0.375, 0.75 and -0.125, which sum to
// 1. Any count other than 3 takes the cubic path and reads four keys.
Weights Fit(const double* x, int32_t count, int32_t first, double m) {
    Weights w;
    w.fitted = true;
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        // The fit through the unit shape i: the coefficient of shape i at m.
        double y[4] = {0.0, 0.0, 0.0, 0.0};
        y[i] = 1.0;
        double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
        double value = 0.0;
        if (count == 3) {
            QorPolySolver::FitQuadratic(x[0], x[1], x[2], y[0], y[1], y[2], a, b, c);
            any = any || a != 0.0 || b != 0.0 || c != 0.0;
            value = (a * m + b) * m + c;
        } else {
            QorPolySolver::FitCubic(x[0], x[1], x[2], x[3], y[0], y[1], y[2], y[3], a, b, c, d);
            any = any || a != 0.0 || b != 0.0 || c != 0.0 || d != 0.0;
            value = ((a * m + b) * m + c) * m + d;
        }
        w.terms.push_back({first + i, value});
    }
    w.degenerate = !any;
    return w;
}

Weights Smooth(const std::vector<double>& keys, double m) {
    const int32_t n = static_cast<int32_t>(keys.size());
    if (n < 3)
        return Tent(keys, m);
    if (m < keys.front())
        return Single(0);
    if (m > keys.back())
        return Single(n - 1);
    if (n == 3)
        return Fit(keys.data(), 3, 0, m);
    // Stays n when m equals the last key, and the window is then pulled back below.
    int32_t above = n;
    for (int32_t i = 0; i < n; ++i) {
        if (keys[static_cast<size_t>(i)] > m) {
            above = i;
            break;
        }
    }
    int32_t start = above == 0 ? 0 : above - 1;
    // With keys 0 to 4 and m = 2.5, above is 3 and start is 2; four keys from there would overrun,
    // so start becomes 1.
    if (start + 4 > n)
        start = n - 4;
    return Fit(keys.data() + start, 4, start, m);
}

} // namespace QorKeyBlend
