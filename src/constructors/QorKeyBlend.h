#pragma once

#include <cstdint>
#include <vector>

// How the morphs and the birail blend the shapes placed at keys along an axis into one: either a
// piecewise-linear "tent" mean of the neighbours or the parabola or cubic through three or four
// of them. Every result is linear in the shapes, so the coefficients are found once per key
// position and applied to every point.
namespace QorKeyBlend {

constexpr double kEpsilon = 1e-7;

struct Term {
    int32_t index;
    double weight;
};

struct Weights {
    // The shapes that take part and their coefficients. A tent result is already divided by the
    // sum of its weights.
    std::vector<Term> terms;
    // A polynomial fit: the point's fourth coordinate is 1.
    bool fitted = false;
    // The fit was singular (coincident keys): every coefficient is 0, as the solver gives.
    bool degenerate = false;
    // Tent weights summing below kEpsilon: the caller's fallback applies.
    bool empty = false;
};

// Tent weights of the keys at position m; one key gets weight 1.
Weights Tent(const std::vector<double>& keys, double m);
// With three or more keys: before the first key the first shape, past the last the last shape;
// otherwise the parabola through all three, or the cubic through the four keys from one before
// the first key above m (kept inside the list).
Weights Smooth(const std::vector<double>& keys, double m);
// The polynomial through (x[i], shape first + i), i < count (3 or 4), evaluated at m: the
// coefficients of QorPolySolver's fits, all 0 when those are.
Weights Fit(const double* x, int32_t count, int32_t first, double m);

} // namespace QorKeyBlend
