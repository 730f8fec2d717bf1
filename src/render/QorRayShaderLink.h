#pragma once

#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "shading/QorShaderRay.h"

// The shaded ray as the shading machine's built-ins reach it: its kind, its record and hit, the
// context's generator, and cones traced from the ray.
class QorRayShaderLink : public QorShaderRay {
public:
    explicit QorRayShaderLink(QorRay& ray) : ray_(ray) {}

    int32_t GetKind() const override { return ray_.kind; }
    const QorRenderRay& GetRenderRay() const override { return ray_; }
    const QorRenderHit& GetRenderHit() const override { return ray_.hit; }
    QorRandom* GetRandom() override { return ray_.context != nullptr ? &ray_.context->GetRandom() : nullptr; }
    QorColor TraceCone(const QorShaderCone& cone, QorColor& glow) override {
        return ray_.TraceCone(cone.point, cone.normal, cone.axis, cone.weight, cone.halfAngle, cone.samples,
                              cone.uniform, cone.gather, glow);
    }

private:
    QorRay& ray_;
};
