#pragma once

#include <cmath>
#include <cstdint>

// The motion-blur times a ray is traced at: n = trunc(S × w) + 1 samples for S samples of the
// camera and the ray's time-sample weight w, evenly spaced in (-1, 1) and centred on 0:
// t_k = k·e + e - 1 with e = 2 / (n + 1), so one sample lies at 0. A jitter in [-0.5, 0.5] moves a
// sample by that many spacings.
struct QorTimeSamples {
    // Guards a weight or sample count that would make the loop endless.
    static constexpr int32_t kMaxSamples = 4096;

    int32_t count = 1;
    double spacing = 1.0;

    static QorTimeSamples Make(int32_t samples, double weight) {
        QorTimeSamples t;
        const double n = std::trunc(static_cast<double>(samples) * weight) + 1.0;
        t.count = n >= 1.0 ? (n <= kMaxSamples ? static_cast<int32_t>(n) : kMaxSamples) : 1;
        t.spacing = 2.0 / (t.count + 1);
        return t;
    }
    double Time(int32_t k, double jitter = 0.0) const { return k * spacing + (spacing - 1.0) + jitter * spacing; }
};
