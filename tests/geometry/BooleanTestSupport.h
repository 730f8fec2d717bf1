/*
 * Builds placed operands for boolean tests and joins what an operation leaves of them into one
 * surface that can be checked. A Solid lists outward triangles over shared points, and MakeMesh
 * moves it by a Placement into a mesh with its grid built. Once an operation holds both cut
 * operands, Combine selects the triangles for a code in each and adds both to one Welded, which
 * shares points between the parts, so edges along the cut can pair up. IsClosed should hold before
 * Volume is read, since the volume sum of an open surface depends on where the origin lies.
 */
#pragma once

// Closed test solids as boolean meshes, placed by a rotation and an offset, and the checks the
// boolean tests share: closedness of a welded result and its enclosed volume.

#include "core/QorRandom.h"
#include "geometry/QorBooleanMesh.h"
#include "geometry/QorBooleanOperation.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace boolean_test {

constexpr double kPi = 3.141592653589793;

struct Placement {
    // Row by column, applied to column vectors; the default is the identity.
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    QorVector offset;

    // Rotates first, then shifts. The w of the input is ignored and the result gets w = 1.
    QorVector Apply(const QorVector& p) const {
        return {r[0][0] * p.x + r[0][1] * p.y + r[0][2] * p.z + offset.x,
                r[1][0] * p.x + r[1][1] * p.y + r[1][2] * p.z + offset.y,
                r[2][0] * p.x + r[2][1] * p.y + r[2][2] * p.z + offset.z, 1.0};
    }
    // A rotation about a unit axis drawn from the generator, by an angle drawn too.
    static Placement Random(QorRandom& random, const QorVector& offset) {
        auto u = [&random] { return random.Next() / 32767.0; };
        // Equal steps in z cut equal areas from a unit sphere, so z and phi drawn evenly spread
        // the axis evenly. The draws run z, phi, angle; another order gives other placements for
        // the same seed.
        const double z = 2.0 * u() - 1.0, phi = 2.0 * kPi * u(), s = std::sqrt(1.0 - z * z);
        const double x = s * std::cos(phi), y = s * std::sin(phi), angle = 2.0 * kPi * u();
        const double c = std::cos(angle), n = std::sin(angle), t = 1.0 - c;
        Placement p;
        // Rodrigues' rotation formula. The matrix is a pure rotation, so volumes and outward
        // winding survive it. For the z axis and a quarter turn, c = 0 and n = 1, which takes +x
        // to +y.
        p.r[0][0] = t * x * x + c, p.r[0][1] = t * x * y - n * z, p.r[0][2] = t * x * z + n * y;
        p.r[1][0] = t * x * y + n * z, p.r[1][1] = t * y * y + c, p.r[1][2] = t * y * z - n * x;
        p.r[2][0] = t * x * z - n * y, p.r[2][1] = t * y * z + n * x, p.r[2][2] = t * z * z + c;
        p.offset = offset;
        return p;
    }
};

// Triangles (outward, counter-clockwise) over points, with optional quad pairs: triangles 2k and
// 2k + 1 of a quad list share a face index.
struct Solid {
    std::vector<QorVector> points;
    std::vector<std::array<int32_t, 3>> triangles;
    bool quads = false;
};

inline Solid Box(double half) {
    Solid s;
    // The bits of i choose the signs of x, y and z: corner 5 is binary 101, so (+half, -half,
    // +half).
    for (int i = 0; i < 8; ++i)
        s.points.push_back({(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half, 1.0});
    // Corner loops seen counter-clockwise from outside, in the order -z, +z, -y, +y, -x, +x.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        // Both triangles share the diagonal f[0]-f[2] and run along it in opposite directions, as
        // a consistent winding needs. They must stay adjacent in the list for the quad pairing.
        s.triangles.push_back({f[0], f[1], f[2]});
        s.triangles.push_back({f[2], f[3], f[0]});
    }
    s.quads = true;
    return s;
}

// A latitude-longitude sphere.
inline Solid Sphere(double radius, int rings, int segments) {
    Solid s;
    // Each pole is a single point, so the caps are plain fans without zero-area triangles. With 4
    // rings and 8 segments the top is 0, the three circles are 1 to 24 and the bottom is 25.
    s.points.push_back({0, radius, 0, 1});
    for (int i = 1; i < rings; ++i) {
        const double t = kPi * i / rings;
        for (int j = 0; j < segments; ++j) {
            const double p = 2.0 * kPi * j / segments;
            s.points.push_back(
                {radius * std::sin(t) * std::cos(p), radius * std::cos(t), radius * std::sin(t) * std::sin(p), 1});
        }
    }
    s.points.push_back({0, -radius, 0, 1});
    const auto bottom = static_cast<int32_t>(s.points.size() - 1);
    // The modulo closes each circle: with 8 segments, at(1, 8) is point 1 again, not the first
    // point of the next circle.
    auto at = [segments](int i, int j) { return 1 + (i - 1) * segments + (j % segments); };
    for (int j = 0; j < segments; ++j)
        s.triangles.push_back({0, at(1, j + 1), at(1, j)});
    for (int i = 1; i + 1 < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            s.triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
            s.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        }
    for (int j = 0; j < segments; ++j)
        s.triangles.push_back({bottom, at(rings - 1, j), at(rings - 1, j + 1)});
    return s;
}

// A closed cylinder along y.
inline Solid Cylinder(double radius, double half, int segments) {
    Solid s;
    // Top and bottom points alternate: 2j lies on the upper rim and 2j + 1 straight below it.
    for (int j = 0; j < segments; ++j) {
        const double p = 2.0 * kPi * j / segments;
        s.points.push_back({radius * std::cos(p), half, radius * std::sin(p), 1});
        s.points.push_back({radius * std::cos(p), -half, radius * std::sin(p), 1});
    }
    s.points.push_back({0, half, 0, 1});
    s.points.push_back({0, -half, 0, 1});
    const auto top = static_cast<int32_t>(2 * segments), bottom = top + 1;
    for (int j = 0; j < segments; ++j) {
        // For 8 segments the last step has a = 14 and b = 0, which closes the side and both caps.
        const int a = 2 * j, b = 2 * ((j + 1) % segments);
        s.triangles.push_back({a, b, a + 1});
        s.triangles.push_back({b, b + 1, a + 1});
        s.triangles.push_back({top, b, a});
        s.triangles.push_back({bottom, a + 1, b + 1});
    }
    return s;
}

// Vertices are added in the solid's order, so its corner numbers serve as mesh indices. The grid
// is built last, so that no triangle enters it late.
inline std::unique_ptr<QorBooleanMesh> MakeMesh(const Solid& solid, const Placement& place) {
    auto mesh = std::make_unique<QorBooleanMesh>();
    for (const QorVector& p : solid.points) {
        QorBooleanVertexData d;
        d.position = place.Apply(p);
        mesh->AddVertex(d);
    }
    for (size_t i = 0; i < solid.triangles.size(); ++i) {
        QorBooleanTriangle t;
        for (int k = 0; k < 3; ++k) {
            t.corners[k] = solid.triangles[i][static_cast<size_t>(k)];
            // Read back from the mesh, because the solid's own points are not placed yet.
            t.positions[k] = mesh->GetVertex(t.corners[k]).vertex.position;
        }
        // In a quad list triangles 10 and 11 both get face 5; otherwise each triangle is its own
        // face and the quad index is -1.
        t.faceIndex = static_cast<int32_t>(solid.quads ? i / 2 : i);
        t.quadIndex = solid.quads ? t.faceIndex : -1;
        t.SetUp();
        mesh->AddTriangle(t);
    }
    mesh->BuildGrid();
    return mesh;
}

// A result as one welded triangle list: both parts' triangles with vertices merged within 1e-7.
struct Welded {
    std::vector<QorVector> points;
    std::vector<std::array<int32_t, 3>> triangles;

    void Add(const QorBooleanSurfaceData& part) {
        // Caches the welded index of each vertex of this part. Vertices are looked up on first
        // use, so those no triangle names never enter points.
        std::vector<int32_t> map(part.vertices.size(), -1);
        for (const auto& t : part.triangles) {
            std::array<int32_t, 3> w{};
            for (int k = 0; k < 3; ++k) {
                const auto v = static_cast<size_t>(t[static_cast<size_t>(k)]);
                if (map[v] < 0)
                    map[v] = Find(part.vertices[v].position);
                w[static_cast<size_t>(k)] = map[v];
            }
            // Welding can collapse a sliver. Corners 5, 5, 9 would add an edge from 5 to itself
            // with one use, and IsClosed would fail on a sound surface.
            if (w[0] != w[1] && w[1] != w[2] && w[0] != w[2])
                triangles.push_back(w);
        }
    }
    // Returns the first stored point found within 1e-7 on each axis, or stores p as a new one.
    // Points are never averaged, so the order of adding decides which position stands for a
    // cluster.
    int32_t Find(const QorVector& p) {
        const auto key = std::make_tuple(std::llround(p.x * 1e6), std::llround(p.y * 1e6), std::llround(p.z * 1e6));
        // Cells are 1e-6 wide, ten times the tolerance, so a match is at most one cell away. The
        // neighbours are needed: 0.46e-6 rounds to cell 0 and 0.54e-6 to cell 1, though they are
        // only 8e-8 apart.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = cells.find({std::get<0>(key) + dx, std::get<1>(key) + dy, std::get<2>(key) + dz});
                    if (it == cells.end())
                        continue;
                    for (int32_t i : it->second) {
                        const QorVector& q = points[static_cast<size_t>(i)];
                        if (std::fabs(q.x - p.x) < 1e-7 && std::fabs(q.y - p.y) < 1e-7 && std::fabs(q.z - p.z) < 1e-7)
                            return i;
                    }
                }
        points.push_back(p);
        cells[key].push_back(static_cast<int32_t>(points.size() - 1));
        return static_cast<int32_t>(points.size() - 1);
    }
    // Every undirected edge is used by exactly two triangles.
    bool IsClosed() const {
        std::map<std::pair<int32_t, int32_t>, int> uses;
        for (const auto& t : triangles)
            for (int k = 0; k < 3; ++k) {
                const int32_t a = t[static_cast<size_t>(k)], b = t[static_cast<size_t>((k + 1) % 3)];
                // The smaller index goes first, so 3-7 and 7-3 count as one edge.
                ++uses[{std::min(a, b), std::max(a, b)}];
            }
        for (const auto& [edge, count] : uses)
            if (count != 2)
                return false;
        // An empty result has no faulty edge, yet it must not pass as closed.
        return !triangles.empty();
    }
    // Sums the signed tetrahedra from the origin to each triangle, positive for outward winding.
    // Box(1) has 12 triangles of area 2 at distance 1, each giving 2/3, so 8 in all.
    double Volume() const {
        double v = 0.0;
        for (const auto& t : triangles) {
            const QorVector& a = points[static_cast<size_t>(t[0])];
            const QorVector& b = points[static_cast<size_t>(t[1])];
            const QorVector& c = points[static_cast<size_t>(t[2])];
            v += QorVector::Dot(a, QorVector::Cross(b, c)) / 6.0;
        }
        return v;
    }

    // Maps rounded coordinates to indices into points. Find extends both together; a point pushed
    // without its cell entry would never be matched.
    std::map<std::tuple<long long, long long, long long>, std::vector<int32_t>> cells;
};

// The result of the code as a welded solid (parts flipped as the codes ask).
inline Welded Combine(QorBooleanOperation& op, int32_t code, bool optimise = false) {
    Welded w;
    // Both selections come before the conversions that depend on them. Code 3 reverses A and code
    // 2 reverses B, so that the part bounding a hollow faces out of the result.
    op.GetCutA()->SelectByOperation(code);
    op.GetCutB()->SelectByOperation(code);
    w.Add(op.GetCutA()->ToSurfaceData(code == 3, optimise, 1e-5));
    w.Add(op.GetCutB()->ToSurfaceData(code == 2, optimise, 1e-5));
    return w;
}

} // namespace boolean_test
