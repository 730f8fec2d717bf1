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

void QorRenderContext::PrecomputeGlobalIllumination(QorRenderWorkerPool* pool) {
    if (settings_ == nullptr)
        return;
    auto* global = dynamic_cast<QorGlobalMap*>(settings_->GetPhotonMap(QorPhotonMap::kGlobal));
    QorPhotonMap* caustics = settings_->GetPhotonMap(QorPhotonMap::kCaustics);
    QorPhotonMap* media = settings_->GetPhotonMap(QorPhotonMap::kMedia);
    if (global != nullptr)
        finalGatherOutput_ = std::clamp(global->output, int32_t{0}, int32_t{3});
    if (!settings_->GetGI())
        return;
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

    if (global != nullptr && global->enable != 0) {
        if (global->lock == 0) {
            Log(" * Computing GI Global Photon Map...");
            caption("GI Global - Computing Map...");
            global->ResetPhotons();
            if (media != nullptr)
                media->ResetPhotons();
            global->ComputeMap(*this, sink_, Bounces(*global), global->storedirect != 0 ? 0 : 1, pool);
            global->GetPhotons().Balance();
            if (media != nullptr)
                media->GetPhotons().Balance();
        }
        if (global->irradianceenable != 0 && global->irradiancelock == 0) {
            Log(" * Precomputing GI Global Photon Map Irradiance...");
            caption("Precomputing Irradiance...");
            global->PrecomputeIrradiance(sink_);
        }
        if (media != nullptr && media->irradianceenable != 0 && media->irradiancelock == 0) {
            Log(" * Precomputing GI Media Photon Map Irradiance...");
            caption("Precomputing Irradiance...");
            media->PrecomputeVolumeIrradiance(sink_);
        }
    }

    if (caustics != nullptr && caustics->enable != 0 && caustics->lock == 0) {
        Log(" * Computing GI Caustics Photon Map...");
        caption("GI Caustics - Computing Map...");
        caustics->ResetPhotons();
        caustics->ComputeMap(*this, sink_, Bounces(*caustics), 1, pool);
        caustics->GetPhotons().Balance();
    }

    // The irradiance cache of the final gather.
    if (global != nullptr && global->gatherEnable != 0 && global->gatherLock == 0)
        global->ResetCache(farDistance_);
}
