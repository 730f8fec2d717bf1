/*
 * Turns material parameters into per-channel dipole coefficients and evaluates the resulting
 * falloff with distance. Compute has to run first: EvaluateProfile and GetPointCount read the
 * depths it stores, which are 0 in a default object.
 */
#include "shading/QorSubsurfaceCoefficients.h"

#include "core/QorMaterialFits.h"

#include <algorithm>
#include <cmath>

// A polynomial fit in the index of refraction; 1.5 gives about 0.597, from which BoundaryTerm gets
// about 3.96.
double QorSubsurfaceCoefficients::DiffuseFresnel(double ior) {
    const double eta = ior;
    return -1.44 / (eta * eta) + 0.0636 * eta + 0.71 / eta + 0.668;
}

double QorSubsurfaceCoefficients::BoundaryTerm(double ior) {
    const double fdr = DiffuseFresnel(ior);
    return (1.0 + fdr) / (1.0 - fdr);
}

QorSubsurfaceCoefficients QorSubsurfaceCoefficients::Compute(double ior, double translucency,
                                                             const QorColor& reflectance, double anisotropy) {
    QorSubsurfaceCoefficients c;
    const double a = BoundaryTerm(ior);
    const float reflect[3] = {reflectance.r, reflectance.g, reflectance.b};
    double sPrime[3];
    double absorb[3];
    for (int i = 0; i < 3; ++i)
        FitSubsurfaceChannel(ior, translucency, reflect[i], sPrime[i], absorb[i]);
    // The cap keeps 1 - g above zero for the division below. An anisotropy of 0.5 doubles sigmaS
    // relative to the fitted reduced scattering.
    const double g = anisotropy > 0.9999999 ? 0.9999999 : anisotropy;
    float sigmaS[3];
    float sigmaA[3];
    for (int i = 0; i < 3; ++i) {
        const double sigmaT = sPrime[i] + absorb[i];
        // With reduced scattering 0.9 and absorption 0.1, sigmaT is 1, so sigmaTr is about 0.548
        // and zr is 1; at index 1.5 zv is about 6.28.
        c.sigmaTr[i] = static_cast<float>(std::sqrt(3.0 * absorb[i] * sigmaT));
        c.zr[i] = static_cast<float>(1.0 / sigmaT);
        c.zv[i] = c.zr[i] + static_cast<float>(4.0 * a / (3.0 * sigmaT));
        c.f[i] = static_cast<float>(1.0 / kPi);
        sigmaS[i] = static_cast<float>(sPrime[i] / (1.0 - g));
        sigmaA[i] = static_cast<float>(absorb[i]);
    }
    c.sigmaS = QorColor(sigmaS[0], sigmaS[1], sigmaS[2], 1.0f);
    c.sigmaA = QorColor(sigmaA[0], sigmaA[1], sigmaA[2], 1.0f);
    return c;
}

// Adds the contributions of a real source at depth zr and a virtual one at height zv. The height
// is stored as a positive number, so both terms are summed.
QorColor QorSubsurfaceCoefficients::EvaluateProfile(const QorColor& colour, double k, double r) const {
    const float in[3] = {colour.r, colour.g, colour.b};
    float out[3];
    for (int i = 0; i < 3; ++i) {
        const double zrc = zr[i];
        const double zvc = zv[i];
        const double st = sigmaTr[i];
        const double dr = std::sqrt(zrc * zrc + r * r);
        const double dv = std::sqrt(zvc * zvc + r * r);
        const auto real = static_cast<float>(zrc * (st * dr + 1.0) * std::exp(-st * dr) / (dr * dr * dr));
        const auto virt = static_cast<float>(zvc * (st * dv + 1.0) * std::exp(-st * dv) / (dv * dv * dv));
        float p = 0.0f;
        // Each term is tested separately, so one that became NaN through 0 / 0 (zr and r both 0)
        // does not discard the other.
        p += std::isfinite(real) ? real : 0.0f;
        p += std::isfinite(virt) ? virt : 0.0f;
        p = f[i] * p;
        out[i] = static_cast<float>(k) * (in[i] * p);
    }
    return QorColor(out[0], out[1], out[2], colour.a);
}

int32_t QorSubsurfaceCoefficients::GetPointCount(double area) const {
    return GetSubsurfacePointCount(area, zr[0], zr[1], zr[2]);
}
