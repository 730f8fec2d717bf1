// The photon store's k-nearest search against two references over seeded random maps: trying every
// photon (which photons are found), and the plain recursive walk of the balanced tree through the
// records' own links with a list scanned for its farthest entry (which radius the search ends with,
// since the radius narrows only when a photon meets a full list and so depends on the visiting order).

#include "PhotonTestSupport.h"

#include "render/QorPhotonArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Reference {
    const QorPhotonArray* store = nullptr;
    double at[3] = {0, 0, 0};
    int k = 0;
    double radiusSquared = 0.0;
    std::vector<const QorPhoton*> results;
    std::vector<double> distances;

    void Visit(uint32_t node, int depth) {
        if (node == 0)
            return;
        const QorPhoton& photon = store->GetPhoton(static_cast<int32_t>(node - 1));
        const int axis = depth % 3;
        const double d = at[axis] - photon.position[axis];
        if (d > 0.0) {
            Visit(photon.right, depth + 1);
            if (d * d < radiusSquared)
                Visit(photon.left, depth + 1);
        } else {
            Visit(photon.left, depth + 1);
            if (d * d < radiusSquared)
                Visit(photon.right, depth + 1);
        }
        if ((photon.flags & QorPhoton::kMerged) != 0)
            return;
        const double dx = at[0] - photon.position[0], dy = at[1] - photon.position[1], dz = at[2] - photon.position[2];
        const double s = dx * dx + dy * dy + dz * dz;
        if (!(s < radiusSquared))
            return;
        if (static_cast<int>(results.size()) < k) {
            results.push_back(&photon);
            distances.push_back(static_cast<float>(s));
            return;
        }
        size_t farthest = 0;
        for (size_t i = 1; i < distances.size(); ++i) {
            if (distances[i] > distances[farthest])
                farthest = i;
        }
        radiusSquared = distances[farthest];
        if (s < radiusSquared) {
            results[farthest] = &photon;
            distances[farthest] = static_cast<float>(s);
        }
    }
};

// The k nearest photons strictly inside the radius, by trying them all.
std::vector<const QorPhoton*> Nearest(const QorPhotonArray& store, const double at[3], int k, double radius) {
    std::vector<std::pair<double, const QorPhoton*>> inside;
    for (int32_t i = 0; i < store.GetCount(); ++i) {
        const QorPhoton& p = store.GetPhoton(i);
        const double dx = at[0] - p.position[0], dy = at[1] - p.position[1], dz = at[2] - p.position[2];
        const double s = dx * dx + dy * dy + dz * dz;
        if (s < radius * radius)
            inside.emplace_back(s, &p);
    }
    std::sort(inside.begin(), inside.end());
    std::vector<const QorPhoton*> nearest;
    for (size_t i = 0; i < inside.size() && static_cast<int>(i) < k; ++i)
        nearest.push_back(inside[i].second);
    std::sort(nearest.begin(), nearest.end());
    return nearest;
}

struct SearchCase {
    const char* where;
    int photons;
    int k;
    double radius;
    // The query points lie in the map's cube [-1, 1]^3 scaled by this: below 1 on the map, above 1 off it.
    double reach;
};

TEST(QorPhotonSearch, SameNearestPhotonsAsTryingEveryOneAndTheWalksRadius) {
    const SearchCase cases[] = {
        {"on the map, k 1", 2000, 1, 0.5, 0.9},
        {"on the map, k 8, small radius", 2000, 8, 0.1, 0.9},
        {"on the map, k 100", 20000, 100, 0.25, 0.9},
        {"on the map, k 100, radius holding fewer", 20000, 100, 0.05, 0.9},
        {"on the map, k 512, wide radius", 5000, 512, 3.0, 0.9},
        {"at the map's faces", 5000, 50, 0.3, 1.0},
        {"just off the map", 5000, 50, 0.6, 1.3},
        {"far off the map, radius reaching it", 3000, 64, 8.0, 4.0},
        {"far off the map, radius short of it", 3000, 64, 1.0, 4.0},
        {"more wanted than stored", 40, 100, 10.0, 1.0},
        {"one photon", 1, 4, 3.0, 1.0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.where);
        QorPhotonArray store;
        photon_test::Fill(store, photon_test::RandomPhotons(c.photons, 900u + static_cast<uint32_t>(c.photons)));
        std::mt19937 random(4242u + static_cast<uint32_t>(c.k));
        std::uniform_real_distribution<double> coordinate(-c.reach, c.reach);
        QorPhotonQuery query;
        int full = 0;
        for (int q = 0; q < 60; ++q) {
            double at[3] = {coordinate(random), coordinate(random), coordinate(random)};
            if (c.reach > 1.0) {
                // Pushed out of the cube along its largest coordinate.
                const int axis = std::abs(at[0]) >= std::abs(at[1]) && std::abs(at[0]) >= std::abs(at[2])
                                     ? 0
                                     : (std::abs(at[1]) >= std::abs(at[2]) ? 1 : 2);
                at[axis] = at[axis] < 0 ? -c.reach : c.reach;
            }
            query.Prepare(at[0], at[1], at[2], c.k, c.radius);
            store.Locate(query);
            std::vector<const QorPhoton*> found(query.results.begin(), query.results.begin() + query.found);
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, Nearest(store, at, c.k, c.radius)) << "query " << q;

            Reference reference;
            reference.store = &store;
            std::copy(at, at + 3, reference.at);
            reference.k = c.k;
            reference.radiusSquared = c.radius * c.radius;
            reference.Visit(store.GetRoot(), 0);
            EXPECT_EQ(query.radiusSquared, reference.radiusSquared) << "query " << q;
            full += query.found == c.k ? 1 : 0;
        }
        // Off the map with a short radius nothing is found; elsewhere most lists fill.
        if (c.radius * 1.5 < c.reach - 1.0) {
            EXPECT_EQ(full, 0);
        }
    }
}

} // namespace
