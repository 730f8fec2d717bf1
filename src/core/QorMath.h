#pragma once

#include "core/QorVector.h"

class QorRandom;

// Scalar maths and the direction samplers of the renderer and the shading language. A variate
// comes from the engine's one generator (QorRandom), or, in the overloads taking one, from the
// caller's own generator (what a render uses, so its images do not depend on what else draws); a
// uniform variate is an integer 0 … 32767 divided by 32767 and both 0 and 1 occur. Sampler angles
// are in radians.
namespace QorMath {

constexpr double kPi = 3.141592653589793;

// Rounds half away from zero to three decimals, as the parameter panels show values.
// Computed in 64 bits, so any value is safe: a value whose thousandths a double can no longer
// hold (|x| above about 9e12, and ±infinity) is returned unchanged; NaN in gives NaN out.
double RoundTo3Decimals(double x);
// Returns the fraction of x, 0 up to but excluding 1, and stores the whole part floor(x), so
// that whole + fraction = x (-2.5 gives -3 and 0.5). A negative x so close to a whole number
// that the difference rounds to 1 gives the largest double below 1, keeping the fraction a
// safe index. NaN or infinity gives a NaN fraction.
double SplitFloor(double x, double& whole);
// value rounded to the nearest multiple of step, halves upward; a step below 1e-7 (zero,
// negative or NaN) leaves the value unchanged.
double SnapToStep(double value, double step);

// A uniform variate, 0 to 1 inclusive.
double Random();
double Random(QorRandom& random);
// a + (b - a)·u.
double RandomRange(double a, double b);
double RandomRange(QorRandom& random, double a, double b);

constexpr double DegToRad(double x) {
    return x * kPi / 180.0;
}
constexpr double RadToDeg(double x) {
    return x * 180.0 / kPi;
}

// A point drawn uniformly inside the unit sphere, w = 0.
QorVector RandomInUnitSphere();
QorVector RandomInUnitSphere(QorRandom& random);
// A unit direction drawn uniformly over the sphere.
QorVector RandomDirection();
QorVector RandomDirection(QorRandom& random);
// Two unit vectors that with the unit vector n form an orthonormal frame.
void MakeBasis(const QorVector& n, QorVector& b1, QorVector& b2);
// A direction around the unit axis by the Henyey-Greenstein phase function: positive g scatters
// forward, negative g backward; |g| below 1e-14 gives a uniform direction. w from the axis.
QorVector SampleHenyeyGreenstein(const QorVector& axis, double g);
QorVector SampleHenyeyGreenstein(QorRandom& random, const QorVector& axis, double g);
// The same by Schlick's approximation with parameter k.
QorVector SampleSchlick(const QorVector& axis, double k);
QorVector SampleSchlick(QorRandom& random, const QorVector& axis, double k);
// A unit direction whose angle to the axis is uniform in 0 … maxAngle (uniform in angle, not
// in solid angle) and whose azimuth is uniform; the axis itself when the drawn angle is below
// 1e-14. w = 0.
QorVector RandomInCone(const QorVector& axis, double maxAngle);
QorVector RandomInCone(QorRandom& random, const QorVector& axis, double maxAngle);
// Advances the generator past what RandomInCone(random, axis, maxAngle) would draw, without
// making the direction: a caller can keep the generator's state and make the direction later.
void SkipRandomInCone(QorRandom& random, double maxAngle);
// As RandomInCone with small angles more likely; maxAngle is clamped to 0 … just below π/2.
QorVector RandomInConeWeighted(const QorVector& axis, double maxAngle);
QorVector RandomInConeWeighted(QorRandom& random, const QorVector& axis, double maxAngle);

} // namespace QorMath
