/*
 * Turns material parameters into the numbers subsurface rendering needs. The fit searches for the
 * reduced albedo whose dipole reflectance matches the wanted one, then uses the mean free path to
 * scale it into coefficients. The point count works from area and mean free path alone, taking the
 * channel that needs the most points. Nothing is kept between calls.
 */
#include "core/QorMaterialFits.h"

#include "core/QorMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kAlbedoMin = 1e-14;
constexpr double kAlbedoMax = 0.99999999999999;
constexpr int kFitRounds = 4096;

// An area of 100 with a mean free path of 1 gives 31.83, so 31 points. The path is squared, so its
// sign has no effect.
int32_t ChannelPointCount(double area, float meanFreePath) {
    const double ell = meanFreePath;
    const double count = area / (QorMath::kPi * ell * ell);
    // Written so that infinity and NaN take the first branch, before any conversion.
    if (!(count < static_cast<double>(QOR_SUBSURFACE_POINTS_MAX)))
        return QOR_SUBSURFACE_POINTS_MAX;
    if (count <= 0.0)
        return 0;
    return static_cast<int32_t>(count);
}

} // namespace

int32_t GetPreviewSize(int32_t sizeCode) {
    static constexpr int32_t kSizes[5] = {16, 32, 64, 128, 256};
    if (sizeCode < 0 || sizeCode > 4)
        return 0;
    return kSizes[sizeCode];
}

void FitSubsurfaceChannel(double ior, double meanFreePath, double reflectance, double& scattering, double& absorption) {
    if (!(ior > 0.0) || !std::isfinite(ior))
        ior = 1.0;
    const double fdr = -1.44 / (ior * ior) + 0.71 / ior + 0.668 + 0.0636 * ior;
    const double k = (1.0 + fdr) / (1.0 - fdr) * 4.0 / 3.0;
    // The dipole formula carries a factor of one half; doubling the target once spares halving r
    // in each round.
    const double target = 2.0 * reflectance;

    double albedo = 0.5;
    for (int round = 1;; ++round) {
        const double s = std::sqrt(3.0 * (1.0 - albedo));
        const double r = albedo * std::exp(-s) * (1.0 + std::exp(-k * s));
        // r grows with the albedo, so stepping by a thousandth of the error moves towards the
        // target from either side.
        if (r > target)
            albedo -= (r - target) * 0.001;
        else
            albedo += (target - r) * 0.001;
        // Written so that a value that is not a number lands on the lower bound.
        if (!(albedo >= kAlbedoMin))
            albedo = kAlbedoMin;
        else if (albedo > kAlbedoMax)
            albedo = kAlbedoMax;
        if (round > kFitRounds || !(std::fabs(r - target) > 1e-7))
            break;
    }

    if (!(meanFreePath > 0.0)) {
        scattering = absorption = std::numeric_limits<double>::infinity();
        return;
    }
    // The mean free path is the inverse of extinction · sqrt(3(1 - albedo)), solved here for
    // extinction. The upper clamp on the albedo keeps the root above 0.
    const double extinction = 1.0 / (meanFreePath * std::sqrt(3.0 * (1.0 - albedo)));
    scattering = albedo * extinction;
    absorption = extinction - scattering;
}

int32_t GetSubsurfacePointCount(double area, float meanFreePathRed, float meanFreePathGreen, float meanFreePathBlue) {
    if (!(area > 0.0))
        return 0;
    return std::max({ChannelPointCount(area, meanFreePathGreen), ChannelPointCount(area, meanFreePathBlue),
                     ChannelPointCount(area, meanFreePathRed)});
}
