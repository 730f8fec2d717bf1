/*
 * Packs a unit direction into two bytes and unpacks it through a table of 256 by 256 precomputed
 * vectors. Encode cuts the polar angle to steps of pi/256 and the azimuth to steps of 2*pi/256;
 * Decode returns a pointer to the table's vector for that pair, so a round trip may be off by up
 * to one step in each angle.
 */
#include "render/QorPhoton.h"
#include "core/QorMath.h"

#include <cmath>
#include <memory>

namespace {

struct DirectionTable {
    std::unique_ptr<double[]> entries{new double[256 * 256 * 4]};
    DirectionTable() {
        for (int i = 0; i < 256; ++i) {
            const double theta = i * QorMath::kPi / 256.0;
            for (int j = 0; j < 256; ++j) {
                const double phi = j * 2.0 * QorMath::kPi / 256.0;
                double* entry = &entries[static_cast<size_t>((i * 256 + j) * 4)];
                entry[0] = std::sin(theta) * std::cos(phi);
                entry[1] = std::sin(theta) * std::sin(phi);
                entry[2] = std::cos(theta);
                entry[3] = 0.0;
            }
        }
    }
};

int Truncate(double value) {
    // NaN and values far outside the range would make the cast undefined.
    if (!(value > -1024.0))
        return 0;
    if (value > 1024.0)
        return 1024;
    return static_cast<int>(value);
}

} // namespace

void QorPhotonDirection::Encode(double x, double y, double z, uint8_t& theta, uint8_t& phi) {
    const double clampedZ = z > 1.0 ? 1.0 : (z < -1.0 ? -1.0 : z);
    int t = Truncate(std::acos(clampedZ) * (256.0 / QorMath::kPi));
    int p = Truncate(std::atan2(y, x) * (256.0 / (2.0 * QorMath::kPi)));
    if (t > 255)
        t = 255;
    if (t < 0)
        t = 0;
    if (p > 255)
        p = 255;
    // The cut goes towards zero, so an azimuth of -1 radian gives -40.7, becomes -40 and wraps to
    // 216.
    if (p < 0)
        p += 256;
    theta = static_cast<uint8_t>(t);
    phi = static_cast<uint8_t>(p);
}

const double* QorPhotonDirection::Decode(uint8_t theta, uint8_t phi) {
    static const DirectionTable table;
    return &table.entries[static_cast<size_t>((theta * 256 + phi) * 4)];
}
