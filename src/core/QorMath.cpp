/*
 * Rounds and splits scalars and draws random directions. Each sampler pair shares one worker
 * taking a generator pointer, where null selects the shared generator, so both overloads follow
 * the same formula. The workers draw through Uniform, usually the polar angle first and the
 * azimuth second, and turn the angles into a vector with a frame built around the axis. The number
 * and order of draws decide what a seeded generator yields next, so changing either changes later
 * samples.
 */
#include "core/QorMath.h"

#include "core/QorRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace QorMath {

namespace {

// 2^53: from here on x·1000 has no fraction left to round (and int64 easily holds it).
constexpr double kRoundLimit = 9007199254740992.0;

QorVector Combine(double a, const QorVector& u, double b, const QorVector& v) {
    return {a * u.x + b * v.x, a * u.y + b * v.y, a * u.z + b * v.z, 0.0};
}

// The direction at polar angle θ (given by its cosine) and azimuth φ around the axis.
QorVector PlaceAround(const QorVector& axis, double cosTheta, double phi) {
    QorVector b1, b2;
    MakeBasis(axis, b1, b2);
    // Rounding can carry a cosine just past ±1.
    cosTheta = std::clamp(cosTheta, -1.0, 1.0);
    const double sinTheta = std::sqrt(1.0 - cosTheta * cosTheta);
    // The ring vector is a unit vector square to the axis, so weighting it by the sine and the
    // axis by the cosine gives unit length again.
    const QorVector around = Combine(std::cos(phi), b2, std::sin(phi), b1);
    QorVector d = Combine(sinTheta, around, cosTheta, axis);
    d.w = axis.w;
    return d;
}

// A uniform variate of the given generator, or of the shared one for null.
double Uniform(QorRandom* source) {
    const int32_t drawn = source != nullptr ? source->Next() : QorRandom::Draw();
    return static_cast<double>(drawn) / static_cast<double>(QorRandom::kMax);
}

QorVector InUnitSphere(QorRandom* source) {
    // Points of the enclosing cube are drawn until one lies in the sphere, about 52% of tries, so
    // the number of draws varies in steps of three. With 32767 odd, no coordinate comes out as
    // exactly 0, so callers can normalize the point.
    for (;;) {
        const double x = 2.0 * Uniform(source) - 1.0;
        const double y = 2.0 * Uniform(source) - 1.0;
        const double z = 2.0 * Uniform(source) - 1.0;
        if (x * x + y * y + z * z <= 1.0)
            return {x, y, z, 0.0};
    }
}

QorVector ConeDirection(QorRandom* source, const QorVector& axis, double theta) {
    if (theta < 1e-14)
        return axis;
    const double phi = 2.0 * kPi * Uniform(source);
    QorVector b1, b2;
    MakeBasis(axis, b1, b2);
    QorVector d = Combine(std::cos(phi), b2, std::sin(phi), b1);
    // A unit ring vector plus axis / tan(theta) has the angle theta to the axis once normalized:
    // at 45° both parts weigh 1. Beyond 90° the tangent is negative and the direction turns
    // backward.
    d = Combine(1.0, d, 1.0 / std::tan(theta), axis).Normalized();
    d.w = 0.0;
    return d;
}

} // namespace

double RoundTo3Decimals(double x) {
    // The cast below truncates toward zero, so half a unit is added away from zero first: 0.0625
    // becomes 63 and gives 0.063, -0.0625 gives -0.063.
    const double scaled = x * 1000.0 + (x < 0.0 ? -0.5 : 0.5);
    if (!(std::fabs(scaled) < kRoundLimit))
        return x;
    return static_cast<double>(static_cast<int64_t>(scaled)) / 1000.0;
}

double SplitFloor(double x, double& whole) {
    whole = std::floor(x);
    const double fraction = x - whole;
    // For x = -1e-20 the floor is -1 and the difference rounds to exactly 1.
    if (fraction >= 1.0)
        return std::nextafter(1.0, 0.0);
    return fraction;
}

double SnapToStep(double value, double step) {
    if (!(step >= 1e-7))
        return value;
    double whole = 0.0;
    // With step 5, 7 gives 9.5 / 5 = 1.9 and snaps to 5, while 7.5 gives 2 and snaps to 10.
    SplitFloor((value + step / 2.0) / step, whole);
    return whole * step;
}

double Random() {
    return Uniform(nullptr);
}

double Random(QorRandom& random) {
    return Uniform(&random);
}

double RandomRange(double a, double b) {
    return a + (b - a) * Uniform(nullptr);
}

double RandomRange(QorRandom& random, double a, double b) {
    return a + (b - a) * Uniform(&random);
}

QorVector RandomInUnitSphere() {
    return InUnitSphere(nullptr);
}

QorVector RandomInUnitSphere(QorRandom& random) {
    return InUnitSphere(&random);
}

QorVector RandomDirection() {
    return InUnitSphere(nullptr).Normalized();
}

QorVector RandomDirection(QorRandom& random) {
    return InUnitSphere(&random).Normalized();
}

void MakeBasis(const QorVector& n, QorVector& b1, QorVector& b2) {
    QorVector a(1.0, 0.0, 0.0, 0.0);
    // The helper axis must not lie close to n, or little would remain after the projection below.
    // Past about 45° towards x, y is the better choice.
    if (std::fabs(QorVector::Dot(n, a)) > 0.707)
        a = QorVector(0.0, 1.0, 0.0, 0.0);
    b1 = QorVector::Subtract(a, QorVector::Scale(n, QorVector::Dot(n, a))).Normalized();
    b2 = QorVector::Cross(b1, n);
}

namespace {

QorVector HenyeyGreenstein(QorRandom* source, const QorVector& axis, double g) {
    if (std::fabs(g) < 1e-14)
        return InUnitSphere(source).Normalized();
    // At g = 1 a variate of 0 would give 0 / 0 in t, as would g = -1 with a variate of 1. Small g
    // went to the uniform case above because the cosine divides by 2g.
    g = std::clamp(g, -0.9999999, 0.9999999);
    const double u1 = Uniform(source);
    // Inverts the cumulative distribution: a variate of 0 gives cosine -1 and 1 gives 1. For g =
    // 0.5 and a variate of 0.5, t is 0.75 and the cosine 0.6875.
    const double t = (1.0 - g * g) / (1.0 - g + 2.0 * g * u1);
    const double cosTheta = (1.0 + g * g - t * t) / (2.0 * g);
    return PlaceAround(axis, cosTheta, 2.0 * kPi * Uniform(source));
}

QorVector Schlick(QorRandom* source, const QorVector& axis, double k) {
    k = std::clamp(k, -0.9999999, 0.9999999);
    const double u1 = Uniform(source);
    // Here k = 0 needs no case of its own: the formula becomes 2·u1 - 1, a uniform cosine.
    const double cosTheta = (2.0 * u1 + k - 1.0) / (2.0 * k * u1 - k + 1.0);
    return PlaceAround(axis, cosTheta, 2.0 * kPi * Uniform(source));
}

QorVector ConeWeighted(QorRandom* source, const QorVector& axis, double maxAngle) {
    maxAngle = std::clamp(maxAngle, 0.0, 1.5707962267948965);
    // The density falls linearly from the axis to 0 at maxAngle: a variate of 0.25 gives half of
    // maxAngle, and the mean is a third of it.
    return ConeDirection(source, axis, (1.0 - std::sqrt(Uniform(source))) * maxAngle);
}

} // namespace

QorVector SampleHenyeyGreenstein(const QorVector& axis, double g) {
    return HenyeyGreenstein(nullptr, axis, g);
}

QorVector SampleHenyeyGreenstein(QorRandom& random, const QorVector& axis, double g) {
    return HenyeyGreenstein(&random, axis, g);
}

QorVector SampleSchlick(const QorVector& axis, double k) {
    return Schlick(nullptr, axis, k);
}

QorVector SampleSchlick(QorRandom& random, const QorVector& axis, double k) {
    return Schlick(&random, axis, k);
}

QorVector RandomInCone(const QorVector& axis, double maxAngle) {
    return ConeDirection(nullptr, axis, Uniform(nullptr) * maxAngle);
}

QorVector RandomInCone(QorRandom& random, const QorVector& axis, double maxAngle) {
    // The angle is drawn before the call and the azimuth inside it; SkipRandomInCone repeats this
    // order and count.
    return ConeDirection(&random, axis, Uniform(&random) * maxAngle);
}

void SkipRandomInCone(QorRandom& random, double maxAngle) {
    // ConeDirection draws the azimuth unless the angle is below its threshold.
    if (!(Uniform(&random) * maxAngle < 1e-14))
        Uniform(&random);
}

QorVector RandomInConeWeighted(const QorVector& axis, double maxAngle) {
    return ConeWeighted(nullptr, axis, maxAngle);
}

QorVector RandomInConeWeighted(QorRandom& random, const QorVector& axis, double maxAngle) {
    return ConeWeighted(&random, axis, maxAngle);
}

} // namespace QorMath
