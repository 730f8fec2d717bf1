/*
 * Splits numbers for repeating patterns: -0.25, for example, into whole -1 and fraction 0.75.
 */
#include "textures/QorTextureMath.h"

#include <cmath>

namespace QorTextureMath {

double Fraction(double x, double& whole) {
    whole = std::trunc(x);
    if (!(x > 0.0))
        whole -= 1.0;
    return x - whole;
}

double Fraction(double x) {
    double whole = 0.0;
    return Fraction(x, whole);
}

} // namespace QorTextureMath
