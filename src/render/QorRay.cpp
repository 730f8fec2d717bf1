/*
 * Keeps a ray's bookkeeping: its start state, the stack of transparent volumes it is inside, and
 * the materials and IOR ratio read from that stack. A ray is set up by InitPrimary or InitChild,
 * since the stack, depth and id are meaningful only after that. Surfaces and material ids lie in
 * two parallel arrays sharing one count, outermost volume first, so the last entry is the current
 * medium. Material lookups go through the render context to the world's resources, and fall back
 * to the environment when the stack is too short.
 */
#include "render/QorRay.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorWorld.h"

#include <atomic>

namespace {

std::atomic<QorRay::MaterialIorReader> iorReader{nullptr};

} // namespace

// Distance and motion bound both start at the reach; -1 and null mark the fields that have no hit
// yet.
void QorRayHit::Reset(double reach) {
    distance = reach;
    motionBound = reach;
    surface = nullptr;
    triangle = -1;
    u = 0.0;
    v = 0.0;
    node = nullptr;
    materialId = -1;
    moving = 0;
    time = 0.0;
}

void QorRay::SetMaterialIorReader(MaterialIorReader reader) {
    iorReader.store(reader);
}

// Kind, time, origin, direction and hit are not touched here, so a reused ray keeps its old ones.
void QorRay::InitPrimary(QorRenderContext& renderContext) {
    context = &renderContext;
    statistics = renderContext.GetStatistics();
    mediumCount_ = 0;
    depth = 0;
    id = renderContext.NextRayId();
    timeFixed = 0;
    const QorRenderSettings* settings = renderContext.GetSettings();
    motionBlur = settings != nullptr && settings->GetMotionBlur() ? 1 : 0;
}

void QorRay::InitChild(QorRenderContext& renderContext, const QorRay& parent) {
    context = &renderContext;
    statistics = renderContext.GetStatistics();
    mediumCount_ = parent.mediumCount_;
    // Copying only the used entries matters because the slots above the count are uninitialised.
    for (int32_t i = 0; i < mediumCount_; ++i) {
        mediumSurfaces_[i] = parent.mediumSurfaces_[i];
        mediumMaterialIds_[i] = parent.mediumMaterialIds_[i];
    }
    kind = parent.kind;
    time = parent.time;
    motionBlur = parent.motionBlur;
    timeFixed = parent.timeFixed;
    depth = parent.depth + 1;
    id = renderContext.NextRayId();
}

bool QorRay::PushMedium(const QorSurface* surface, int32_t materialId) {
    if (mediumCount_ >= kMaxMedia)
        return false;
    mediumSurfaces_[mediumCount_] = surface;
    mediumMaterialIds_[mediumCount_] = materialId;
    ++mediumCount_;
    return true;
}

const QorSurface* QorRay::PopMedium() {
    if (mediumCount_ == 0)
        return nullptr;
    // The slot is not cleared: until a push overwrites it, raising the count again brings the
    // entry back.
    return mediumSurfaces_[--mediumCount_];
}

const QorSurface* QorRay::TopMediumSurface() const {
    return mediumCount_ > 0 ? mediumSurfaces_[mediumCount_ - 1] : nullptr;
}

int32_t QorRay::TopMediumMaterialId() const {
    return mediumCount_ > 0 ? mediumMaterialIds_[mediumCount_ - 1] : -1;
}

bool QorRay::IsInsideSurface(const QorSurface* surface) const {
    for (int32_t i = 0; i < mediumCount_; ++i) {
        if (mediumSurfaces_[i] == surface)
            return true;
    }
    return false;
}

// With A, B, C stacked, removing A leaves B, C and returns 0. Removing C returns 2, which equals
// the new count, so a caller must compare the result with the count from before the call to detect
// an absent surface.
int32_t QorRay::RemoveMedium(const QorSurface* surface) {
    for (int32_t i = 0; i < mediumCount_; ++i) {
        if (mediumSurfaces_[i] != surface)
            continue;
        // Surfaces and ids move together, so every entry keeps its own material.
        for (int32_t j = i + 1; j < mediumCount_; ++j) {
            mediumSurfaces_[j - 1] = mediumSurfaces_[j];
            mediumMaterialIds_[j - 1] = mediumMaterialIds_[j];
        }
        --mediumCount_;
        return i;
    }
    return mediumCount_;
}

const QorSurface* QorRay::GetMediumSurface(int32_t i) const {
    return i >= 0 && i < mediumCount_ ? mediumSurfaces_[i] : nullptr;
}

int32_t QorRay::GetMediumMaterialId(int32_t i) const {
    return i >= 0 && i < mediumCount_ ? mediumMaterialIds_[i] : -1;
}

const QorResource* QorRay::FindMaterial(int32_t materialId) const {
    if (materialId < 1 || context == nullptr || context->GetWorld() == nullptr)
        return nullptr;
    QorResourceManager* resources = context->GetWorld()->GetResourceManager();
    const QorResource* found = resources != nullptr ? resources->Find(materialId, false) : nullptr;
    return found != nullptr && found->GetKind() == QorResource::kMaterial ? found : nullptr;
}

const QorResource* QorRay::EnvironmentMaterial() const {
    const QorStructEnviorment* environment = context != nullptr ? context->GetEnvironment() : nullptr;
    return environment != nullptr ? FindMaterial(environment->GetMediaMaterialId()) : nullptr;
}

const QorResource* QorRay::GetCurrentMaterial() const {
    if (mediumCount_ == 0)
        return EnvironmentMaterial();
    // An entry with an id below 1 yields null, not the environment's material.
    return FindMaterial(mediumMaterialIds_[mediumCount_ - 1]);
}

const QorResource* QorRay::GetOuterMaterial() const {
    if (mediumCount_ < 2)
        return EnvironmentMaterial();
    return FindMaterial(mediumMaterialIds_[mediumCount_ - 2]);
}

double QorRay::RelativeIOR(const QorResource* a, const QorResource* b) const {
    const QorStructEnviorment* environment = context != nullptr ? context->GetEnvironment() : nullptr;
    const double mediaIor = environment != nullptr ? environment->GetMediaIor() : 1.0;
    // Loaded once, so both IORs come from the same reader even if another is installed meanwhile.
    const MaterialIorReader reader = iorReader.load();
    auto ior = [&](const QorResource* material) {
        return material != nullptr && reader != nullptr ? reader(material, mediaIor) : mediaIor;
    };
    // With a media IOR of 1.0, a null a and a b read as 1.5 give 1.0 / 1.5, about 0.67.
    return ior(a) / ior(b);
}
