#pragma once

// The arithmetic the procedural texture types share.
namespace QorTextureMath {

// The fraction the texture types repeat their patterns with: for x > 0 the ordinary fraction in
// [0, 1) (whole = x truncated); for x <= 0 the distance above the next lower whole number, so that
// 0 and the negative whole numbers give 1.0 with a whole part one lower (0 gives 1.0 and -1, -1
// gives 1.0 and -2). Saved pictures depend on it; QorMath::SplitFloor, whose fraction of 0 is 0,
// is another function.
double Fraction(double x, double& whole);
double Fraction(double x);

} // namespace QorTextureMath
