// Participating media along a ray: the march through a material's media sections, its
// refinement where samples differ, and the light a medium receives besides the direct lights.

#include "core/QorResourceManager.h"
#include "render/QorMachineSlot.h"
#include "render/QorMediaMarch.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRay.h"
#include "render/QorRayShaderLink.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderVectorOps.h"
#include "scene/QorLight.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "shading/QorShaderSection.h"
#include "shading/QorShaderVM.h"

#include <algorithm>
#include <cmath>

namespace {

const QorColor kMediaBlack(0.0f, 0.0f, 0.0f, 1.0f);
const QorVector kZero(0.0, 0.0, 0.0, 0.0);

// The media shader of a material, resolved with a kind check.
const QorShader* MediaShader(const QorMaterial& material) {
    const QorResourceManager* resources = material.GetManager();
    const QorResource* found =
        resources != nullptr ? resources->Find(material.GetData()->GetShaderId(2), false) : nullptr;
    return found != nullptr && found->GetKind() == QorResource::kShader ? dynamic_cast<const QorShader*>(found)
                                                                        : nullptr;
}

// The largest relative difference of the two samples over the channels that are not both zero.
double Contrast(const QorColor& a, const QorColor& b) {
    const float pa[4] = {a.r, a.g, a.b, a.a};
    const float pb[4] = {b.r, b.g, b.b, b.a};
    double contrast = 0.0;
    for (int k = 0; k < 4; ++k) {
        const double high = std::max(pa[k], pb[k]);
        const double low = std::min(pa[k], pb[k]);
        if (high > 1e-7)
            contrast = std::max(contrast, (high - low) / (high + low));
    }
    return contrast;
}

} // namespace

QorColor QorRay::ApplyMedia(const QorColor& colour, const QorResource* medium) {
    const auto* material = dynamic_cast<const QorMaterial*>(medium);
    if (material == nullptr || context == nullptr)
        return colour;
    QorRenderContext& ctx = *context;
    const QorRenderSettings* settings = ctx.GetSettings();
    if (settings == nullptr || !settings->GetMedia())
        return colour;
    const QorShader* shader = MediaShader(*material);
    const bool ambient = shader != nullptr && shader->IsPresent(QOR_SHADER_SECTION_MEDIA_AMBIENT);
    const bool lights = shader != nullptr && shader->IsPresent(QOR_SHADER_SECTION_MEDIA_LIGHT);
    if (!ambient && !lights)
        return colour;
    const QorMaterialData& data = *material->GetData();

    // A range that is not a number marches nothing, as one of zero does.
    double end = hit.distance < data.mediaRange ? hit.distance : data.mediaRange;
    if (!(end > 0.0))
        end = 0.0;
    // A step of zero, below zero or not a number is the smallest step; a range of many steps
    // takes longer ones, so every march ends.
    double step = data.mediaDistance >= 1e-7 ? data.mediaDistance : 1e-7;
    if (end / step > QorMediaMarch::kMaxSteps)
        step = end / QorMediaMarch::kMaxSteps;

    QorMachineSlot slot(ctx);
    if (slot.vm == nullptr)
        return colour; // nesting deeper than the machines: the medium is left out

    QorMediaMarch march;
    march.material = material;
    march.vm = slot.vm;
    march.ambientSection = ambient;
    march.lightSection = lights;
    march.density = data.mediaDensity;
    march.threshold = data.mediaAntialiasingThreshold;
    march.jitter = data.mediaJitter >= 0.0 ? std::min(data.mediaJitter, 1.0) : 0.0;
    march.maxRefinement = std::clamp(data.mediaMaxAntialiasing, 0, QorMediaMarch::kMaxRefinement);
    march.origin = origin;
    march.direction = direction;
    QorShadeInputs& inputs = march.inputs;
    inputs.floats[QorShadeInputs::kTime] = ctx.GetTime();
    inputs.floats[QorShadeInputs::kDeltaTime] = time;
    inputs.floats[QorShadeInputs::kSubsurfaceG] = data.subsurfaceAnisotropy;
    inputs.vectors[QorShadeInputs::kOrigin] = origin;
    inputs.vectors[QorShadeInputs::kDir] = direction;
    // The frame's coefficients of the material; black for a material the frame has none for.
    const QorSubsurfaceCoefficients* subsurface = ctx.FindSubsurfaceCoefficients(material->GetId());
    const QorColor none(0.0f, 0.0f, 0.0f, 1.0f);
    inputs.colors[QorShadeInputs::kSubsurfaceScattering] = subsurface != nullptr ? subsurface->sigmaS : none;
    inputs.colors[QorShadeInputs::kSubsurfaceAbsorption] = subsurface != nullptr ? subsurface->sigmaA : none;

    QorMediaSum sum;
    if (end > 0.0) {
        march.a = SampleMedia(march, 0.0);
        double s = 0.0;
        for (int32_t n = 0; n <= QorMediaMarch::kMaxSteps; ++n) {
            const bool last = s + step >= end || n == QorMediaMarch::kMaxSteps;
            const double t1 = last ? end : s + step;
            march.t0 = s;
            march.t1 = t1;
            march.b = SampleMedia(march, t1);
            RefineMediaSegment(march, sum, 0);
            march.a = march.b;
            s = t1;
            if (last || sum.a > QorMediaMarch::kOpaque)
                break;
        }
    }

    const double alpha = std::min(sum.a, 1.0);
    auto blend = [alpha](double scattered, float behind) {
        return static_cast<float>(std::clamp(scattered + behind * (1.0 - alpha), 0.0, 1.0));
    };
    return QorColor(blend(sum.r, colour.r), blend(sum.g, colour.g), blend(sum.b, colour.b), static_cast<float>(alpha));
}

QorColor QorRay::SampleMedia(QorMediaMarch& march, double t) {
    QorRenderContext& ctx = *context;
    QorShadeInputs& inputs = march.inputs;
    const QorVector point(origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z, 1.0);
    inputs.vectors[QorShadeInputs::kPoint] = point;
    QorColor sample(0.0f, 0.0f, 0.0f, 0.01f);
    QorRayShaderLink link(*this);
    QorColor glow;

    if (march.ambientSection) {
        inputs.vectors[QorShadeInputs::kLight] = kZero;
        inputs.vectors[QorShadeInputs::kLightDir] = kZero;
        inputs.colors[QorShadeInputs::kLightColor] = kMediaBlack;
        inputs.colors[QorShadeInputs::kLightAmbient] = MediaAmbientLight(point);
        const QorColor c = march.vm->Execute(march.material, QOR_SHADER_SECTION_MEDIA_AMBIENT, inputs, &link, glow);
        sample = QorColor(c.r, c.g, c.b, static_cast<float>(march.density * c.a));
    }
    if (march.lightSection) {
        for (const QorRenderLight& entry : ctx.GetLights()) {
            if (entry.light->GetType() == QorLight::kTypeAmbient)
                continue;
            inputs.vectors[QorShadeInputs::kLight] = entry.position;
            inputs.vectors[QorShadeInputs::kLightDir] =
                QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(entry.position, point));
            inputs.colors[QorShadeInputs::kLightColor] =
                LightIllumination(*entry.light, point, kZero, entry.position, entry.target, true, 1.0);
            inputs.colors[QorShadeInputs::kLightAmbient] = kMediaBlack;
            const QorColor c = march.vm->Execute(march.material, QOR_SHADER_SECTION_MEDIA_LIGHT, inputs, &link, glow);
            sample.r += c.r;
            sample.g += c.g;
            sample.b += c.b;
            sample.a *= c.a;
        }
    }
    return sample;
}

void QorRay::RefineMediaSegment(QorMediaMarch& march, QorMediaSum& sum, int32_t level) {
    while (level < march.maxRefinement) {
        if (Contrast(march.a, march.b) <= march.threshold)
            break;
        const double t0 = march.t0;
        const double t1 = march.t1;
        const QorColor end = march.b;
        const double shift = 2.0 * context->GetRandom().Next() / QorRandom::kMax - 1.0;
        const double m = (t0 + t1) / 2.0 + shift * (t1 - t0) * march.jitter / 2.0;
        const QorColor middle = SampleMedia(march, m);
        march.t1 = m;
        march.b = middle;
        RefineMediaSegment(march, sum, level + 1);
        march.t0 = m;
        march.a = middle;
        march.t1 = t1;
        march.b = end;
        ++level;
    }
    // The segment contributes from its end sample, behind what was gathered in front of it; a
    // segment cannot take more than all the light, or a dense medium would outshine itself.
    const double opacity = std::min((march.t1 - march.t0) * march.b.a, 1.0);
    const double w = 1.0 - sum.a;
    sum.r += march.b.r * opacity * w;
    sum.g += march.b.g * opacity * w;
    sum.b += march.b.b * opacity * w;
    sum.a += opacity * w;
}

QorColor QorRay::MediaAmbientLight(const QorVector& point) {
    QorColor sum = kMediaBlack;
    if (context == nullptr)
        return sum;
    const QorRenderSettings* settings = context->GetSettings();
    if (settings != nullptr && settings->GetGI()) {
        const QorPhotonMap* map = settings->GetPhotonMap(QorPhotonMap::kMedia);
        if (map == nullptr || map->enable == 0)
            return sum;
        return MediaPhotonRadiance(*map, point);
    }
    return AmbientLightsSum();
}

QorColor QorRay::MediaPhotonRadiance(const QorPhotonMap& map, const QorVector& point) const {
    const QorPhotonArray& photons = map.GetPhotons();
    if (photons.GetCount() < 1 || !photons.HasTree())
        return kMediaBlack;
    // One search record per thread: a context and its rays belong to one thread, and no
    // estimate runs inside another.
    thread_local QorPhotonQuery query;
    const double p[3] = {point.x, point.y, point.z};
    bool valid = false;
    QorColor c = map.VolumeRadianceEstimate(p, query, valid);
    c.a = 1.0f;
    return c;
}
