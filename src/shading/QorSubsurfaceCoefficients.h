#pragma once

#include "core/QorColor.h"

#include <cstdint>

// The dipole diffusion coefficients of a material's subsurface scattering, per colour channel
// (red, green, blue), derived from its index of refraction, translucency (diffuse mean free path),
// reflectance colour and anisotropy. A plain value: the renderer computes one per material and
// frame into a table of its own, so render threads never write to the material.
struct QorSubsurfaceCoefficients {
    float sigmaTr[3] = {0.0f, 0.0f, 0.0f};
    float zr[3] = {0.0f, 0.0f, 0.0f};
    float zv[3] = {0.0f, 0.0f, 0.0f};
    float f[3] = {0.0f, 0.0f, 0.0f};
    QorColor sigmaS{0.0f, 0.0f, 0.0f, 1.0f};
    QorColor sigmaA{0.0f, 0.0f, 0.0f, 1.0f};

    static constexpr double kPi = 3.141592653589793;

    // Diffuse Fresnel reflectance and the boundary term A = (1 + Fdr) / (1 - Fdr) of the IOR.
    static double DiffuseFresnel(double ior);
    static double BoundaryTerm(double ior);
    // Per channel the fit of FitSubsurfaceChannel (core), then the dipole's depths and factor.
    static QorSubsurfaceCoefficients Compute(double ior, double translucency, const QorColor& reflectance,
                                             double anisotropy);

    // The dipole's diffuse reflectance at distance r, per channel, times the colour and k; alpha
    // is the colour's. A term that is not finite (a mean free path of 0) adds nothing.
    QorColor EvaluateProfile(const QorColor& colour, double k, double r) const;
    // The sample points a surface of the area needs: the largest of area / (π zr²) over the
    // channels (GetSubsurfacePointCount of core, with its bounds).
    int32_t GetPointCount(double area) const;
};
