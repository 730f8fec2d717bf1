// Subsurface scattering at a hit: the dipole profile summed over the hit mesh's sample points,
// through their octree, a node's aggregate standing in for it when it is small as seen from the
// shaded point.

#include "render/QorRay.h"

#include "render/QorRenderContext.h"
#include "scene/QorSubsurfaceSample.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceMesh.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorSubsurfaceCoefficients.h"

#include <cmath>

namespace {

// Add leaves alpha alone, so a sum started from this colour keeps alpha 1 however many terms go
// into it.
const QorColor kSubsurfaceBlack(0.0f, 0.0f, 0.0f, 1.0f);

QorColor Profile(const QorSubsurfaceCoefficients& coefficients, const float irradiance[3], double area,
                 double distance) {
    return coefficients.EvaluateProfile(QorColor(irradiance[0], irradiance[1], irradiance[2], 1.0f), area, distance);
}

double DistanceToPoint(const float p[3], const QorVector& q) {
    const double dx = p[0] - q.x;
    const double dy = p[1] - q.y;
    const double dz = p[2] - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Add(QorColor& sum, const QorColor& c) {
    sum.r += c.r;
    sum.g += c.g;
    sum.b += c.b;
}

} // namespace

QorColor QorRay::SubsurfaceRadiance(const QorMaterial& material, const QorVector& point) const {
    if (hit.surface == nullptr || hit.surface->GetKind() != QorSurface::kMesh || context == nullptr)
        return kSubsurfaceBlack;
    // The kind test above is what makes this cast valid; a hit on another kind of surface has
    // already returned black.
    const auto* mesh = static_cast<const QorSurfaceMesh*>(hit.surface);
    const QorSubsurfaceOctree* octree = mesh->GetSubsurfaceOctree();
    const QorSubsurfaceCoefficients* coefficients = context->FindSubsurfaceCoefficients(material.GetId());
    if (octree == nullptr || octree->Empty() || coefficients == nullptr)
        return kSubsurfaceBlack;
    // Node 0 is the root and takes the octree's own bounds. Each child's box is worked out from
    // its parent's on the way down.
    return EvaluateSubsurfaceNode(*coefficients, material.GetData()->subsurfaceMaxError, *octree,
                                  mesh->GetSubsurfaceSamples().data(), 0, octree->minimum, octree->maximum, point);
}

QorColor QorRay::EvaluateSubsurfaceNode(const QorSubsurfaceCoefficients& coefficients, double maxError,
                                        const QorSubsurfaceOctree& octree, const QorSubsurfaceSample* samples,
                                        int32_t node, const QorVector& minimum, const QorVector& maximum,
                                        const QorVector& point) {
    if (node < 0 || node >= static_cast<int32_t>(octree.nodes.size()))
        return kSubsurfaceBlack;
    const QorSubsurfaceNode& n = octree.nodes[static_cast<size_t>(node)];
    // The comparisons are strict, so a point lying on a face of the box counts as outside and the
    // size test alone decides.
    const bool inside = minimum.x < point.x && point.x < maximum.x && minimum.y < point.y && point.y < maximum.y &&
                        minimum.z < point.z && point.z < maximum.z;
    const double distance = DistanceToPoint(n.position, point);
    // At distance 0 the measure is infinite (or not a number for an empty node): never small.
    const double omega = n.area / (distance * distance);
    // With area 0.02 and maxError 0.01, a node at distance 2 has omega 0.005 and its aggregate is
    // used; at distance 1 omega is 0.02 and the node is opened. A point inside the box opens it
    // whatever omega says, since samples may lie much nearer than the aggregate position.
    if (omega <= maxError && !inside)
        return Profile(coefficients, n.irradiance, n.area, distance);

    QorColor sum = kSubsurfaceBlack;
    if (n.IsInner()) {
        for (int k = 0; k < 8; ++k) {
            // A negative index marks an octant without a node. The loop still runs over all eight,
            // because k also selects the child's box.
            if (n.children[k] < 0)
                continue;
            QorVector lo;
            QorVector hi;
            QorSubsurfaceOctree::ChildBox(k, minimum, maximum, lo, hi);
            Add(sum, EvaluateSubsurfaceNode(coefficients, maxError, octree, samples, n.children[k], lo, hi, point));
        }
        return sum;
    }
    for (int32_t i = 0; i < n.count; ++i) {
        // A leaf owns the entries first to first + count - 1 of order, and these hold the sample
        // indices. The sample array itself therefore need not be sorted by node.
        const QorSubsurfaceSample& s = samples[octree.order[static_cast<size_t>(n.first + i)]];
        Add(sum, Profile(coefficients, s.irradiance, s.area, DistanceToPoint(s.position, point)));
    }
    return sum;
}
