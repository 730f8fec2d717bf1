#pragma once

#include "core/QorColor.h"
#include "core/QorVector.h"
#include "scene/QorRenderRay.h"

#include <cstdint>

class QorRandom;

// A bundle of secondary rays the trace built-ins ask for, around an axis from a surface point.
struct QorShaderCone {
    QorVector point;
    QorVector normal;
    QorVector axis;
    double weight = 1.0;
    // Degrees.
    double halfAngle = 0.0;
    int32_t samples = 1;
    bool uniform = true;
    // Set for a run on a caustic-path ray (kind 5).
    bool gather = false;
};

// The ray a shader run shades, as the built-ins reach it: the renderer implements it over its ray
// record. Shading sits below the renderer, so this small interface is its only way there; a run
// without one (displacement, tests) answers the fixed no-ray results.
class QorShaderRay {
public:
    static constexpr int32_t kKindCausticPath = 5;

    virtual ~QorShaderRay() = default;

    virtual int32_t GetKind() const = 0;
    // The ray as the scene's surfaces read it, and its nearest hit (whose surface may be null).
    virtual const QorRenderRay& GetRenderRay() const = 0;
    virtual const QorRenderHit& GetRenderHit() const = 0;
    // The generator the random built-ins draw from; null draws from the engine's shared one.
    virtual QorRandom* GetRandom() = 0;
    // Traces the bundle and answers the radiance it brings, with its glow.
    virtual QorColor TraceCone(const QorShaderCone& cone, QorColor& glow) = 0;
};
