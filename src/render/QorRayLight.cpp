// The light one light delivers at a point (ambient, directional, point, spot, object and sky
// lights, with decay, cone, hard and soft shadows), and the ambient light of a point with global
// illumination off.

#include "core/QorMath.h"
#include "core/QorResourceManager.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderVectorOps.h"
#include "render/QorSpotProjection.h"
#include "scene/QorLight.h"
#include "scene/QorObject.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "textures/QorTexture.h"

#include <algorithm>
#include <cmath>

namespace {

// Returned wherever a light delivers nothing. Its alpha is 1, so the result is an opaque black and
// not a transparent one.
const QorColor kLightBlack(0.0f, 0.0f, 0.0f, 1.0f);
// Radius factors of the penumbra samples of a soft shadow, by sample number modulo 9.
constexpr double kSoftShadowRadii[9] = {0.447, 0.836, 0.707, 0.547, 0.948, 0.632, 0.894, 0.316, 0.774};

double RandomUnit(QorRenderContext& context) {
    return static_cast<double>(context.GetRandom().Next()) / QorRandom::kMax;
}

// Only the three colour channels are multiplied; alpha is set to the value passed in, so dimming a
// light never makes its colour transparent.
QorColor Scaled(const QorColor& c, double k, float alpha) {
    const auto f = static_cast<float>(k);
    return QorColor(c.r * f, c.g * f, c.b * f, alpha);
}

QorColor Clamped01(const QorColor& c) {
    return QorColor(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), c.a);
}

// Intensity after the distance decay, or the fade model's falloff.
double Decayed(const QorLight& light, double intensity, double d) {
    const int32_t decay = light.GetDecay();
    // The decay is used directly as the exponent below: 1 falls off linearly, 2 with the square
    // and 3 with the cube of the distance. Any other value means no falloff.
    if (decay < 1 || decay > 3)
        return intensity;
    // The fade distance is where the light has exactly its nominal intensity: q is 1 there and 2 /
    // (1 + 1) gives 1. Nearer, the factor rises towards 2 instead of growing without limit; at
    // twice the distance with decay 2 it is 2 / (1 + 4) = 0.4.
    if (light.GetFadeDistanceModel()) {
        const double q = d / light.GetFadeDistance();
        return intensity * 2.0 / (1.0 + std::pow(q, decay));
    }
    // Below distance 1 this brightens the light: decay 2 at d = 0.5 gives four times the
    // intensity. The callers skip the decay when d is 1e-7 or less, so there is no division by
    // zero.
    return intensity / std::pow(d, decay);
}

// Sample counts as they are used: at least one, and no fewer at most than at least.
void SampleCounts(const QorLight& light, int32_t& minimum, int32_t& maximum) {
    // The minimum must be settled first, because the maximum is raised to it: 8 and 4 become 8 and
    // 8. The callers divide by the minimum, so it must not be 0.
    minimum = std::max(light.GetMinSamples(), 1);
    maximum = std::max(light.GetMaxSamples(), minimum);
}

// Null stands for no texture: a negative id, no world or resource manager, an unknown id, or a
// resource of another kind. The callers then fall back to the light's own colour.
const QorTexture* FindLightTexture(const QorRenderContext& context, int32_t id) {
    const QorResourceManager* resources =
        context.GetWorld() != nullptr ? context.GetWorld()->GetResourceManager() : nullptr;
    const QorResource* found = id >= 0 && resources != nullptr ? resources->Find(id, false) : nullptr;
    return found != nullptr && found->GetKind() == QorResource::kTexture ? dynamic_cast<const QorTexture*>(found)
                                                                         : nullptr;
}

// The light's object node and its Object, or nulls.
QorObject* LightObject(const QorRenderContext& context, const QorLight& light, const QorWorldNode** node) {
    // The node is handed out even when no Object is found for it. A non-null return value,
    // however, implies a non-null node, and ObjectLight relies on that.
    const QorWorldNode* found =
        context.GetWorld() != nullptr ? context.GetWorld()->FindNode(light.GetEmittingObjectId(), false) : nullptr;
    if (node != nullptr)
        *node = found;
    return found != nullptr ? context.FindNodeObject(*found) : nullptr;
}

bool ShadowsApply(const QorRenderContext& context, const QorLight& light, bool receiver) {
    const QorRenderSettings* settings = context.GetSettings();
    // A true result also guarantees that the settings exist; LightIllumination reads the soft
    // shadow switch from them without testing the pointer again.
    return receiver && light.GetShadows() && settings != nullptr && settings->GetShadows();
}

} // namespace

// Axes 0 to 2 are +x, +y and +z, and 3 to 5 their opposites. 1 and any value out of range end in
// the default, +y. The w of 0 marks a direction, which a matrix turns but does not move.
QorVector QorRay::SkyUp(int32_t axis) {
    switch (axis) {
    case 0:
        return QorVector(1.0, 0.0, 0.0, 0.0);
    case 2:
        return QorVector(0.0, 0.0, 1.0, 0.0);
    case 3:
        return QorVector(-1.0, 0.0, 0.0, 0.0);
    case 4:
        return QorVector(0.0, -1.0, 0.0, 0.0);
    case 5:
        return QorVector(0.0, 0.0, -1.0, 0.0);
    default:
        return QorVector(0.0, 1.0, 0.0, 0.0);
    }
}

// Splits a sample budget into a grid of directions whose product is close to f, with more steps
// around the axis than away from it (ratio 1.78 for the hemisphere, 1.25 for the sphere). For 16
// samples, scale 1 and a hemisphere, the roots are 2.998 and 5.34, truncated to 2 and 5: 10
// directions. A scale of 0.25 halves f.
void QorRay::SkyStrata(int32_t samples, double scale, bool sphere, int32_t& thetaStrata, int32_t& phiStrata) {
    thetaStrata = 0;
    phiStrata = 0;
    const double f = std::sqrt(scale) * samples;
    // Written as a negation so that a NaN, which a negative scale produces, is caught too and
    // never reaches the integer conversion.
    if (!(f > 0.0))
        return;
    const double k = std::sqrt((sphere ? 0.8 : 0.562) * f);
    const double l = std::sqrt((sphere ? 1.25 : 1.78) * f);
    // A number of samples beyond any use still must not overflow the counts.
    thetaStrata = static_cast<int32_t>(std::min(k, 1e6));
    phiStrata = static_cast<int32_t>(std::min(l, 1e6));
}

// Brightness of the sky in one direction relative to the zenith, in radians: gamma is the angle
// from the sun to the direction, zenith the angle from up to the direction, sun the angle from up
// to the sun. Looking straight up, gamma equals sun and the clear and partly cloudy quotients
// become 1.
double QorRay::SkyModelWeight(int32_t model, double gamma, double zenith, double sun) {
    const double cosZenith = std::fabs(std::cos(zenith)) < 1e-7 ? std::cos(0.01) : std::cos(zenith);
    switch (model) {
    case QorLight::kSkyClear: {
        const double c2 = std::cos(gamma) * std::cos(gamma);
        const double s2 = std::cos(sun) * std::cos(sun);
        return (0.91 + 10.0 * std::exp(-3.0 * gamma) + 0.45 * c2) * (1.0 - std::exp(-0.32 / cosZenith)) /
               ((0.91 + 10.0 * std::exp(-3.0 * sun) + 0.45 * s2) * (1.0 - std::exp(-0.32)));
    }
    case QorLight::kSkyPartlyCloudy:
        return (0.526 + 5.0 * std::exp(-1.5 * gamma)) * (1.0 - std::exp(-0.8 / cosZenith)) /
               ((0.526 + 5.0 * std::exp(-1.5 * sun)) * (1.0 - std::exp(-0.8)));
    case QorLight::kSkyCloudy:
        // Falls from 1 at the zenith to 1/3 at the horizon, whatever the position of the sun.
        return (1.0 + 2.0 * std::cos(zenith)) / 3.0;
    default:
        return 1.0;
    }
}

// Dispatches on the light type and returns the arriving light without any surface cosine. The
// point, position and target must be in the same space, since they are subtracted from each other.
// The normal and scale matter only to sky lights.
QorColor QorRay::LightIllumination(const QorLight& light, const QorVector& point, const QorVector& normal,
                                   const QorVector& position, const QorVector& target, bool shadows, double scale) {
    // SoftShadowFactor, ObjectLight and SkyLight dereference the context without a test of their
    // own, so this check has to come before them.
    if (!light.IsEnabled() || context == nullptr)
        return kLightBlack;
    QorRenderContext& ctx = *context;
    const QorColor colour = light.GetColor();
    const bool overexpose = light.GetAllowOverexposure();
    const bool shadowed = ShadowsApply(ctx, light, shadows);
    switch (light.GetType()) {
    case QorLight::kTypeAmbient:
        return Scaled(colour, light.GetIntensity(), colour.a);

    case QorLight::kTypeDirectional: {
        // Points from the surface back towards the light, against its travel, and is the same for
        // every point.
        const QorVector l = QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(position, target));
        double intensity = light.GetIntensity();
        if (intensity > 1.0 && !overexpose)
            intensity = 1.0;
        if (light.GetEmittingObjectId() != -1) {
            // The emitting object acts as a window: light arrives only where the ray towards the
            // light meets it. If the id leads to no object, the light stays unmasked.
            if (QorObject* mask = LightObject(ctx, light, nullptr)) {
                // A separate ray is used so that the test leaves the hit of this ray untouched.
                QorRay probe;
                probe.InitPrimary(ctx);
                probe.origin = point;
                probe.direction = l;
                probe.maxDistance = ctx.GetFarDistance();
                probe.hit.Reset(ctx.GetFarDistance());
                if (!mask->IntersectRay(0, probe, probe.hit, 0))
                    return kLightBlack;
            }
        }
        if (shadowed)
            intensity *= TraceShadow(&light, point, l, ctx.GetFarDistance(), 1.0);
        return Scaled(colour, intensity, colour.a);
    }

    case QorLight::kTypePoint:
    case QorLight::kTypeSpot: {
        const QorVector v = QorRenderVectorOps::Sub(position, point);
        const double d = v.Length();
        if (d > light.GetMaxRange())
            return kLightBlack;
        // A point at the light itself has no direction to it: the light arrives whole.
        const bool atLight = !(d > 1e-7);
        // At the light itself l stays a zero vector; the cone, decay and shadow steps below all
        // test atLight and leave it unused.
        const QorVector l = atLight ? QorVector(0.0, 0.0, 0.0, 0.0) : QorRenderVectorOps::Scale(v, 1.0 / d);
        double intensity = light.GetIntensity();
        QorColor c = colour;
        if (light.GetType() == QorLight::kTypeSpot && !atLight) {
            const QorVector axis = QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(target, position));
            const double cone = light.GetConeAngle();
            const double pen = light.GetPenumbraAngle();
            const QorTexture* projection = FindLightTexture(ctx, light.GetProjectedTextureId());
            if (projection == nullptr) {
                // The cone and penumbra are full opening angles while Angle measures from the
                // axis, hence the factor 2: a point 15 degrees off the axis has a = 30. The
                // negated l runs from the light to the point, like the axis.
                const double a =
                    2.0 * QorMath::RadToDeg(QorRenderVectorOps::Angle(axis, QorRenderVectorOps::Negate(l)));
                if (a > pen)
                    return kLightBlack;
                // Blends by cosines from 1 at the cone to 0 at the penumbra edge. With a cone of
                // 40, a penumbra of 60 and a = 50, this is (cos 25 - cos 30) / (cos 20 - cos 30),
                // about 0.55. When both angles nearly coincide the divisor would vanish, so the
                // edge is left hard.
                if (a > cone && pen - cone > 1e-7) {
                    const double half = QorMath::DegToRad(a / 2.0);
                    const double hc = QorMath::DegToRad(cone / 2.0);
                    const double hp = QorMath::DegToRad(pen / 2.0);
                    intensity *= (std::cos(half) - std::cos(hp)) / (std::cos(hc) - std::cos(hp));
                }
            } else {
                QorSpotProjection place;
                if (!QorPlaceOnSpotProjection(light, ctx.GetCameraToWorld(), axis, l, place))
                    return kLightBlack;
                const double x = place.x;
                const double y = place.y;
                if (place.inPenumbra)
                    intensity *= place.falloff;
                const double span = pen > 1e-7 ? pen : 1.0;
                // Maps x and y from -span..span to texture coordinates 0..1, with y flipped: the
                // centre lands on 0.5, 0.5 and y = span on 0. The texture colour replaces the
                // light's colour, alpha included.
                c = projection->Evaluate((x / span + 1.0) / 2.0, 0.5 - (y / span) / 2.0);
            }
        }
        if (!atLight)
            intensity = Decayed(light, intensity, d);
        // Drops light too weak to matter before any shadow ray is spent on it; the negated form
        // rejects a NaN as well.
        if (!(intensity >= 0.001))
            return kLightBlack;
        // The limit comes after the decay and before the shadow: an intensity of 4 close to the
        // light is first cut to 1, so a half shadow leaves 0.5 and not 2.
        if (intensity > 1.0 && !overexpose)
            intensity = 1.0;
        if (shadowed && !atLight) {
            const QorRenderSettings* settings = ctx.GetSettings();
            // A light without size has no penumbra to sample, so a single ray to its centre is
            // enough.
            if (settings->GetSoftShadows() && light.GetSize() >= 1e-7)
                intensity *= SoftShadowFactor(light, point, position, l, d);
            else
                intensity *= TraceShadow(&light, point, l, d, 1.0);
        }
        return Scaled(c, intensity, c.a);
    }

    case QorLight::kTypeObject:
        return ObjectLight(light, point, shadowed);

    case QorLight::kTypeSky:
        return SkyLight(light, point, normal, position, target, shadowed, scale);

    default:
        return kLightBlack;
    }
}

// Averages shadow rays to a disc of the light's size that faces the point. The first rays go to
// the centre and the rim; only if they disagree is the inside of the disc sampled as well.
double QorRay::SoftShadowFactor(const QorLight& light, const QorVector& point, const QorVector& position,
                                const QorVector& l, double d) {
    QorRenderContext& ctx = *context;
    int32_t nmin = 0, nmax = 0;
    SampleCounts(light, nmin, nmax);
    const double radius = light.GetSize();
    // The helper axis must not be nearly parallel to l, or taking its l part away in the next step
    // would leave almost nothing to normalise.
    QorVector e1 = std::fabs(l.y) > 0.9 ? QorVector(0.0, 0.0, 1.0, 0.0) : QorVector(0.0, 1.0, 0.0, 0.0);
    e1 = QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(e1, QorRenderVectorOps::Scale(l, QorVector::Dot(e1, l))));
    const QorVector e2 = QorVector::Cross(e1, l);
    // Rays stop one radius short of the light's centre: at d = 5 and radius 1 they reach 4. A
    // point inside that radius would get a negative length, so a tiny positive one is used.
    double reach = d - radius;
    if (reach < 1e-7 && d > 1e-7)
        reach = 1e-7;

    int32_t blocked = 0;
    auto test = [&](const QorVector& towards) {
        const double t = TraceShadow(&light, point, QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(towards, point)),
                                     reach, 1.0 / nmin);
        if (t < 1e-7)
            ++blocked;
        return t;
    };
    auto onDisc = [&](double rho, double theta) {
        return QorRenderVectorOps::Add(
            QorRenderVectorOps::Add(position, QorRenderVectorOps::Scale(e1, rho * std::sin(theta))),
            QorRenderVectorOps::Scale(e2, rho * std::cos(theta)));
    };

    double sum = test(position);
    for (int32_t k = 1; k < nmin; ++k) {
        // Places one random ray in each of nmin - 1 equal sectors of the rim; with nmin = 5, k = 1
        // covers 90 to 180 degrees. With nmin = 1 the loop does not run, so the divisor is never
        // 0.
        const double theta = (RandomUnit(ctx) + k) * 2.0 * QorMath::kPi / (nmin - 1);
        sum += test(onDisc(radius, theta));
    }
    int32_t taken = nmin;
    // Fully blocked and unblocked rays together mean a penumbra, and only there are the extra rays
    // worth taking. With a minimum of 1 the results can't be mixed, so the maximum has no effect.
    if (blocked > 0 && blocked < nmin) {
        const double span = nmax - nmin;
        for (int32_t k = nmin; k < nmax; ++k) {
            ++taken;
            const double t = kSoftShadowRadii[k % 9];
            // Spreads the extra rays evenly round the circle: from 4 to 12 samples the step is 45
            // degrees. The span can't be 0 here, as the loop runs only when nmax exceeds nmin.
            double theta = (k - nmin) / span * 2.0 * QorMath::kPi;
            double rho = radius * t;
            if (light.GetJitteredSamples()) {
                theta += RandomUnit(ctx) / span;
                // Jitter moves the sample outwards only and keeps it on the disc: the largest
                // factor, 0.948, becomes at most the root of 0.1 + 0.8987, just under 1.
                rho = radius * std::sqrt(RandomUnit(ctx) * 0.1 + t * t);
            }
            sum += test(onDisc(rho, theta));
        }
    }
    return sum / taken;
}

// Treats the object as many small point lights: draws random samples of its surface, gives each
// its own decay, limit and shadow, and averages them.
QorColor QorRay::ObjectLight(const QorLight& light, const QorVector& point, bool shadowed) {
    QorRenderContext& ctx = *context;
    const QorWorldNode* node = nullptr;
    const QorObject* object = LightObject(ctx, light, &node);
    const int32_t count = object != nullptr ? object->GetAreaSampleCount() : 0;
    // Past this check the object and its node are both non-null, and count can serve as the
    // divisor of the random pick.
    if (count < 1)
        return kLightBlack;
    // Takes the samples from the object's own space to the space of the point.
    const QorMatrix m = QorMatrix::Multiply(ctx.GetCameraMatrix(), node->GetWorldMatrix());
    int32_t nmin = 0, nmax = 0;
    SampleCounts(light, nmin, nmax);
    const bool overexpose = light.GetAllowOverexposure();
    double sum[3] = {0.0, 0.0, 0.0};
    int32_t blocked = 0;
    int32_t i = 0;
    while (i < nmax) {
        // Tested once, after the minimum: if no ray or every ray was blocked, more samples are not
        // taken. Without shadows nothing is ever counted as blocked, so the minimum is then also
        // the number used.
        if (i == nmin && (blocked == 0 || blocked == i))
            break;
        const QorAreaSample& sample = object->GetAreaSamples()[static_cast<size_t>(ctx.GetRandom().Next() % count)];
        const QorVector q =
            QorMatrix::Transform(m, QorVector(sample.position[0], sample.position[1], sample.position[2], 1.0));
        const QorVector v = QorRenderVectorOps::Sub(q, point);
        const double d = v.Length();
        const bool atLight = !(d > 1e-7);
        double intensity = atLight ? light.GetIntensity() : Decayed(light, light.GetIntensity(), d);
        // A sample too weak to matter adds nothing and costs no shadow ray, but still counts in
        // the average through i.
        if (intensity >= 0.001) {
            if (intensity > 1.0 && !overexpose)
                intensity = 1.0;
            if (shadowed && !atLight) {
                const double t =
                    TraceShadow(&light, point, QorRenderVectorOps::Scale(v, 1.0 / d), d - 1e-7, 1.0 / nmin);
                intensity *= t;
                if (t < 1e-7)
                    ++blocked;
            }
            if (light.GetVertexColors()) {
                // Sample colours are stored on a 0 to 255 scale and are brought to 0..1 here; they
                // replace the light's colour.
                for (int k = 0; k < 3; ++k)
                    sum[k] += sample.color[k] / 255.0 * intensity;
            } else {
                const QorColor c = light.GetColor();
                sum[0] += c.r * intensity;
                sum[1] += c.g * intensity;
                sum[2] += c.b * intensity;
            }
        }
        ++i;
    }
    // i is at least 1, because SampleCounts never gives a maximum below 1 and the early exit needs
    // i to equal the minimum.
    const QorColor result(static_cast<float>(sum[0] / i), static_cast<float>(sum[1] / i),
                          static_cast<float>(sum[2] / i), 1.0f);
    return overexpose ? result : Clamped01(result);
}

// Sums the light from a jittered grid of directions around the up axis, over the upper half or,
// for the sphere model, all round. Each direction may be masked by a dome object, shadowed and
// weighted by the sky model.
QorColor QorRay::SkyLight(const QorLight& light, const QorVector& point, const QorVector& normal,
                          const QorVector& position, const QorVector& target, bool shadowed, double scale) {
    QorRenderContext& ctx = *context;
    const QorVector upWorld = SkyUp(light.GetSkyUp());
    QorVector e1World, e2World;
    QorMath::MakeBasis(upWorld, e1World, e2World);
    auto toRender = [&](const QorVector& v) {
        // The w of 0 keeps the camera's translation out, so only the orientation of the axes
        // changes.
        return QorRenderVectorOps::Unit(QorMatrix::Transform(ctx.GetCameraMatrix(), QorVector(v.x, v.y, v.z, 0.0)));
    };
    const QorVector u = toRender(upWorld);
    const QorVector e1 = toRender(e1World);
    const QorVector e2 = toRender(e2World);
    QorVector sun = QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(target, position));
    // The sun is taken on the upper side whichever way the line from position to target runs, so
    // its angle to the zenith never exceeds 90 degrees.
    if (QorVector::Dot(u, sun) < 0.0)
        sun = QorRenderVectorOps::Negate(sun);

    const int32_t model = light.GetSkyModel();
    const bool sphere = model == QorLight::kSkySphere;
    int32_t thetaStrata = 0, phiStrata = 0;
    SkyStrata(light.GetSkySamples(), scale, sphere, thetaStrata, phiStrata);
    const double strata = static_cast<double>(thetaStrata) * phiStrata;
    // Truncation in SkyStrata can leave a count of 0; without this exit the share below would
    // divide by zero.
    if (strata < 1.0)
        return kLightBlack;
    // The averaging is done up front: with intensity 1 and 10 directions each carries 0.1, so the
    // final sums need no division. Directions skipped by the dome simply leave their share out.
    const double share = light.GetIntensity() / strata;
    const QorColor base = Scaled(light.GetColor(), share, 1.0f);
    const QorTexture* sky = FindLightTexture(ctx, light.GetProjectedTextureId());
    QorObject* dome = light.GetEmittingObjectId() != -1 ? LightObject(ctx, light, nullptr) : nullptr;
    const double far = ctx.GetFarDistance();
    const double sunAngle = QorRenderVectorOps::Angle(u, sun);

    double sum[3] = {0.0, 0.0, 0.0};
    for (int32_t i = 0; i < thetaStrata; ++i) {
        for (int32_t j = 0; j < phiStrata; ++j) {
            const double phi = (RandomUnit(ctx) + j) * 2.0 * QorMath::kPi / phiStrata;
            // Each direction is random within its own cell. With 2 theta steps, i = 1 covers 45 to
            // 90 degrees; the sphere model doubles that to 90 to 180.
            double theta = (RandomUnit(ctx) + i) * (QorMath::kPi / 2.0) / thetaStrata;
            if (sphere)
                theta *= 2.0;
            // u, e1 and e2 are orthonormal: both sums are unit already.
            const QorVector around = QorRenderVectorOps::Add(QorRenderVectorOps::Scale(e1, std::cos(phi)),
                                                             QorRenderVectorOps::Scale(e2, std::sin(phi)));
            QorVector w = QorRenderVectorOps::Add(QorRenderVectorOps::Scale(u, std::cos(theta)),
                                                  QorRenderVectorOps::Scale(around, std::sin(theta)));
            w.w = 0.0;
            if (dome != nullptr) {
                QorRay probe;
                probe.InitPrimary(ctx);
                probe.origin = point;
                probe.direction = w;
                probe.maxDistance = far;
                probe.hit.Reset(far);
                // Sky light enters only through the dome object; a direction that misses it
                // contributes nothing.
                if (!dome->IntersectRay(0, probe, probe.hit, 0))
                    continue;
            }
            QorColor c;
            double intensity = 1.0;
            // What TraceCone finds in this direction takes the place of the sky colour. The shadow
            // ray, the sky model and the clamp are all left out, and intensity stays 1.
            if (light.GetSkyCaustics()) {
                QorColor glow;
                c = Scaled(TraceCone(point, normal, w, 1.0, 0.0, 1, true, true, glow), share, 1.0f);
            } else {
                c = sky != nullptr
                        ? Scaled(sky->Evaluate(phi / (2.0 * QorMath::kPi), theta / QorMath::kPi), share, 1.0f)
                        : base;
                if (shadowed)
                    intensity = TraceShadow(&light, point, w, far, 1.0);
                // The cloudy sky needs only the cosine to the zenith, so no angle is taken for it.
                if (model == QorLight::kSkyCloudy)
                    intensity *= (1.0 + 2.0 * QorVector::Dot(u, w)) / 3.0;
                else if (model == QorLight::kSkyClear || model == QorLight::kSkyPartlyCloudy)
                    intensity *= SkyModelWeight(model, QorRenderVectorOps::Angle(sun, w),
                                                QorRenderVectorOps::Angle(u, w), sunAngle);
                // The upper bound keeps single directions, such as those near a low sun, from
                // dominating the sum. A blocked direction still adds a 1e-7 part of its share.
                intensity = std::clamp(intensity, 1e-7, 8.0);
            }
            sum[0] += c.r * intensity;
            sum[1] += c.g * intensity;
            sum[2] += c.b * intensity;
        }
    }
    const QorColor result(static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2]), 1.0f);
    return light.GetAllowOverexposure() ? result : Clamped01(result);
}

// With global illumination off, adds sky, object and ambient lights. With it on, the photon maps
// and the irradiance cache supply the light instead, and the final gather output selects which
// parts are returned.
QorColor QorRay::AmbientLight(const QorVector& point, const QorVector& normal, double weight, bool shadows) {
    QorColor sum(0.0f, 0.0f, 0.0f, 1.0f);
    if (context == nullptr)
        return sum;
    const QorRenderSettings* settings = context->GetSettings();
    const bool gi = settings != nullptr && settings->GetGI();
    // Output 3 adds the sky and object lights even with global illumination on. The weight is
    // passed as the scale, so rays that count for less take fewer sky samples.
    if (!gi || context->GetFinalGatherOutput() == 3) {
        for (const QorRenderLight& entry : context->GetLights()) {
            const int32_t type = entry.light->GetType();
            if (!entry.light->IsEnabled() || (type != QorLight::kTypeSky && type != QorLight::kTypeObject))
                continue;
            const QorColor c =
                LightIllumination(*entry.light, point, normal, entry.position, entry.target, shadows, weight);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
        }
    }
    if (gi) {
        // The cast gives null when the map in this slot is of another type, so every use below
        // tests the pointer first.
        auto* global = dynamic_cast<QorGlobalMap*>(settings->GetPhotonMap(QorPhotonMap::kGlobal));
        const QorPhotonMap* caustics = settings->GetPhotonMap(QorPhotonMap::kCaustics);
        const int32_t output = context->GetFinalGatherOutput();
        if (global != nullptr && global->enable != 0) {
            // Outputs 0 and 1 return one part alone, the plain photon estimate or a gather based
            // on it. The sum is still black here, since the lights above are skipped for both.
            if (output == 0)
                return GlobalPhotonIrradiance(*global, point, normal);
            if (output == 1) {
                const QorColor estimate = GlobalPhotonIrradiance(*global, point, normal);
                const QorVector back(-normal.x, -normal.y, -normal.z, 0.0);
                return QorGlobalMap::GatherRadiance(*this, point, normal, back, estimate);
            }
            // The direct photon estimate and the cache lookup below exclude each other through
            // gatherEnable, so indirect light is not counted twice. The lookup does not depend on
            // the map's enable flag.
            if (global->gatherEnable == 0) {
                const QorColor c = GlobalPhotonIrradiance(*global, point, normal);
                sum.r += c.r;
                sum.g += c.g;
                sum.b += c.b;
            }
        }
        if (global != nullptr && global->gatherEnable != 0) {
            const QorColor c = IrradianceCacheLookup(*global, point, normal, *context, weight);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
        }
        if (caustics != nullptr && caustics->enable != 0) {
            const QorColor c = CausticsRadiance(*caustics, point, normal);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
        }
    }
    if (!gi) {
        const QorColor c = AmbientLightsSum();
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
    }
    return sum;
}

// Depends on neither point nor shadows. Each light is limited on its own, not the total: two white
// lights of 0.8 give 1.6 even without overexposure.
QorColor QorRay::AmbientLightsSum() const {
    QorColor sum(0.0f, 0.0f, 0.0f, 1.0f);
    if (context == nullptr)
        return sum;
    for (const QorRenderLight& entry : context->GetLights()) {
        const QorLight& light = *entry.light;
        if (!light.IsEnabled() || light.GetType() != QorLight::kTypeAmbient)
            continue;
        QorColor c = Scaled(light.GetColor(), light.GetIntensity(), 1.0f);
        if (!light.GetAllowOverexposure())
            c = Clamped01(c);
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
    }
    return sum;
}
