/*
 * Converts a scene light and its node into the parameters the views light surfaces with, and makes
 * a directional light from a bare direction and colour. BuildGLLight maps the type first and stops
 * there for one that lights nothing; otherwise it fills in attenuation, colour, position,
 * direction and cone angles.
 */
#include "raster/QorLightSetup.h"

#include "scene/QorLight.h"
#include "scene/QorWorldNode.h"

#include <cmath>

void ComputeLightAttenuation(double intensity, double fadeDistance, int32_t mode, bool fadeModel, float& a0, float& a1,
                             float& a2) {
    const float i = static_cast<float>(intensity);
    const float f = static_cast<float>(fadeDistance);
    a0 = a1 = a2 = 0.0f;
    if (fadeModel) {
        // With I = 2, F = 10 and mode 1 the terms are 0.25 and 0.025, halved below to 0.125 and
        // 0.0125; at distance 10 both contribute equally.
        a0 = 0.5f / i;
        if (mode == 1)
            a1 = (0.5f / f) / i;
        else if (mode == 2 || mode == 3)
            a2 = (0.5f / (f * f)) / i;
    } else if (mode == 0) {
        a0 = 2.0f / i;
    } else if (mode == 1) {
        a1 = 2.0f / i;
    } else if (mode == 2 || mode == 3) {
        a2 = 2.0f / i;
    }
    a0 *= 0.5f;
    a1 *= 0.5f;
    a2 *= 0.5f;
}

bool BuildGLLight(const QorLight* light, const QorWorldNode* node, QorGLLight& out) {
    // Reset before the checks, so a false return still leaves a default light of type kNone.
    out = QorGLLight();
    if (light == nullptr || node == nullptr)
        return false;
    switch (light->GetType()) {
    case QorLight::kTypeDirectional:
        out.type = QorGLLight::kDirectional;
        break;
    case QorLight::kTypeSpot:
        out.type = QorGLLight::kSpot;
        break;
    case QorLight::kTypePoint:
    case QorLight::kTypeObject:
        out.type = QorGLLight::kPoint;
        break;
    default:
        return true;
    }
    ComputeLightAttenuation(light->GetIntensity(), light->GetFadeDistance(), light->GetDecay(),
                            light->GetFadeDistanceModel(), out.attenuation0, out.attenuation1, out.attenuation2);
    QorColor color = light->GetColor();
    color.a = 1.0f;
    // Attenuation does not apply to a directional light in the fixed lighting equation, so its
    // intensity goes into the colour instead.
    if (out.type == QorGLLight::kDirectional) {
        color = QorColor::Scale(color, light->GetIntensity());
        color.Clamp();
    }
    out.diffuse = out.specular = color;
    out.position = node->GetWorldPosition();
    out.position.w = 1.0;
    out.direction = QorVector(0.0, 0.0, 1.0, 0.0);
    if (const QorWorldNode* target = node->GetChild(0)) {
        const QorVector toTarget = QorVector::Subtract(target->GetWorldPosition(), node->GetWorldPosition());
        // A target on the light itself gives no direction to normalize; the +Z set above then
        // stays.
        if (toTarget.Length() > 0.0) {
            out.direction = toTarget.Normalized();
            out.direction.w = 0.0;
        }
    }
    out.range = static_cast<float>(light->GetMaxRange());
    out.falloff = 1.0f;
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    out.theta = static_cast<float>(light->GetConeAngle() * kRadians);
    out.phi = static_cast<float>(light->GetPenumbraAngle() * kRadians);
    return true;
}

QorGLLight MakeDirectionalLight(const QorVector& direction, const QorColor& color) {
    QorGLLight out;
    out.type = QorGLLight::kDirectional;
    out.diffuse = out.specular = QorColor{color.r, color.g, color.b, 1.0f};
    // Used at the length given, not normalized.
    out.direction = QorVector(direction.x, direction.y, direction.z, 0.0);
    out.attenuation0 = 1.0f;
    return out;
}
