#pragma once

#include "render/QorPhotonArray.h"
#include "render/QorSampleOctree.h"

#include <cstdint>
#include <vector>

// How one render context uses the irradiance cache, and its scratch records for the lookups.
// A context that renders alone grows the cache as its lookups ask; the workers of a pass never
// write it: in the cache pre-pass they collect their new samples for the job thread to insert
// between rounds, and in passes 1 and 2 they use a new value without keeping it. So the image
// does not depend on the order or the thread its pixels are shaded in.
struct QorGatherState {
    enum Mode : int32_t {
        kGrow = 0,
        kCollect = 1,
        kReadOnly = 2,
    };

    Mode mode = kGrow;
    // The pixel sample being shaded and the number of gathers computed in it so far: the seed of
    // the next gather, so a gather does not depend on what was drawn before it.
    uint64_t pathKey = 0;
    int32_t pathIndex = 0;
    // kCollect: the new samples of the point being shaded, in the order they were computed.
    std::vector<QorIrradianceSample> pending;
    QorPhotonQuery photons;
    QorSampleQuery samples;
};
