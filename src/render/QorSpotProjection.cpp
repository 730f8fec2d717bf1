/*
 * Finds where a direction falls in a spot light's rectangular image and how much the penumbra dims
 * it there. Both directions go to world space, a frame is built around the axis and turned by the
 * roll, and the two angles measured in it are compared with the cone and penumbra angles.
 */
#include "render/QorSpotProjection.h"

#include "core/QorMath.h"
#include "render/QorRenderVectorOps.h"
#include "scene/QorLight.h"

#include <algorithm>
#include <cmath>

bool QorPlaceOnSpotProjection(const QorLight& light, const QorMatrix& cameraToWorld, const QorVector& axis,
                              const QorVector& toLight, QorSpotProjection& out) {
    if (QorVector::Dot(axis, toLight) > 0.0)
        return false;
    const double cone = light.GetConeAngle();
    const double pen = light.GetPenumbraAngle();
    const QorVector lw =
        QorRenderVectorOps::Unit(QorMatrix::Transform(cameraToWorld, QorVector(toLight.x, toLight.y, toLight.z, 0.0)));
    const QorVector aw =
        QorRenderVectorOps::Unit(QorMatrix::Transform(cameraToWorld, QorVector(axis.x, axis.y, axis.z, 0.0)));
    // With an axis close to vertical the cross product with y would nearly vanish, so z takes over
    // as the up vector.
    const QorVector up = std::fabs(aw.y) > 0.999 ? QorVector(0.0, 0.0, 1.0, 0.0) : QorVector(0.0, 1.0, 0.0, 0.0);
    const QorVector right = QorRenderVectorOps::Unit(QorVector::Cross(aw, up));
    const QorVector vu = QorVector::Cross(aw, right);
    const double roll = QorMath::DegToRad(light.GetProjectionRoll());
    const QorVector r2 = QorRenderVectorOps::Sub(QorRenderVectorOps::Scale(right, std::cos(roll)),
                                                 QorRenderVectorOps::Scale(vu, std::sin(roll)));
    const QorVector v2 = QorRenderVectorOps::Add(QorRenderVectorOps::Scale(right, std::sin(roll)),
                                                 QorRenderVectorOps::Scale(vu, std::cos(roll)));
    // Drops the part of the direction along the other image axis, then doubles the angle off the
    // light's axis to compare it with full cone angles: 20 degrees off gives 40. The clamp keeps
    // rounding from pushing asin out of its domain.
    auto across = [](const QorVector& axisOut, const QorVector& other, const QorVector& dir) {
        const QorVector flat = QorRenderVectorOps::Unit(
            QorRenderVectorOps::Sub(dir, QorRenderVectorOps::Scale(other, QorVector::Dot(other, dir))));
        return 2.0 * QorMath::RadToDeg(std::asin(std::clamp(QorVector::Dot(axisOut, flat), -1.0, 1.0)));
    };
    out.x = across(r2, v2, lw) / light.GetProjectionAspectRatio();
    out.y = across(v2, r2, lw);
    if (!std::isfinite(out.x) || std::fabs(out.x) > pen || std::fabs(out.y) > pen)
        return false;
    out.inPenumbra = (std::fabs(out.x) > cone || std::fabs(out.y) > cone) && pen - cone > 1e-7;
    out.falloff = 1.0;
    if (out.inPenumbra) {
        // Each axis fades linearly and the two shares multiply. With cone 40, penumbra 60, x = 50
        // and y = 45, fx = 0.5 and fy = 0.75 give 0.375.
        const double fx = std::fabs(out.x) > cone ? 1.0 - (std::fabs(out.x) - cone) / (pen - cone) : 1.0;
        const double fy = std::fabs(out.y) > cone ? 1.0 - (std::fabs(out.y) - cone) / (pen - cone) : 1.0;
        out.falloff = fx * fy;
    }
    return true;
}
