#pragma once

// The meshes and rays the render-mesh benchmarks share with their peer programs: an icosahedron
// subdivided level times (20 * 4^level triangles: 81,920 at level 6, 1,310,720 at level 8) with
// its vertices on the unit sphere moved radially by seeded noise, and the camera rays of a
// 1024 x 768 image of it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace bench_sphere {

struct Mesh {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<uint32_t, 3>> triangles;
};

inline Mesh NoisySphere(int level) {
    const double g = (1.0 + std::sqrt(5.0)) / 2.0;
    Mesh mesh;
    mesh.points = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                   {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    mesh.triangles = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                      {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                      {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    auto unit = [](std::array<double, 3> p) {
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        return std::array<double, 3>{p[0] / length, p[1] / length, p[2] / length};
    };
    for (auto& p : mesh.points)
        p = unit(p);
    for (int step = 0; step < level; ++step) {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
        auto middle = [&](uint32_t a, uint32_t b) {
            const auto key = std::minmax(a, b);
            const auto found = middles.find(key);
            if (found != middles.end())
                return found->second;
            const auto& p = mesh.points[a];
            const auto& q = mesh.points[b];
            mesh.points.push_back(unit({p[0] + q[0], p[1] + q[1], p[2] + q[2]}));
            const uint32_t index = static_cast<uint32_t>(mesh.points.size() - 1);
            middles.emplace(key, index);
            return index;
        };
        std::vector<std::array<uint32_t, 3>> finer;
        finer.reserve(mesh.triangles.size() * 4);
        for (const auto& t : mesh.triangles) {
            const uint32_t ab = middle(t[0], t[1]), bc = middle(t[1], t[2]), ca = middle(t[2], t[0]);
            finer.push_back({t[0], ab, ca});
            finer.push_back({t[1], bc, ab});
            finer.push_back({t[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        mesh.triangles = std::move(finer);
    }
    std::mt19937 random(4201u);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    for (auto& p : mesh.points) {
        const double scale = 1.0 + noise(random);
        p = {p[0] * scale, p[1] * scale, p[2] * scale};
    }
    return mesh;
}

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Origin (0, 0, 3) and the unit direction through pixel index % (1024 * 768); a stride through the
// image keeps consecutive rays apart, as in a render that shares pixels among workers.
inline void CameraRay(int64_t index, double origin[3], double direction[3]) {
    const int64_t pixel = (index * 7919) % (kWidth * kHeight);
    const double x = (static_cast<double>(pixel % kWidth) + 0.5) / kWidth * 2.0 - 1.0;
    const double y = ((static_cast<double>(pixel / kWidth) + 0.5) / kHeight * 2.0 - 1.0) * 0.75;
    const double d[3] = {0.6 * x, 0.6 * y, -1.0};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    origin[0] = 0.0, origin[1] = 0.0, origin[2] = 3.0;
    for (int a = 0; a < 3; ++a)
        direction[a] = d[a] / length;
}

// Incoherent rays, as secondary bounces give: an origin anywhere in the cube [-1.5, 1.5]^3 round
// the sphere and a direction uniform over the sphere of directions, both hashed from the index.
inline void IncoherentRay(int64_t index, double origin[3], double direction[3]) {
    uint64_t state = static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    auto next = [&state]() {
        state ^= state >> 31;
        state *= 0xBF58476D1CE4E5B9ull;
        state ^= state >> 29;
        state *= 0x94D049BB133111EBull;
        state ^= state >> 32;
        return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
    };
    for (int a = 0; a < 3; ++a)
        origin[a] = 3.0 * next() - 1.5;
    const double z = 2.0 * next() - 1.0;
    const double phi = 6.283185307179586 * next();
    const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
    direction[0] = r * std::cos(phi);
    direction[1] = r * std::sin(phi);
    direction[2] = z;
}

// Kind 0: camera rays; 1: incoherent rays.
inline void BenchRay(int kind, int64_t index, double origin[3], double direction[3]) {
    if (kind == 0)
        CameraRay(index, origin, direction);
    else
        IncoherentRay(index, origin, direction);
}

} // namespace bench_sphere
