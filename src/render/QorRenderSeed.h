#pragma once

#include <cstdint>

// Seeds of a render's generators, derived from what is being computed, so that a result does not
// depend on what was drawn before it or on which thread draws.
namespace QorRenderSeed {

enum Purpose : uint32_t {
    kLensTable = 1,
    kAreaSampler = 2,
    kPixelSample = 3,
    // One photon of a map build: (map, light, stratum).
    kPhoton = 4,
    kSubsurfacePoints = 40,
    kSubsurfaceIrradiance = 41,
};

// A well-mixed 32-bit seed of the frame time, the purpose and an item (node id, index ...).
uint32_t Make(double frame, uint32_t purpose, int64_t item = 0);

} // namespace QorRenderSeed
