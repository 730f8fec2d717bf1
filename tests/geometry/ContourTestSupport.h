#pragma once

// Contours for the triangulator tests, the odd-winding region they bound, and checks on a
// triangulation: its area and whether each triangle lies in the region.

#include "core/QorVector.h"
#include "geometry/QorTriangulation.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace contour_test {

using Contour = std::vector<QorVector>;

struct Shape {
    std::string name;
    std::vector<Contour> contours;
};

inline QorVector P(double x, double y) {
    return QorVector(x, y, 0.0, 1.0);
}

inline Contour Square(double x0, double y0, double size, bool clockwise = false) {
    Contour c = {P(x0, y0), P(x0 + size, y0), P(x0 + size, y0 + size), P(x0, y0 + size)};
    return clockwise ? Contour(c.rbegin(), c.rend()) : c;
}

// A disc outline of n points, counter-clockwise.
inline Contour Circle(double cx, double cy, double r, int n) {
    Contour c;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.141592653589793 * i / n;
        c.push_back(P(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return c;
}

// A comb of `teeth` teeth, each one unit wide with one-unit gaps, `height` tall on a base one unit
// high; counter-clockwise.
inline Contour Comb(int teeth, double height) {
    Contour c = {P(0, 0), P(2.0 * teeth - 1.0, 0)};
    for (int t = teeth - 1; t >= 0; --t) {
        const double x = 2.0 * t;
        c.push_back(P(x + 1.0, 1.0 + height));
        c.push_back(P(x, 1.0 + height));
        if (t > 0) {
            c.push_back(P(x, 1.0));
            c.push_back(P(x - 1.0, 1.0));
        }
    }
    return c;
}

// A band spiralling out `turns` times, `n` points per side, counter-clockwise; width 0.5.
inline Contour Spiral(int n, double turns) {
    Contour inner, outer;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.141592653589793 * turns * i / (n - 1);
        const double r = 1.0 + a / 3.141592653589793;
        inner.push_back(P(r * std::cos(a), r * std::sin(a)));
        outer.push_back(P((r + 0.5) * std::cos(a), (r + 0.5) * std::sin(a)));
    }
    Contour c(outer.begin(), outer.end());
    c.insert(c.end(), inner.rbegin(), inner.rend());
    return c;
}

inline double SignedArea(const Contour& c) {
    double a = 0.0;
    for (size_t i = 0; i < c.size(); ++i) {
        const QorVector& p = c[i];
        const QorVector& q = c[(i + 1) % c.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2.0;
}

inline double Perimeter(const Contour& c) {
    double l = 0.0;
    for (size_t i = 0; i < c.size(); ++i)
        l += std::hypot(c[(i + 1) % c.size()].x - c[i].x, c[(i + 1) % c.size()].y - c[i].y);
    return l;
}

// Inside the odd-winding region: an odd number of contour edges cross the ray to +x.
inline bool InsideOdd(const std::vector<Contour>& contours, double x, double y) {
    bool inside = false;
    for (const Contour& c : contours) {
        if (c.size() < 3)
            continue;
        for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
            const QorVector& a = c[i];
            const QorVector& b = c[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
    }
    return inside;
}

// Twice the signed area of triangle t (positive counter-clockwise seen from +z).
inline double TriangleArea2(const QorTriangulation& r, int32_t t) {
    const QorVector& a = r.vertices[static_cast<size_t>(r.triangles[static_cast<size_t>(3 * t)])];
    const QorVector& b = r.vertices[static_cast<size_t>(r.triangles[static_cast<size_t>(3 * t + 1)])];
    const QorVector& c = r.vertices[static_cast<size_t>(r.triangles[static_cast<size_t>(3 * t + 2)])];
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

inline double TotalArea(const QorTriangulation& r) {
    double a = 0.0;
    for (int32_t t = 0; t < r.triangleCount; ++t)
        a += std::fabs(TriangleArea2(r, t)) / 2.0;
    return a;
}

// Every index names a vertex and the index array holds three per triangle.
inline bool IndicesSound(const QorTriangulation& r) {
    if (r.triangles.size() != static_cast<size_t>(r.triangleCount) * 3 ||
        r.vertices.size() != static_cast<size_t>(r.vertexCount))
        return false;
    for (int32_t i : r.triangles)
        if (i < 0 || i >= r.vertexCount)
            return false;
    return true;
}

struct Flat {
    std::vector<int32_t> counts;
    std::vector<QorVector> points;
};

inline Flat Flatten(const std::vector<Contour>& contours) {
    Flat f;
    for (const Contour& c : contours) {
        f.counts.push_back(static_cast<int32_t>(c.size()));
        f.points.insert(f.points.end(), c.begin(), c.end());
    }
    return f;
}

} // namespace contour_test
