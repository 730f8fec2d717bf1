#pragma once

#include "core/QorColor.h"
#include "core/QorVector.h"
#include "shading/QorShadeInputs.h"

#include <cstdint>

class QorMaterial;
class QorShaderVM;

// The running sums of a march: colour scattered toward the viewer and the opacity gathered so
// far. Doubles, so that a long march of small steps keeps its transmission exact.
struct QorMediaSum {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

// The state of one march through a participating medium: the material with its media settings
// (clamped as the march uses them), the machine held for the whole march, the section inputs,
// the ray, and the segment being refined, from t0 with its sample a to t1 with its sample b.
// A sample's alpha is the medium's opacity per unit length there.
struct QorMediaMarch {
    // Most steps one march takes: a tiny step over a long range costs at most this many.
    static constexpr int32_t kMaxSteps = 65536;
    // Deepest refinement of one step, whatever the material asks for.
    static constexpr int32_t kMaxRefinement = 12;
    // The march ends once the medium is practically opaque.
    static constexpr double kOpaque = 0.996;

    const QorMaterial* material = nullptr;
    QorShaderVM* vm = nullptr;
    bool ambientSection = false;
    bool lightSection = false;
    double density = 1.0;
    double threshold = 0.1;
    double jitter = 0.0;
    int32_t maxRefinement = 0;
    QorShadeInputs inputs;
    QorVector origin;
    QorVector direction;
    double t0 = 0.0;
    double t1 = 0.0;
    QorColor a;
    QorColor b;
};
