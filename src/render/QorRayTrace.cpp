// Tracing radiance, shadow and cone rays through the render scene, with motion-blur time samples,
// the background and fog.

#include "core/QorMath.h"
#include "core/QorResourceManager.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderStatistics.h"
#include "render/QorTimeSamples.h"
#include "scene/QorLight.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorSurface.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "textures/QorTexture.h"

#include <cmath>

namespace {

// rand() / 32767 - 0.5 from the render's own generator.
double Jitter(QorRenderContext& context) {
    return static_cast<double>(context.GetRandom().Next()) / QorRandom::kMax - 0.5;
}

QorColor Background(const QorRenderContext& context, double x, double y) {
    const QorStructEnviorment* environment = context.GetEnvironment();
    if (environment == nullptr)
        return QorColor(0.0f, 0.0f, 0.5f, 1.0f);
    const QorResourceManager* resources =
        context.GetWorld() != nullptr ? context.GetWorld()->GetResourceManager() : nullptr;
    const int32_t id = environment->GetBackgroundTextureId();
    const auto* texture =
        id >= 0 && resources != nullptr ? dynamic_cast<const QorTexture*>(resources->Find(id, false)) : nullptr;
    // The middle of the view maps to 0 and its edges to -0.5 and 0.5: with a half width of 320, x
    // = 160 gives 0.25. Cone rays come in with x = y = 0, so they read the texture at its 0, 0
    // point.
    if (texture != nullptr)
        return texture->Evaluate(0.5 * x / context.GetHalfWidth(), 0.5 * y / context.GetHalfHeight());
    return environment->GetBackgroundColor();
}

void AddScaledColour(QorColor& sum, const QorColor& c, double scale) {
    sum.r += static_cast<float>(c.r * scale);
    sum.g += static_cast<float>(c.g * scale);
    sum.b += static_cast<float>(c.b * scale);
    sum.a += static_cast<float>(c.a * scale);
}

} // namespace

// This ray only supplies origin and direction; the tracing is done by children made from it. rays
// and hits are added to and not cleared, so the caller must set them, and glow, to a start value
// first.
QorColor QorRay::Trace(double x, double y, double weight, int32_t& rays, int32_t& hits, double timeWeight,
                       QorColor& glow) {
    QorRenderContext& ctx = *context;
    const double reach = ctx.GetFarDistance();
    auto makeChild = [&](QorRay& child) {
        child.InitChild(ctx, *this);
        ++rays;
        child.origin = origin;
        child.direction = direction;
        child.maxDistance = reach;
        child.hit.Reset(reach);
    };
    // Media are applied before fog, so the fog lies over the colour already changed by the medium.
    auto finish = [&](QorRay& child, QorColor colour, const QorResource* medium) {
        return child.ApplyFog(child.ApplyMedia(colour, medium));
    };

    // One ray is enough without motion blur, or when this ray's time has already been fixed by an
    // earlier hit that depends on time.
    if (motionBlur == 0 || timeFixed != 0) {
        QorRay child;
        makeChild(child);
        QorColor colour = Background(ctx, x, y);
        const QorResource* medium = child.GetCurrentMaterial();
        if (child.TraceScene(true)) {
            colour = child.ShadeHit(weight, glow);
            ++hits;
        }
        return finish(child, colour, medium);
    }

    const QorTimeSamples samples = QorTimeSamples::Make(ctx.GetMotionBlurSamples(), timeWeight);
    const double share = 1.0 / samples.count;
    QorColor sum(0.0f, 0.0f, 0.0f, 1.0f);
    for (int32_t k = 0; k < samples.count; ++k) {
        QorRay child;
        makeChild(child);
        child.time = samples.Time(k, ctx.GetJitterSamples() ? Jitter(ctx) : 0.0);
        QorColor colour;
        if (child.TraceScene(true)) {
            // A hit is still when its surface does not move and the motion bound lies beyond it,
            // so nothing moving can come in front at another time. A hit at distance 5 is still
            // with a bound of 8, but not with a bound of 3.
            const bool still = child.hit.moving == 0 && child.hit.motionBound > child.hit.distance;
            if (!still)
                child.timeFixed = 1;
            ++hits;
            // Taken ahead of ShadeHit, so the stretch up to the hit uses the medium the child
            // started in even if shading changes its stack.
            const QorResource* medium = child.GetCurrentMaterial();
            QorColor localGlow(0.0f, 0.0f, 0.0f, 0.0f);
            // A hit that depends on time is shaded at its share of the weight: 0.8 over 4 samples
            // gives 0.2 each. A still hit keeps the full weight because it is the only one
            // returned.
            colour = finish(child, child.ShadeHit(still ? weight : weight * share, localGlow), medium);
            if (still) {
                // Nothing here depends on time: this sample stands for all of them.
                AddScaledColour(glow, localGlow, 1.0);
                return colour;
            }
            AddScaledColour(glow, localGlow, share);
        } else {
            colour = finish(child, Background(ctx, x, y), child.GetCurrentMaterial());
        }
        // Misses add their share too. If a moving object is met in 1 of 4 samples, the result is a
        // quarter object and three quarters background.
        AddScaledColour(sum, colour, share);
    }
    // The samples' alphas were added on top of the starting 1, so alpha is set back.
    sum.a = 1.0f;
    return sum;
}

// Returns the unblocked part of the light, from 1 for a clear segment to 0 for a blocked one, with
// values between only when time samples disagree.
double QorRay::TraceShadow(const QorLight* light, const QorVector& from, const QorVector& towards, double distance,
                           double timeWeight) {
    QorRenderContext& ctx = *context;
    QorRay child;
    child.InitChild(ctx, *this);
    child.kind = kRayShadow;
    child.origin = from;
    child.direction = towards;
    double reach = distance;
    // Blockers beyond the light's range are not looked for, as the ray ends there.
    if (light != nullptr && light->GetMaxRange() < reach)
        reach = light->GetMaxRange();
    child.maxDistance = reach;

    if (child.motionBlur == 0 || child.timeFixed != 0) {
        ctx.GetStatistics()[QorRenderStatistics::kShadowRays]++;
        child.hit.Reset(reach);
        return child.TraceScene(false) ? 0.0 : 1.0;
    }
    const QorTimeSamples samples = QorTimeSamples::Make(ctx.GetMotionBlurShadowSamples(), timeWeight);
    double result = 1.0;
    for (int32_t k = 0; k < samples.count; ++k) {
        ctx.GetStatistics()[QorRenderStatistics::kShadowRays]++;
        // One child serves all the samples, so its hit must be reset each round or the previous
        // time's record would carry over.
        child.hit.Reset(reach);
        child.time = samples.Time(k, ctx.GetJitterShadowSamples() ? Jitter(ctx) : 0.0);
        if (child.TraceScene(true)) {
            // A still blocker with nothing moving in front of it blocks at every time, so the
            // other samples are skipped.
            if (child.hit.moving == 0 && child.hit.motionBound > child.hit.distance)
                return 0.0;
            // With 4 samples, one blocked by something that depends on time leaves 0.75.
            result -= 1.0 / samples.count;
        } else if (child.hit.motionBound + 1e-7 > reach) {
            // Nothing that moves lies on the segment: every time would pass.
            return 1.0;
        }
    }
    return result;
}

// Averages count rays drawn around the axis. Unlike Trace, it overwrites glow instead of adding to
// it, and the early return leaves glow as the caller set it.
QorColor QorRay::TraceCone(const QorVector& point, const QorVector& normal, const QorVector& axis, double weight,
                           double halfAngle, int32_t count, bool uniform, bool gather, QorColor& glow) {
    QorRenderContext& ctx = *context;
    const QorRenderSettings* settings = ctx.GetSettings();
    // Refusing a count below 1 also keeps the share below from dividing by zero.
    if (settings == nullptr || !settings->GetSecondaryRays() || depth >= ctx.GetLimits().maxRays || count < 1)
        return QorColor(0.0f, 0.0f, 0.0f, 1.0f);
    const bool outward = QorVector::Dot(axis, normal) > 0.0;
    const double angle = QorMath::DegToRad(halfAngle);
    const double share = 1.0 / count;
    QorColor result(0.0f, 0.0f, 0.0f, 0.0f);
    QorColor glowSum(0.0f, 0.0f, 0.0f, 0.0f);
    for (int32_t k = 0; k < count; ++k) {
        QorRay child;
        child.InitChild(ctx, *this);
        // A cone on the normal's side leaves the body, so one medium is dropped; the count test
        // keeps an empty stack from being popped.
        if (outward && child.GetMediumCount() > 0)
            child.PopMedium();
        child.kind = gather ? kRayCausticPath : kRaySecondary;
        child.origin = point;
        // One cone ray passes through InitChild twice, here and again inside Trace, so depth is
        // lowered by one in between.
        child.depth -= 1;
        QorVector d = axis;
        for (int32_t draw = 0;; ++draw) {
            if (draw >= kMaxConeRedraws) {
                // A degenerate normal or axis could refuse every draw.
                d = axis;
                break;
            }
            d = uniform ? QorMath::RandomInCone(ctx.GetRandom(), axis, angle)
                        : QorMath::RandomInConeWeighted(ctx.GetRandom(), axis, angle);
            const double side = QorVector::Dot(d, normal);
            // A direction must stay on the axis's side of the surface. The negated tests also
            // accept a side of exactly 0 and one that is not a number, which ends the redraws.
            if (outward ? !(side < 0.0) : !(side > 0.0))
                break;
        }
        child.direction = d;
        int32_t rays = 0, hits = 0;
        QorColor localGlow(0.0f, 0.0f, 0.0f, 0.0f);
        const QorColor colour = child.Trace(0.0, 0.0, weight, rays, hits, share, localGlow);
        AddScaledColour(result, colour, share);
        AddScaledColour(glowSum, localGlow, share);
        glowSum.a += static_cast<float>(share);
        ctx.GetStatistics()[QorRenderStatistics::kSecondaryRays] += rays;
    }
    result.a = 1.0f;
    glow = glowSum;
    return result;
}

QorColor QorRay::ApplyFog(const QorColor& c) const {
    const QorRenderSettings* settings = context != nullptr ? context->GetSettings() : nullptr;
    const QorStructEnviorment* environment = context != nullptr ? context->GetEnvironment() : nullptr;
    if (settings == nullptr || environment == nullptr || !settings->GetFog())
        return c;
    const double d = hit.distance;
    // Fog covers half at the half distance and half of the rest for each further one: with 100, a
    // distance of 100 gives 0.5 and 200 gives 0.75.
    double amount = d > 1e-7 ? 1.0 - std::exp(-std::log(2.0) * d / environment->GetFogHalfDistance()) : 0.0;

    const double ratio = environment->GetFogAxisFadeRatio();
    if (std::fabs(ratio) > 1e-7) {
        const QorMatrix& toWorld = context->GetCameraToWorld();
        // The ray is carried into world space because the fade is measured along a world axis; w =
        // 1 lets the matrix's translation count.
        const QorVector start = QorMatrix::Transform(toWorld, QorVector(origin.x, origin.y, origin.z, 1.0));
        const QorVector end =
            QorMatrix::Transform(toWorld, QorVector(origin.x + d * direction.x, origin.y + d * direction.y,
                                                    origin.z + d * direction.z, 1.0));
        const int32_t axis = environment->GetFogGroundAxis();
        auto along = [axis](const QorVector& p) { return axis == 0 ? p.x : axis == 2 ? p.z : p.y; };
        const double threshold = environment->GetFogAxisFadeThreshold();
        // A positive h means that the end lies in the fading zone. The sign of the ratio chooses
        // on which side of the threshold that zone is.
        const double h0 = (along(start) - threshold) * ratio;
        const double h1 = (along(end) - threshold) * ratio;
        // y(0) is 1, so the fade joins the full fog without a step at the threshold; y(1) is 0.25.
        auto y = [](double h) { return 1.0 / ((h + 1.0) * (h + 1.0)); };
        if (h0 > 0.0 && h1 > 0.0) {
            amount *= (y(h0) + y(h1)) / 2.0;
        } else if (h0 > 0.0) {
            // u is the part of the segment inside the fading zone. With h0 = 1 and h1 = -3 it is
            // 0.25, and the factor is 0.75 + 0.25 × (0.25 + 1) / 2 = 0.90625. The signs differ or
            // h1 is 0, so the divisor is never 0.
            const double u = h0 / (h0 - h1);
            amount *= (1.0 - u) + u * (y(h0) + 1.0) / 2.0;
        } else if (h1 > 0.0) {
            const double u = h1 / (h1 - h0);
            amount *= (1.0 - u) + u * (y(h1) + 1.0) / 2.0;
        }
    }

    const QorColor& fog = environment->GetFogColor();
    const float b = static_cast<float>(amount);
    const float translucency = static_cast<float>(environment->GetFogTranslucency());
    const float filter = static_cast<float>(environment->GetFogFilter());
    auto blend = [&](float channel, float fogChannel) {
        const float a = (1.0f - b) * channel + b * fogChannel;
        // Translucency lets the unfogged colour back through, then filter pulls towards the fog
        // colour whatever the distance. Channel 1, fog 0, b 0.5 and translucency 0.5 give 0.75,
        // and a filter of 0.2 lowers that to 0.6.
        const float behind = translucency * channel + (1.0f - translucency) * a;
        return (1.0f - filter) * behind + filter * fogChannel;
    };
    return QorColor(blend(c.r, fog.r), blend(c.g, fog.g), blend(c.b, fog.b), fog.a);
}
