#pragma once

#include "core/QorColor.h"
#include "core/QorVector.h"

#include <array>
#include <cstdint>

// The section input block a caller hands to every shader run: the predeclared input variables of
// the language, each on its fixed register (bool 0 and 1, int 0, float 0..17, vector 0..8,
// colour 0..7). The run reads all of them and writes the outputs back: the two photon flags,
// fWeight, fOutPhotonDistance, vOutPhotonDir, cOutPhotonStore and cOutPhotonContinue.
struct QorShadeInputs {
    enum Float : int32_t {
        kTime = 0,
        kDeltaTime = 1,
        kEta = 2,
        kWeight = 3,
        kSurfaceU0 = 4, // U, V, W of channel c at 4 + 3c, 5 + 3c, 6 + 3c
        kSubsurfaceG = 16,
        kOutPhotonDistance = 17,
        kFloatCount = 18,
    };
    enum Vector : int32_t {
        kOrigin = 0,
        kDir = 1,
        kSurface = 2,
        kNormal = 3,
        // The normal as the hit surface reported it: the reference direction of the trace built-ins.
        kReference = 4,
        kLight = 5,
        kLightDir = 6,
        kPoint = 7,
        kOutPhotonDir = 8,
        kVectorCount = 9,
    };
    enum Color : int32_t {
        kSurfaceColor = 0,
        kLightColor = 1,
        kLightAmbient = 2,
        kSubsurfaceRadiance = 3,
        kSubsurfaceScattering = 4,
        kSubsurfaceAbsorption = 5,
        kOutPhotonStore = 6,
        kOutPhotonContinue = 7,
        kColorCount = 8,
    };

    int32_t outPhotonCaustics = 0;
    int32_t outPhotonStore = 0;
    int32_t level = 0;
    std::array<double, kFloatCount> floats{};
    std::array<QorVector, kVectorCount> vectors{};
    std::array<QorColor, kColorCount> colors{};
};
