#pragma once

// Checks on the meshes the polygonal constructors build: orientation by signed volume, finite
// values, and the surfaces of an Object.

#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"

#include <cmath>
#include <cstdint>

namespace mesh_test {

inline QorSurfacePolygonal* Poly(QorObject* object, int index) {
    return object != nullptr ? dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(index)) : nullptr;
}

// The volume enclosed by the triangles, positive when they face outward by the engine's rule
// normalise((c - b) x (b - a)).
inline double SignedVolume(const QorSurfacePolygonal& s) {
    double volume = 0.0;
    for (const QorPolyTriangle& t : s.GetTriangles()) {
        const QorVector& a = s.GetVertices()[static_cast<size_t>(t.vertices[0])].position;
        const QorVector& b = s.GetVertices()[static_cast<size_t>(t.vertices[1])].position;
        const QorVector& c = s.GetVertices()[static_cast<size_t>(t.vertices[2])].position;
        volume += QorVector::Dot(a, QorVector::Cross(c, b)) / 6.0;
    }
    return volume;
}

inline double SignedVolume(QorObject* object) {
    double volume = 0.0;
    for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i)
        if (QorSurfacePolygonal* s = Poly(object, i))
            volume += SignedVolume(*s);
    return volume;
}

// Every position, normal and texture coordinate is a number.
inline bool AllFinite(const QorSurfacePolygonal& s) {
    for (const QorPolyVertex& v : s.GetVertices()) {
        const double values[] = {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y,
                                 v.normal.z,   v.uvw[0].u,   v.uvw[0].v,   v.uvw[0].w};
        for (double value : values)
            if (!std::isfinite(value))
                return false;
    }
    for (const QorPolyTriangle& t : s.GetTriangles())
        if (!std::isfinite(t.normal.x) || !std::isfinite(t.normal.y) || !std::isfinite(t.normal.z))
            return false;
    return true;
}

inline int32_t LinkedVertexCount(const QorSurfacePolygonal& s) {
    int32_t linked = 0;
    for (const QorPolyVertex& v : s.GetVertices())
        linked += v.next != -1 ? 1 : 0;
    return linked;
}

} // namespace mesh_test
