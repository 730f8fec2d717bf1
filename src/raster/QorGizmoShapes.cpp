/*
 * Generates the gizmo solids as unindexed triangle lists already placed in world space, with the
 * lighting baked into the vertex colours. Build chooses a generator and gives it a Builder, which
 * places local points, shades local normals and collects the vertices. The ball and the lathed
 * shapes first lay out their points as pole, rings, pole, and RingMesh joins them, so that layout
 * must be kept by whoever calls it. Colours come from normals supplied by the generators, not from
 * the order of a triangle's corners.
 */
#include "raster/QorGizmoShapes.h"

#include "raster/QorDrawConversions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace QorGizmoShapes {
namespace {

constexpr double kPi = std::numbers::pi;

// Collects triangles for one placement. It keeps a reference to the Placement, which must
// therefore outlive it.
class Builder {
public:
    explicit Builder(const Placement& p) : p_(p) {}

    QorVector Place(double x, double y, double z) const {
        // w 0 drops the transform's translation; the position is added separately on the next
        // line.
        const QorVector v = QorMatrix::Transform(p_.transform, QorVector(x, y, z, 0.0));
        return QorVector(v.x + p_.position.x, v.y + p_.position.y, v.z + p_.position.z, 1.0);
    }
    uint32_t Color(double nx, double ny, double nz) const {
        // Normals go through the same matrix as points, which keeps them perpendicular for
        // rotations and uniform scales but not for uneven ones. The result is normalised, so
        // callers may pass normals of any length other than zero.
        const QorVector n = QorMatrix::Transform(p_.transform, QorVector(nx, ny, nz, 0.0)).Normalized();
        const QorColor c = Shade(n, p_.viewDirection, p_.color);
        return PackD3DColor(c.r, c.g, c.b, c.a);
    }
    void Add(const QorVector& a, const QorVector& b, const QorVector& c, uint32_t ca, uint32_t cb, uint32_t cc) {
        for (const auto& [v, color] : {std::pair{a, ca}, std::pair{b, cb}, std::pair{c, cc}})
            out.push_back({float(v.x), float(v.y), float(v.z), color});
    }
    void Flat(const QorVector& a, const QorVector& b, const QorVector& c, uint32_t color) {
        Add(a, b, c, color, color, color);
    }
    // Two flat triangles over a quad a b c d (in order around it).
    void Quad(const QorVector& a, const QorVector& b, const QorVector& c, const QorVector& d, uint32_t color) {
        // Split along the diagonal a to c; corners given out of order around the quad would make
        // the two triangles overlap.
        Flat(a, b, c, color);
        Flat(a, c, d, color);
    }

    std::vector<Vertex> out;

private:
    const Placement& p_;
};

void Box(Builder& b) {
    std::array<QorVector, 8> c;
    // The bits of the index choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // binary 101, so it lies at (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        c[size_t(i)] = b.Place((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1);
    static constexpr double kNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    // The two triangles of a face run opposite ways round, as 0 1 3 and 0 2 3 do, so corner order
    // cannot be used to tell front from back.
    static constexpr int kTriangles[12][3] = {{0, 1, 3}, {0, 2, 3}, {4, 5, 7}, {4, 6, 7}, {0, 1, 5}, {0, 4, 5},
                                              {2, 3, 7}, {2, 6, 7}, {0, 2, 6}, {0, 4, 6}, {1, 3, 7}, {1, 5, 7}};
    for (int t = 0; t < 12; ++t) {
        // Two triangles in a row share a face: triangles 4 and 5 take normal 2, (0, -1, 0), and
        // use corners 0, 1, 4 and 5, which all have y = -1. Reordering either table means
        // reordering the other.
        const auto& n = kNormals[t / 2];
        b.Flat(c[size_t(kTriangles[t][0])], c[size_t(kTriangles[t][1])], c[size_t(kTriangles[t][2])],
               b.Color(n[0], n[1], n[2]));
    }
}

// Points in rings with a pole at each end, m points per ring: fans at the poles, quads between rings.
void RingMesh(Builder& b, const std::vector<QorVector>& points, const std::vector<uint32_t>& colors, int m) {
    // The ball's 58 points with m = 8 give (58 - 2) / 8 = 7 rings. At least one ring is needed, or
    // the fan at the last pole would index before the array.
    const int rings = (int(points.size()) - 2) / m;
    // Index 0 is the first pole, hence the 1. The remainder closes a ring: with m = 8, at(0, 8) is
    // point 1 again.
    const auto at = [m](int ring, int j) { return 1 + ring * m + (j % m); };
    const int last = int(points.size()) - 1;
    for (int j = 0; j < m; ++j)
        b.Add(points[0], points[size_t(at(0, j))], points[size_t(at(0, j + 1))], colors[0], colors[size_t(at(0, j))],
              colors[size_t(at(0, j + 1))]);
    // Seven rings of 8 give 6 bands of 16 triangles, and with the two fans of 8 that makes 112.
    for (int r = 0; r + 1 < rings; ++r)
        for (int j = 0; j < m; ++j) {
            const int a = at(r, j), c = at(r, j + 1), d = at(r + 1, j), e = at(r + 1, j + 1);
            b.Add(points[size_t(a)], points[size_t(c)], points[size_t(e)], colors[size_t(a)], colors[size_t(c)],
                  colors[size_t(e)]);
            b.Add(points[size_t(a)], points[size_t(e)], points[size_t(d)], colors[size_t(a)], colors[size_t(e)],
                  colors[size_t(d)]);
        }
    for (int j = 0; j < m; ++j) {
        const int a = at(rings - 1, j), c = at(rings - 1, j + 1);
        b.Add(points[size_t(a)], points[size_t(c)], points[size_t(last)], colors[size_t(a)], colors[size_t(c)],
              colors[size_t(last)]);
    }
}

// On a unit sphere about the origin a point is its own normal, so one set of coordinates serves
// for both. The poles lie on Y and are added once each, outside the loops, as RingMesh expects.
void Ball(Builder& b) {
    std::vector<QorVector> points;
    std::vector<uint32_t> colors;
    const auto add = [&](double x, double y, double z) {
        points.push_back(b.Place(x, y, z));
        colors.push_back(b.Color(x, y, z));
    };
    add(0, 1, 0);
    // Rings lie 22.5 degrees apart from pole to pole; i = 0 and i = 8 would collapse onto the
    // poles and are left out.
    for (int i = 1; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            add(std::cos(j * kPi / 4) * std::sin(i * kPi / 8), std::cos(i * kPi / 8),
                std::sin(j * kPi / 4) * std::sin(i * kPi / 8));
    add(0, -1, 0);
    RingMesh(b, points, colors, 8);
}

// A point with its coordinates given along (axis, first across, second across).
std::array<double, 3> Axial(int axis, double along, double u, double v) {
    switch (axis) {
    case 0:
        return {along, u, v};
    case 1:
        return {u, along, v};
    default:
        return {u, v, along};
    }
}

// The base is a circle of radius 1 about the local origin and the tip lies 2 along the axis, so
// the placement's position is the centre of the base, not of the solid.
void Cone(Builder& b, int axis) {
    std::array<QorVector, 16> rim;
    std::array<uint32_t, 16> colors;
    for (int k = 0; k < 16; ++k) {
        const double a = k * 2 * kPi / 16;
        const auto p = Axial(axis, 0.0, std::cos(a), std::sin(a));
        rim[size_t(k)] = b.Place(p[0], p[1], p[2]);
        // The side falls 2 along the axis for each 1 outwards, and (0.5 along, 1 out) is
        // perpendicular to that slope: 0.5 · 2 - 1 · 1 = 0.
        const auto n = Axial(axis, 0.5, std::cos(a), std::sin(a));
        colors[size_t(k)] = b.Color(n[0], n[1], n[2]);
    }
    const auto tip = Axial(axis, 2.0, 0.0, 0.0);
    const QorVector apex = b.Place(tip[0], tip[1], tip[2]);
    const QorVector centre = b.Place(0, 0, 0);
    const auto down = Axial(axis, -1.0, 0.0, 0.0);
    const uint32_t base = b.Color(down[0], down[1], down[2]);
    for (int k = 0; k < 16; ++k) {
        const size_t n = size_t((k + 1) % 16);
        // The tip has no single normal, so each side triangle gives it the colour of its first rim
        // point.
        b.Add(apex, rim[size_t(k)], rim[n], colors[size_t(k)], colors[size_t(k)], colors[n]);
        // The base repeats the rim points with one flat colour, which keeps the edge between side
        // and base sharp.
        b.Flat(centre, rim[size_t(k)], rim[n], base);
    }
}

// The solid points along +X, with the hood at that end; DrawCameraHelper relies on this when it
// turns +X onto the line of sight.
void CameraBody(Builder& b) {
    // Body box and hood: their corners by face with one colour each.
    const auto face = [&b](const std::array<std::array<double, 3>, 4>& q, double nx, double ny, double nz) {
        b.Quad(b.Place(q[0][0], q[0][1], q[0][2]), b.Place(q[1][0], q[1][1], q[1][2]),
               b.Place(q[2][0], q[2][1], q[2][2]), b.Place(q[3][0], q[3][1], q[3][2]), b.Color(nx, ny, nz));
    };
    const double x0 = -4, x1 = 4, y = 2, z = 2;
    face({{{x0, -y, -z}, {x1, -y, -z}, {x1, -y, z}, {x0, -y, z}}}, 0, -1, 0);
    face({{{x0, y, -z}, {x1, y, -z}, {x1, y, z}, {x0, y, z}}}, 0, 1, 0);
    face({{{x0, -y, -z}, {x1, -y, -z}, {x1, y, -z}, {x0, y, -z}}}, 0, 0, -1);
    face({{{x0, -y, z}, {x1, -y, z}, {x1, y, z}, {x0, y, z}}}, 0, 0, 1);
    face({{{x0, -y, -z}, {x0, y, -z}, {x0, y, z}, {x0, -y, z}}}, -1, 0, 0);
    face({{{x1, -y, -z}, {x1, y, -z}, {x1, y, z}, {x1, -y, z}}}, 1, 0, 0);
    // The hood widens from half-size 1 at x = 4 to 2 at x = 6.
    face({{{4, -1, -1}, {6, -2, -2}, {6, -2, 2}, {4, -1, 1}}}, -0.5, -0.866, 0);
    // The numbers (-0.5, 0.866) form a unit normal leaning back from the widening side, close to
    // the exact (-0.447, 0.894).
    face({{{4, 1, -1}, {6, 2, -2}, {6, 2, 2}, {4, 1, 1}}}, -0.5, 0.866, 0);
    face({{{4, -1, -1}, {6, -2, -2}, {6, 2, -2}, {4, 1, -1}}}, -0.5, 0, -0.866);
    face({{{4, -1, 1}, {6, -2, 2}, {6, 2, 2}, {4, 1, 1}}}, -0.5, 0, 0.866);
    face({{{4, -1, -1}, {4, 1, -1}, {4, 1, 1}, {4, -1, 1}}}, -1, 0, 0);
    face({{{6, -2, -2}, {6, 2, -2}, {6, 2, 2}, {6, -2, 2}}}, 1, 0, 0);
    // Two reels: discs of radius 2 between z = -1 and 1.
    for (const double cx : {-2.0, 2.0}) {
        // With radius 2, a centre at y = -4 makes the reels touch the body's face at y = -2, and
        // centres 4 apart in x make them touch each other.
        const double cy = -4.0;
        std::array<QorVector, 16> back, front;
        std::array<uint32_t, 16> rimColors;
        for (int k = 0; k < 16; ++k) {
            const double a = k * 2 * kPi / 16;
            back[size_t(k)] = b.Place(cx + 2 * std::cos(a), cy + 2 * std::sin(a), -1);
            front[size_t(k)] = b.Place(cx + 2 * std::cos(a), cy + 2 * std::sin(a), 1);
            // Rim normals point straight out and are blended around the edge, while the two discs
            // below get one flat colour each.
            rimColors[size_t(k)] = b.Color(std::cos(a), std::sin(a), 0);
        }
        const QorVector backCentre = b.Place(cx, cy, -1), frontCentre = b.Place(cx, cy, 1);
        const uint32_t backColor = b.Color(0, 0, -1), frontColor = b.Color(0, 0, 1);
        for (int k = 0; k < 16; ++k) {
            const size_t n = size_t((k + 1) % 16);
            b.Flat(backCentre, back[size_t(k)], back[n], backColor);
            b.Flat(frontCentre, front[size_t(k)], front[n], frontColor);
        }
        for (int k = 0; k < 16; ++k) {
            const size_t n = size_t((k + 1) % 16);
            b.Add(back[size_t(k)], back[n], front[n], rimColors[size_t(k)], rimColors[n], rimColors[n]);
            b.Add(back[size_t(k)], front[n], front[size_t(k)], rimColors[size_t(k)], rimColors[n],
                  rimColors[size_t(k)]);
        }
    }
}

// Each pair is (radius, height), stored as x and y with z zero, because BuildLathe takes the
// radius from x and z and the height from y.
std::vector<QorVector> Profile(std::initializer_list<std::pair<double, double>> points) {
    std::vector<QorVector> out;
    for (const auto& [r, h] : points)
        out.emplace_back(r, h, 0.0, 1.0);
    return out;
}

} // namespace

QorColor Shade(const QorVector& normal, const QorVector& d, const QorColor& base) {
    // The view direction points away from the viewer, so a normal facing the viewer has a negative
    // dot product, hence the minus sign. Both vectors should be of unit length; a longer one can
    // push the factor above 1.
    const double s = std::max(0.0, -(normal.x * d.x + normal.y * d.y + normal.z * d.z));
    // A normal 60 degrees off the viewer gives s = 0.5 and so 0.625 of the base colour.
    const float f = float(0.25 + 0.75 * s);
    return QorColor(f * base.r, f * base.g, f * base.b, kAlpha);
}

QorMatrix TurnOnto(const QorVector& from, const QorVector& to, const QorVector& halfTurnAxis) {
    // A cosine of 0.999 is about 2.6 degrees; smaller turns are dropped.
    constexpr double kNearly = 0.999;
    const double cosine = from.x * to.x + from.y * to.y + from.z * to.z;
    if (cosine > kNearly)
        return MatrixIdentity();
    // Nearly opposite vectors have a cross product close to zero and so no dependable axis, which
    // is why the caller supplies one. It must be perpendicular to from for the half turn to reach
    // to.
    if (cosine < -kNearly)
        return MatrixRotationAxis(halfTurnAxis, 180.0);
    const QorVector axis = QorVector::Cross(from, to).Normalized();
    // The early returns keep the cosine within ±0.999, inside the domain of acos. The angle is
    // converted to degrees, as in the half turn above.
    return MatrixRotationAxis(axis, std::acos(cosine) * 180.0 / kPi);
}

std::vector<Vertex> BuildLathe(const std::vector<QorVector>& profile, int segments, int axis,
                               const Placement& placement) {
    Builder b(placement);
    const int n = int(profile.size()) - 1;
    // Fewer than three profile points leave no ring between the poles, which RingMesh cannot join.
    if (n < 2 || segments < 3)
        return {};
    std::vector<QorVector> points;
    std::vector<uint32_t> colors;
    const auto add = [&](double h, double r, double a, const std::array<double, 3>& normal) {
        const auto p = Axial(axis, h, r * std::cos(a), r * std::sin(a));
        points.push_back(b.Place(p[0], p[1], p[2]));
        colors.push_back(b.Color(normal[0], normal[1], normal[2]));
    };
    const auto radius = [&](int k) { return std::hypot(profile[size_t(k)].x, profile[size_t(k)].z); };
    // The ends are put on the axis at radius 0 whatever radius the profile gives. The first is lit
    // as facing up the axis and the last as facing down it, so a profile must run from its high
    // end to its low end.
    add(profile[0].y, 0.0, 0.0, Axial(axis, 1.0, 0.0, 0.0));
    for (int k = 1; k < n; ++k) {
        // The normal is perpendicular to the line between the neighbouring profile points. For the
        // bulb's second point, the neighbours (0, 2) and (1.7, 1) give e = 1 and g = 1.7, so it
        // leans 1.7 along the axis for 1 outwards. Taking the absolute height keeps the outward
        // part from turning inwards.
        const double e = std::abs(profile[size_t(k + 1)].y - profile[size_t(k - 1)].y);
        const double g = radius(k + 1) - radius(k - 1);
        for (int i = 0; i < segments; ++i) {
            const double a = i * 2 * kPi / segments;
            const auto normal = Axial(axis, g, e * std::cos(a), e * std::sin(a));
            add(profile[size_t(k)].y, radius(k), a, normal);
        }
    }
    add(profile[size_t(n)].y, 0.0, 0.0, Axial(axis, -1.0, 0.0, 0.0));
    RingMesh(b, points, colors, segments);
    // A member is not moved implicitly on return; without std::move the vertices would be copied.
    return std::move(b.out);
}

std::vector<Vertex> Build(int32_t shape, const Placement& placement) {
    Builder b(placement);
    switch (shape) {
    case kBox:
        Box(b);
        break;
    case kBall:
        Ball(b);
        break;
    case kConeX:
    case kConeY:
    case kConeZ:
        // The three cone values must stay consecutive and in X, Y, Z order, since the difference
        // is used as the axis number 0, 1 or 2.
        Cone(b, shape - kConeX);
        break;
    case kCamera:
        CameraBody(b);
        break;
    case kBulb:
        return BuildLathe(
            Profile({{0, 2}, {1, 1.7}, {1.7, 1}, {1.9, 0.7}, {2, 0}, {1.9, -0.7}, {1.7, -1}, {1, -1.7}, {0, -2}}), 16,
            1, placement);
    case kLamp:
        // The wide mouth is at the -Y end, which is why the light helper turns -Y onto the light's
        // direction.
        return BuildLathe(
            Profile({{0, 4}, {1.2, 4}, {1.6, 3.2}, {1.6, -0.8}, {3.6, -2.4}, {4, -3.2}, {3.6, -4}, {0.4, -4}, {0, -4}}),
            16, 1, placement);
    default:
        break;
    }
    return std::move(b.out);
}

} // namespace QorGizmoShapes
