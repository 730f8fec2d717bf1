// The frame preparation's global-illumination step: the photon maps rebuilt, balanced and given
// their precomputed values, and the irradiance cache reset.

#include "render/QorPhotonMaps.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderSink.h"
#include "render/QorRenderWorkerPool.h"

#include <algorithm>

namespace {

// A build's bounces and first storing bounce, from settings a script may have set to anything.
int32_t Bounces(const QorPhotonMap& map) {
    return std::clamp(map.lightiterations, int32_t{0}, QorPhotonMap::kMaxBounces);
}

} // namespace

bool QorRenderContext::PrecomputeGlobalIllumination(QorRenderWorkerPool* pool) {
    if (settings_ == nullptr)
        return true;
    auto* global = dynamic_cast<QorGlobalMap*>(settings_->GetPhotonMap(QorPhotonMap::kGlobal));
    QorPhotonMap* caustics = settings_->GetPhotonMap(QorPhotonMap::kCaustics);
    QorPhotonMap* media = settings_->GetPhotonMap(QorPhotonMap::kMedia);
    if (global != nullptr)
        finalGatherOutput_ = std::clamp(global->output, int32_t{0}, int32_t{3});
    if (!settings_->GetGI())
        return true;
    auto caption = [this](const char* text) {
        if (sink_ != nullptr) {
            sink_->SetCaption(text);
            sink_->SetProgress(0.0);
        }
    };
    // The photon paths are traced through the render copies: the workers read the snapshot.
    const bool builds = (global != nullptr && global->enable != 0 && global->lock == 0) ||
                        (caustics != nullptr && caustics->enable != 0 && caustics->lock == 0);
    if (builds) {
        SnapshotRenderCopies();
        if (pool != nullptr)
            pool->BorrowFrame(*this);
    }

    // A step stopped part-way is taken up again on the next call: its line is written once, and
    // a build goes on from its cursor, so the maps are those of a preparation never stopped.
    auto begin = [&](const char* line, const char* text) {
        if (giStepBegun_)
            return false;
        giStepBegun_ = true;
        Log(line);
        caption(text);
        return true;
    };
    auto next = [this] {
        ++giStep_;
        giStepBegun_ = false;
    };
    const bool globalOn = global != nullptr && global->enable != 0;
    if (giStep_ == 0) {
        if (globalOn && global->lock == 0) {
            if (begin(" * Computing GI Global Photon Map...", "GI Global - Computing Map...")) {
                global->ResetPhotons();
                if (media != nullptr)
                    media->ResetPhotons();
            }
            if (!global->ComputeMap(*this, sink_, Bounces(*global), global->storedirect != 0 ? 0 : 1, pool, &giBuild_))
                return false;
            global->GetPhotons().Balance();
            if (media != nullptr)
                media->GetPhotons().Balance();
        }
        next();
    }
    if (giStep_ == 1) {
        if (globalOn && global->irradianceenable != 0 && global->irradiancelock == 0) {
            begin(" * Precomputing GI Global Photon Map Irradiance...", "Precomputing Irradiance...");
            if (!global->PrecomputeIrradiance(sink_))
                return false;
        }
        next();
    }
    if (giStep_ == 2) {
        if (globalOn && media != nullptr && media->irradianceenable != 0 && media->irradiancelock == 0) {
            begin(" * Precomputing GI Media Photon Map Irradiance...", "Precomputing Irradiance...");
            if (!media->PrecomputeVolumeIrradiance(sink_))
                return false;
        }
        next();
    }
    if (giStep_ == 3) {
        if (caustics != nullptr && caustics->enable != 0 && caustics->lock == 0) {
            if (begin(" * Computing GI Caustics Photon Map...", "GI Caustics - Computing Map..."))
                caustics->ResetPhotons();
            if (!caustics->ComputeMap(*this, sink_, Bounces(*caustics), 1, pool, &giBuild_))
                return false;
            caustics->GetPhotons().Balance();
        }
        next();
    }

    // The irradiance cache of the final gather.
    if (global != nullptr && global->gatherEnable != 0 && global->gatherLock == 0)
        global->ResetCache(farDistance_);
    giStep_ = 0;
    giStepBegun_ = false;
    return true;
}
