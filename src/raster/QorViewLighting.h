#pragma once

#include "core/QorColor.h"
#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class QorResourceManager;
class QorSelectionManager;
class QorViewState;
class QorWorld;

// The lights a view draws with. Lighting 0: an ambient of 0.3 grey and two head lights of 0.7
// grey along the view direction and against it. Lighting 1 (every light) and 2 (selected lights
// only): up to eight enabled scene lights, while the enabled ambient and sky lights are summed
// into the ambient, clamped to 0 .. 1.
struct QorViewLighting {
    static constexpr int kMaxLights = 8;

    struct Light {
        int32_t nodeId = -1;
        int32_t resourceId = -1;
    };

    QorColor ambient{0.3f, 0.3f, 0.3f, 1.0f};
    std::vector<Light> lights;
    bool headLights = true;
    QorVector headDirection[2] = {QorVector(0.0, 0.0, 1.0, 0.0), QorVector(0.0, 0.0, -1.0, 0.0)};
    QorColor headColor{0.7f, 0.7f, 0.7f, 1.0f};

    // The selection is only read for lighting 2; null counts nothing as selected.
    static QorViewLighting Compute(const QorWorld* world, const QorSelectionManager* selection,
                                   const QorViewState& state, const QorVector& viewDirection);
};
