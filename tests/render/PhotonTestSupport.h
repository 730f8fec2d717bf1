#pragma once

// Seeded photon sets and a brute-force nearest search for the photon store and estimate tests.

#include "render/QorPhotonArray.h"

#include <algorithm>
#include <random>
#include <vector>

namespace photon_test {

inline QorPhoton MakePhoton(float x, float y, float z, float power = 1.0f) {
    QorPhoton photon;
    photon.position[0] = x;
    photon.position[1] = y;
    photon.position[2] = z;
    photon.power[0] = photon.power[1] = photon.power[2] = power;
    // Normal +z: theta code 0.
    return photon;
}

// count photons uniformly in the cube [-1, 1]^3.
inline std::vector<QorPhoton> RandomPhotons(int count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::vector<QorPhoton> photons;
    for (int i = 0; i < count; ++i)
        photons.push_back(MakePhoton(coordinate(random), coordinate(random), coordinate(random)));
    return photons;
}

inline void Fill(QorPhotonArray& store, const std::vector<QorPhoton>& photons) {
    store.Init(static_cast<int32_t>(photons.size()) + 1);
    for (const QorPhoton& photon : photons)
        store.Store(photon, 0.0);
    store.Balance();
}

// The squared distances of the k nearest photons strictly inside the radius, ascending.
inline std::vector<float> BruteNearest(const QorPhotonArray& store, const double* at, int k, double radius) {
    std::vector<float> all;
    for (int32_t i = 0; i < store.GetCount(); ++i) {
        const QorPhoton& p = store.GetPhoton(i);
        if ((p.flags & QorPhoton::kMerged) != 0)
            continue;
        const double dx = at[0] - p.position[0], dy = at[1] - p.position[1], dz = at[2] - p.position[2];
        const double s = dx * dx + dy * dy + dz * dz;
        if (s < radius * radius)
            all.push_back(static_cast<float>(s));
    }
    std::sort(all.begin(), all.end());
    if (static_cast<int>(all.size()) > k)
        all.resize(static_cast<size_t>(k));
    return all;
}

inline std::vector<float> Found(const QorPhotonQuery& query) {
    std::vector<float> found(query.distances.begin(), query.distances.begin() + query.found);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace photon_test
