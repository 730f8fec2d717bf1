/*
 * Works out where each light falls on the image, how much of it the camera sees, and hands both to
 * the effects painter. RenderAll drives the pass: PlaceOnImage drops lights without a place, then
 * MeasureVisibility runs only for effects that ask for it. Everything is in camera space with the
 * camera at the origin, and the lights paint one after another into the same image.
 */
#include "render/QorRenderLightEffects.h"

#include "core/QorMath.h"
#include "render/QorLightFXRender.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "scene/QorLight.h"

#include <cmath>

// Needs a position away from the origin, since its direction spans the disc; RenderAll ensures
// this by calling PlaceOnImage first.
double QorRenderLightEffects::MeasureVisibility(QorRenderContext& context, const QorVector& position, double size) {
    const QorVector dir = QorVector(position.x, position.y, position.z, 0.0).Normalized();
    QorVector up(0.0, 1.0, 0.0, 0.0);
    // An up vector nearly parallel to the direction would leave almost nothing after the
    // projection below, so another axis takes over.
    if (std::fabs(QorVector::Dot(dir, up)) > 0.9)
        up = QorVector(0.0, 0.0, 1.0, 0.0);
    const QorVector side = QorVector::Subtract(up, QorVector::Scale(dir, QorVector::Dot(dir, up))).Normalized();
    const QorVector lift = QorVector::Cross(side, dir);
    // Reaches the rim: for a light 3 away and size 4 it is 5, plus a sliver against rounding.
    const double length = std::sqrt(QorVector::Dot(position, position) + size * size) + 1e-7;
    const QorVector camera(0.0, 0.0, 0.0, 1.0);

    QorRay ray;
    ray.InitPrimary(context);
    // Summed apart and taken from 1 at the end, so that every ray blocked gives exactly 0.
    double blocked = 0.0;
    for (int32_t k = 0; k < kVisibilityRings; ++k) {
        // Ring 0 has radius 0, so its 36 rays all go to the centre; ring 9 lies at 0.999 of size.
        const double radius = k * size * 0.111;
        for (int32_t j = 0; j < kVisibilitySteps; ++j) {
            // Steps of 10 degrees, so 36 of them close the circle.
            const double angle = j * QorMath::kPi / 18.0;
            QorVector point = position;
            point.AddTo(QorVector::Scale(side, std::sin(angle) * radius));
            point.AddTo(QorVector::Scale(lift, std::cos(angle) * radius));
            QorVector towards = QorVector(point.x, point.y, point.z, 0.0).Normalized();
            towards.w = 0.0;
            const double passed = ray.TraceShadow(nullptr, camera, towards, length, 1.0);
            blocked += 1.0 - passed;
        }
    }
    // With 90 of the 360 rays fully blocked this gives 0.75.
    return 1.0 - blocked / (kVisibilityRings * kVisibilitySteps);
}

bool QorRenderLightEffects::PlaceOnImage(const QorRenderContext& context, const QorVector& position, int32_t gridWidth,
                                         int32_t gridHeight, double& fx, double& fy) {
    // The projection keeps points between the camera and the near plane's mirror image, and the
    // thin lens keeps every point: a light behind the camera would be painted mirrored.
    if (!(position.z > 0.0))
        return false;
    const QorVector p = context.ProjectToScreen(position);
    if (p.w < 0.5)
        return false;
    // A point at x 160.5 on a grid 321 wide gives 0.5. No test here keeps the fractions within 0
    // to 1.
    fx = p.x / gridWidth;
    fy = p.y / gridHeight;
    return true;
}

void QorRenderLightEffects::RenderAll(QorRenderContext& context, float* image, int32_t gridWidth, int32_t gridHeight,
                                      const std::function<void(double)>& progress) {
    const auto& lights = context.GetLights();
    const double count = static_cast<double>(lights.size());
    for (size_t i = 0; i < lights.size(); ++i) {
        const QorRenderLight& entry = lights[i];
        if (entry.light == nullptr)
            continue;
        double fx = 0.0, fy = 0.0;
        if (!PlaceOnImage(context, entry.position, gridWidth, gridHeight, fx, fy))
            continue;
        const QorLightFX& effects = entry.light->GetEffects();
        const QorLightFX::Fields& fields = effects.GetFields();
        const double visibility =
            fields.computeVisibility != 0 ? MeasureVisibility(context, entry.position, fields.size) : 1.0;
        QorLightFXRender::RenderEffects(effects, fx, fy, visibility, 1.0, gridWidth, gridHeight, image);
        // Skipped lights report nothing, and the last of four reports 0.75, never 1.
        if (progress)
            progress(static_cast<double>(i) / count);
    }
}
