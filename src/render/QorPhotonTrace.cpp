// Building a photon map: projection maps, photons emitted on the stratified grid of each light,
// traced through the scene by the materials' GI photon sections or the built-in diffuse and
// refraction fallback, marched through media, and stored row by row.

#include "core/QorMath.h"
#include "core/QorResourceManager.h"
#include "render/QorMachineSlot.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRay.h"
#include "render/QorRayShaderLink.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSeed.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderSink.h"
#include "render/QorRenderVectorOps.h"
#include "render/QorSpotProjection.h"
#include "render/QorRenderWorkerPool.h"
#include "scene/QorLight.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderSection.h"
#include "shading/QorShaderVM.h"
#include "textures/QorTexture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The projection map is square: rows split the polar angle from +y into 128 bands, columns split
// the full azimuth into 128 sectors. CellDirection and CellOf both depend on this size and have to
// be changed together.
constexpr int32_t kCells = QorPhotonMap::kProjectionSize;
// Limit of one march. Step 0 stores nothing, so a march files at most 128 media photons; a photon
// still in the medium after the last step is dropped.
constexpr int32_t kMarchSteps = 129;
// Rows of strata dealt to the pool at once, and the photon paths a batch may hold, so that the
// buffers waiting for their turn stay small whatever the photon count.
constexpr int32_t kRowsPerWorker = 4;
constexpr int32_t kPathsPerBatch = 16384;

// A draw in the unit range. Each call advances the photon's sequence, so adding, removing or
// reordering calls changes every photon that draws afterwards, even where the mathematics stays
// the same.
double Xi(QorRandom& random) {
    return static_cast<double>(random.Next()) / QorRandom::kMax;
}

// What EmitPhoton hands to TracePhoton. The fourth component is 1 for the point and 0 for the
// direction, and the power is that of the light before the per-photon scale.
struct Emission {
    QorVector origin{0.0, 0.0, 0.0, 1.0};
    QorVector direction{0.0, 0.0, 1.0, 0.0};
    QorColor power{0.0f, 0.0f, 0.0f, 1.0f};
};

// Alpha is left alone: only the three colour channels carry power.
QorColor Times(const QorColor& c, double k) {
    const auto f = static_cast<float>(k);
    return QorColor(c.r * f, c.g * f, c.b * f, c.a);
}

// Tells a black photon from one worth tracing: a single channel above the threshold is enough to
// keep it.
float LargestChannel(const QorColor& c) {
    return std::max({c.r, c.g, c.b});
}

// Finds a negative channel in a section's output colours. The callers read that as a signal and
// not as a colour: nothing is stored, and the path or march ends.
float SmallestChannel(const QorColor& c) {
    return std::min({c.r, c.g, c.b});
}

// Null for a negative id, a missing world or manager, an unknown id or a resource of another kind.
// The callers then fall back to the light's plain colour. Id 0 is looked up here, unlike in
// FindTraceMaterial, which starts at 1.
const QorTexture* FindTexture(const QorRenderContext& context, int32_t id) {
    const QorResourceManager* resources =
        context.GetWorld() != nullptr ? context.GetWorld()->GetResourceManager() : nullptr;
    const QorResource* found = id >= 0 && resources != nullptr ? resources->Find(id, false) : nullptr;
    return found != nullptr && found->GetKind() == QorResource::kTexture ? dynamic_cast<const QorTexture*>(found)
                                                                         : nullptr;
}

const QorMaterial* FindTraceMaterial(const QorRenderContext& context, int32_t id) {
    const QorResourceManager* resources =
        context.GetWorld() != nullptr ? context.GetWorld()->GetResourceManager() : nullptr;
    const QorResource* found = id >= 1 && resources != nullptr ? resources->Find(id, false) : nullptr;
    return found != nullptr && found->GetKind() == QorResource::kMaterial ? dynamic_cast<const QorMaterial*>(found)
                                                                          : nullptr;
}

// Whether the shader the material assigns to the section has code for it.
bool HasSection(const QorMaterial& material, int32_t section) {
    // Resolves section to slot, slot to shader id and shader to code. A gap anywhere in that chain
    // gives false, which sends the caller to its built-in behaviour.
    const QorResourceManager* resources = material.GetManager();
    const int32_t slot = QorShaderVM::SlotForSection(material, section);
    const QorResource* found =
        resources != nullptr && slot >= 0 ? resources->Find(material.GetData()->GetShaderId(slot), false) : nullptr;
    const auto* shader =
        found != nullptr && found->GetKind() == QorResource::kShader ? dynamic_cast<const QorShader*>(found) : nullptr;
    return shader != nullptr && shader->GetCode(section) != nullptr;
}

// The unit direction through the centre of a cell, inverse to CellOf outside the two polar rows.
// Row 64, column 0 gives theta = 64.5 pi / 128 and phi = pi / 128, about (-0.025, -0.012, -1.0),
// and CellOf turns that back into 64.5 and 0.5, so row 64, column 0.
QorVector CellDirection(int32_t row, int32_t column) {
    const double theta = (row + 0.5) * QorMath::kPi / kCells;
    const double phi = (column + 0.5) * QorMath::kPi / (kCells / 2);
    return QorVector(-std::sin(phi) * std::sin(theta), std::cos(theta), -std::cos(phi) * std::sin(theta), 0.0);
}

// Expects a unit vector. The inner clamp keeps acos defined when rounding pushes y slightly past
// 1; the outer ones catch the upper ends, where straight down gives 128 and has to land in row
// 127.
int32_t CellOf(const QorVector& d) {
    const auto row =
        std::clamp(static_cast<int32_t>(std::acos(std::clamp(d.y, -1.0, 1.0)) * kCells / QorMath::kPi), 0, kCells - 1);
    auto column = std::clamp(
        static_cast<int32_t>((std::atan2(d.x, d.z) + QorMath::kPi) * kCells / (2.0 * QorMath::kPi)), 0, kCells - 1);
    // Near a pole the azimuth means little, so the whole polar row shares its first cell. Straight
    // up has atan2(0, 0) = 0, which would give column 64, and is folded to column 0.
    if (row == 0 || row == kCells - 1)
        column = 0;
    return row * kCells + column;
}

// The emitter object's node and Object of a light, or null.
const QorObject* EmitterObject(const QorRenderContext& context, const QorLight& light, const QorWorldNode** node) {
    // The node is reported even when it has no object, so callers test the returned object before
    // they use the node.
    const QorWorldNode* found =
        context.GetWorld() != nullptr ? context.GetWorld()->FindNode(light.GetEmittingObjectId(), false) : nullptr;
    *node = found;
    return found != nullptr ? context.FindNodeObject(*found) : nullptr;
}

// A random entry of the emitter's area sampler in render space (position, and the normal as a
// direction); false when there is none to draw from.
bool AreaSample(const QorRenderContext& context, const QorLight& light, QorRandom& random, QorVector& position,
                QorVector& normal, const QorAreaSample** sample) {
    // Draws one entry of the emitter's sample list and carries it from object space through world
    // space into render space. The returned sample points into the object's own list and is valid
    // only as long as that list is.
    const QorWorldNode* node = nullptr;
    const QorObject* object = EmitterObject(context, light, &node);
    const int32_t count = object != nullptr ? object->GetAreaSampleCount() : 0;
    // Also keeps the modulo below from dividing by zero.
    if (count < 1)
        return false;
    const QorAreaSample& entry = object->GetAreaSamples()[static_cast<size_t>(random.Next() % count)];
    const QorMatrix m = QorMatrix::Multiply(context.GetCameraMatrix(), node->GetWorldMatrix());
    position = QorMatrix::Transform(m, QorVector(entry.position[0], entry.position[1], entry.position[2], 1.0));
    // A fourth component of 0 keeps the matrix's translation out of the normal; making it unit
    // afterwards removes a scale in the node's matrix.
    normal = QorMatrix::Transform(m, QorVector(entry.normal[0], entry.normal[1], entry.normal[2], 0.0));
    normal.w = 0.0;
    normal = QorRenderVectorOps::Unit(normal);
    *sample = &entry;
    return true;
}

// With vertex colours on, the sample's colour replaces the light's colour and is not multiplied
// with it. The factor maps a channel of 255 to 0.9996 before the intensity is applied.
QorColor SamplePower(const QorLight& light, const QorAreaSample& sample) {
    const double intensity = light.GetIntensity();
    if (light.GetVertexColors())
        return QorColor(static_cast<float>(sample.color[0] * 0.00392 * intensity),
                        static_cast<float>(sample.color[1] * 0.00392 * intensity),
                        static_cast<float>(sample.color[2] * 0.00392 * intensity), 1.0f);
    return Times(light.GetColor(), intensity);
}

// The stratified direction of stratum (a, b) over the whole sphere.
QorVector SphereStratum(QorRandom& random, int32_t n, int32_t a, int32_t b) {
    // b selects the azimuth sector and a the polar band, with one jittered draw inside each. The
    // pole here is +z while the projection map's is +y; the two meet only through the direction
    // vector, so strata and cells do not line up.
    const double phi = 2.0 * QorMath::kPi * (Xi(random) + b) / n;
    const double u = 2.0 * (Xi(random) + a) / n;
    // u runs from 0 to 2 and is mirrored at the equator: 0.25 gives 45 degrees, 1 gives 90 and
    // 1.75 gives 135. The square root widens the bands near the poles, where a ring of directions
    // is small.
    const double theta =
        u <= 1.0 ? (QorMath::kPi / 2.0) * std::sqrt(u) : (QorMath::kPi / 2.0) * (2.0 - std::sqrt(2.0 - u));
    return QorVector(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta), 0.0);
}

// One photon of stratum (a, b); false when the light sends nothing that way.
bool EmitPhoton(QorRenderContext& context, const QorRenderLight& entry, int32_t n, int32_t a, int32_t b,
                const int32_t* grid, Emission& out) {
    // Picks origin, direction and power by light type. Falloff and shaping of spot lights are done
    // by refusing photons at random, not by dimming them, so surviving photons keep their full
    // power and the density carries the shape.
    const QorLight& light = *entry.light;
    QorRandom& random = context.GetRandom();
    const double intensity = light.GetIntensity();
    switch (light.GetType()) {
    case QorLight::kTypeDirectional: {
        QorVector normal;
        const QorAreaSample* sample = nullptr;
        if (!AreaSample(context, light, random, out.origin, normal, &sample))
            return false;
        // All photons of this light run parallel, from its position toward its target, and only
        // the origin varies over the emitter object. The stratum is not used, and an emitter
        // without area samples sends nothing.
        out.direction = QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(entry.target, entry.position));
        out.power = SamplePower(light, *sample);
        return true;
    }
    case QorLight::kTypeObject: {
        QorVector normal;
        const QorAreaSample* sample = nullptr;
        if (!AreaSample(context, light, random, out.origin, normal, &sample))
            return false;
        out.power = SamplePower(light, *sample);
        out.direction = SphereStratum(random, n, a, b);
        // The strata cover the whole sphere, but a surface emits on one side only, so directions
        // behind it are mirrored through the origin instead of being thrown away.
        if (QorVector::Dot(out.direction, normal) < 0.0)
            out.direction = QorRenderVectorOps::Negate(out.direction);
        return true;
    }
    case QorLight::kTypePoint:
    case QorLight::kTypeSpot: {
        out.direction = SphereStratum(random, n, a, b);
        out.origin = entry.position;
        out.power = Times(light.GetColor(), intensity);
        if (light.GetType() == QorLight::kTypeSpot) {
            const QorVector axis = QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(entry.target, entry.position));
            // Cone and penumbra are full apex angles, as the direct light reads them.
            const double cone = light.GetConeAngle();
            const double pen = light.GetPenumbraAngle();
            const QorTexture* projection = FindTexture(context, light.GetProjectedTextureId());
            if (projection == nullptr) {
                // The angle from the axis is doubled because cone and penumbra are full apex
                // angles: a direction 20 degrees off the axis compares as 40.
                const double apex = 2.0 * QorMath::RadToDeg(QorRenderVectorOps::Angle(out.direction, axis));
                if (apex > pen)
                    return false;
                // The chance of refusal rises linearly across the penumbra. With cone 40 and
                // penumbra 60, a direction 25 degrees off the axis has apex 50 and is refused with
                // chance (50 - 40) / (60 - 40) = 0.5. The middle test keeps a penumbra no wider
                // than the cone from dividing by zero.
                if (apex > cone && pen - cone > 1e-7 && Xi(random) < (apex - cone) / (pen - cone))
                    return false;
            } else {
                QorSpotProjection place;
                if (!QorPlaceOnSpotProjection(light, context.GetCameraToWorld(), axis,
                                              QorRenderVectorOps::Negate(out.direction), place))
                    return false;
                const double u = place.x;
                const double v = place.y;
                // Written as a negated comparison, so a falloff that is not a number refuses the
                // photon as well.
                if (place.inPenumbra && !(Xi(random) < place.falloff))
                    return false;
                const double span = pen > 1e-7 ? pen : 1.0;
                // Maps -span..span to 0..1 with v turned over: u = span / 2 gives 0.75, and v =
                // span / 2 gives 0.25. The texture takes the place of the light's colour; only the
                // intensity still applies.
                out.power = Times(projection->Evaluate((u / span + 1.0) / 2.0, 0.5 - v / (2.0 * span)), intensity);
            }
        }
        // A light with a size emits from a random point on a sphere of that radius around its
        // position. It returns before the projection map is consulted, because the map was seen
        // from the centre and does not describe what the shifted origin sees.
        if (light.GetSize() > 1e-7) {
            const QorVector offset = QorRenderVectorOps::Unit(QorMath::RandomInUnitSphere(random));
            out.origin = QorRenderVectorOps::Add(out.origin, QorRenderVectorOps::Scale(offset, light.GetSize()));
            out.origin.w = 1.0;
            return true;
        }
        // Without a map every direction passes; with one, seen cells (1) and their neighbours (2)
        // pass. A refused photon needs no compensation: each stratum already stands for its own
        // share of the sphere, so the others' power must not grow.
        return grid == nullptr || grid[CellOf(out.direction)] != 0;
    }
    case QorLight::kTypeSky: {
        const QorWorldNode* node = nullptr;
        if (EmitterObject(context, light, &node) == nullptr)
            return false;
        // The basis is built around the world's up axis and turned into render space afterwards,
        // axis by axis, so that phi keeps its meaning relative to the sky whatever the camera
        // does.
        const QorVector upWorld = QorRay::SkyUp(light.GetSkyUp());
        QorVector t1World, t2World;
        QorMath::MakeBasis(upWorld, t1World, t2World);
        const QorMatrix m = QorMatrix::Multiply(context.GetCameraMatrix(), node->GetWorldMatrix());
        auto toRender = [&m](const QorVector& v) {
            return QorRenderVectorOps::Unit(QorMatrix::Transform(m, QorVector(v.x, v.y, v.z, 0.0)));
        };
        const QorVector up = toRender(upWorld);
        const QorVector t1 = toRender(t1World);
        const QorVector t2 = toRender(t2World);
        QorVector sun = QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(entry.target, entry.position));
        // A sun below the horizon is mirrored to the upper side, so the angles handed to the sky
        // model are taken from a sun at or above it.
        if (QorVector::Dot(sun, up) < 0.0)
            sun = QorRenderVectorOps::Negate(sun);
        const int32_t model = light.GetSkyModel();
        const double phi = 2.0 * QorMath::kPi * (Xi(random) + b) / n;
        // Polar bands of equal angle from up to the horizon: with n = 8 and a = 4 they span 45 to
        // 56.25 degrees. The full sphere model doubles the angle, which makes that band 90 to
        // 112.5.
        double theta = (QorMath::kPi / 2.0) * (Xi(random) + a) / n;
        if (model == QorLight::kSkySphere)
            theta *= 2.0;
        const QorVector around = QorRenderVectorOps::Unit(QorRenderVectorOps::Add(
            QorRenderVectorOps::Scale(t1, std::cos(phi)), QorRenderVectorOps::Scale(t2, std::sin(phi))));
        const QorVector w = QorRenderVectorOps::Unit(QorRenderVectorOps::Add(
            QorRenderVectorOps::Scale(up, std::cos(theta)), QorRenderVectorOps::Scale(around, std::sin(theta))));
        const QorTexture* sky = FindTexture(context, light.GetProjectedTextureId());
        // theta is divided by pi for every model, so a hemisphere sky reads only the first half of
        // the texture's v range, and just the sphere model reaches the rest.
        out.power = sky != nullptr ? Times(sky->Evaluate(phi / (2.0 * QorMath::kPi), theta / QorMath::kPi), intensity)
                                   : Times(light.GetColor(), intensity);
        // Other models, the sphere included, keep the unweighted colour. The clamp bounds what one
        // direction can contribute: the weight stays above zero and cannot exceed 8 near a peak of
        // the model.
        if (model == QorLight::kSkyClear || model == QorLight::kSkyPartlyCloudy || model == QorLight::kSkyCloudy) {
            const double weight =
                std::clamp(QorRay::SkyModelWeight(model, QorRenderVectorOps::Angle(w, sun),
                                                  QorRenderVectorOps::Angle(w, up), QorRenderVectorOps::Angle(up, sun)),
                           1e-7, 8.0);
            out.power = Times(out.power, weight);
        }
        // w points from the scene to the sky, and the photon travels the opposite way.
        out.direction = QorRenderVectorOps::Negate(w);
        QorVector normal;
        const QorAreaSample* sample = nullptr;
        // The origin is drawn last, from the emitter's samples; the normal is not needed. Without
        // a sample the direction and power found so far are discarded with the photon.
        return AreaSample(context, light, random, out.origin, normal, &sample);
    }
    default:
        return false;
    }
}

// Inputs shared by the surface and media sections. The callers read the out fields back from this
// same record after the run, so they are seeded here: store on, caustics off, store and continue
// colours white.
QorShadeInputs PhotonInputs(const QorRenderContext& context, const QorMaterial& material, const QorColor& power) {
    QorShadeInputs inputs;
    const QorColor white(1.0f, 1.0f, 1.0f, 1.0f);
    inputs.outPhotonCaustics = 0;
    inputs.outPhotonStore = 1;
    inputs.floats[QorShadeInputs::kTime] = context.GetTime();
    inputs.floats[QorShadeInputs::kDeltaTime] = 0.0;
    inputs.floats[QorShadeInputs::kSubsurfaceG] = material.GetData()->subsurfaceAnisotropy;
    // The frame's coefficients of the material; black for a material the frame has none for.
    const QorSubsurfaceCoefficients* subsurface = context.FindSubsurfaceCoefficients(material.GetId());
    const QorColor none(0.0f, 0.0f, 0.0f, 1.0f);
    inputs.colors[QorShadeInputs::kSubsurfaceScattering] = subsurface != nullptr ? subsurface->sigmaS : none;
    inputs.colors[QorShadeInputs::kSubsurfaceAbsorption] = subsurface != nullptr ? subsurface->sigmaA : none;
    inputs.colors[QorShadeInputs::kLightColor] = power;
    inputs.colors[QorShadeInputs::kOutPhotonStore] = white;
    inputs.colors[QorShadeInputs::kOutPhotonContinue] = white;
    return inputs;
}

// The tolerance is tight, and a zero or undefined direction fails too. For a section's output,
// failing means that the photon has no direction to go on in.
bool IsUnit(const QorVector& v) {
    return std::fabs(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) - 1.0) <= 1e-7;
}

// kNoMedium: no march took place and the ray is untouched. kDone: the march stopped and the
// surface ahead is still to be traced. kHit: the ray's hit is filled and must not be traced again.
// kEnds: the photon is gone.
enum class March { kNoMedium, kDone, kHit, kEnds };

// The march through the medium the ray is in, before the surface hit is taken. Stores into
// media when given; the ray leaves at the march's position and direction (with its hit when
// kHit).
March MarchMedium(QorRenderContext& context, QorRay& ray, QorColor& power, double powerScale, int32_t mediaSteps,
                  std::vector<QorPhoton>* media) {
    // Walks the photon forward in short steps, running the current material's media section at
    // each one and storing where it passes. Position and direction are kept locally and copied to
    // the ray when needed, so the ray stays consistent with the step being worked on.
    const auto* material = dynamic_cast<const QorMaterial*>(ray.GetCurrentMaterial());
    if (material == nullptr || !HasSection(*material, QOR_SHADER_SECTION_GI_MEDIA))
        return March::kNoMedium;
    QorMachineSlot machine(context);
    if (machine.vm == nullptr)
        return March::kNoMedium;
    // The fraction of a full step taken at a time. With mediaSteps = 4 it is 0.25: a section
    // distance of 2 advances the photon by 0.5, and its changes of colour and direction are
    // applied by a quarter.
    const double c = 1.0 / std::clamp(mediaSteps, 1, QorPhotonMap::kMaxMediaSteps);
    // More steps store more photons along the same stretch, so each one carries proportionally
    // less power and the total does not grow with mediaSteps.
    const double lengthScale = powerScale * c;
    const QorWorldNode* root = context.GetWorld() != nullptr ? context.GetWorld()->GetRoot() : nullptr;
    const double far = context.GetFarDistance();
    QorRandom& random = context.GetRandom();
    QorVector position = ray.origin;
    QorVector direction = ray.direction;
    QorRayShaderLink link(ray);
    for (int32_t step = 0; step < kMarchSteps; ++step) {
        QorShadeInputs inputs = PhotonInputs(context, *material, power);
        inputs.level = ray.depth;
        inputs.floats[QorShadeInputs::kOutPhotonDistance] = 1.0;
        inputs.vectors[QorShadeInputs::kOrigin] = position;
        inputs.vectors[QorShadeInputs::kLight] = position;
        inputs.vectors[QorShadeInputs::kPoint] = position;
        inputs.vectors[QorShadeInputs::kDir] = direction;
        inputs.vectors[QorShadeInputs::kLightDir] = direction;
        inputs.vectors[QorShadeInputs::kOutPhotonDir] = direction;
        QorColor glow;
        const QorColor result = machine.vm->Execute(material, QOR_SHADER_SECTION_GI_MEDIA, inputs, &link, glow);
        const QorColor& store = inputs.colors[QorShadeInputs::kOutPhotonStore];
        const QorColor& next = inputs.colors[QorShadeInputs::kOutPhotonContinue];
        const QorVector outDirection = inputs.vectors[QorShadeInputs::kOutPhotonDir];
        // Step 0 lies at the point the photon entered or was emitted from, so it only sets up the
        // first move. A negative store colour means there is nothing to file.
        if (step >= 1 && inputs.outPhotonStore != 0 && SmallestChannel(store) >= 0.0f && media != nullptr) {
            const double at[3] = {position.x, position.y, position.z};
            // A photon in a medium lies on no surface, so a zero normal is passed.
            const double none[3] = {0.0, 0.0, 0.0};
            const double along[3] = {direction.x, direction.y, direction.z};
            const QorColor stored = Times(store, lengthScale);
            const float rgb[3] = {stored.r, stored.g, stored.b};
            media->push_back(QorPhotonMap::MakePhoton(at, none, along, rgb));
        }
        // The section asks for the photon's end, but per fraction of a step: with c = 0.25 it is
        // granted one time in four, so finer steps do not absorb faster. The store above comes
        // first, so an absorbed photon still leaves its mark.
        if (result.r > 0.5f && Xi(random) < c)
            return March::kEnds;
        // Must precede the return below: the caller traces the next surface from the ray, which
        // has to start where the march stopped.
        ray.origin = position;
        ray.direction = direction;
        if (!IsUnit(outDirection) || SmallestChannel(store) < 0.0f || SmallestChannel(next) < 0.0f)
            return March::kDone;
        // Moves the power toward the section's continue colour by one fraction: with c = 0.25,
        // power 1.0 and continue 0.8 it becomes 0.95. This happens after the return above, so a
        // negative colour never reaches the power.
        const auto k = static_cast<float>(c);
        power = QorColor(k * next.r + (1.0f - k) * power.r, k * next.g + (1.0f - k) * power.g,
                         k * next.b + (1.0f - k) * power.b, power.a);
        if (step >= 1) {
            // The blend of two unit directions is shorter than one: the ray needs it unit.
            direction = QorRenderVectorOps::Unit(QorRenderVectorOps::Add(
                QorRenderVectorOps::Scale(outDirection, c), QorRenderVectorOps::Scale(direction, 1.0 - c)));
            direction.w = 0.0;
        }
        const double length = inputs.floats[QorShadeInputs::kOutPhotonDistance] * c;
        ray.origin = position;
        ray.direction = direction;
        // The ray is traced to the far distance and the hit compared with the step's length
        // afterwards. A surface beyond the step is ignored for now and found again by a later one.
        ray.maxDistance = far;
        ray.hit.Reset(far);
        // The ray starts at the current position, so the hit it holds is valid for the caller as
        // it stands.
        if (root != nullptr && ray.TraceNode(root, false) && ray.hit.distance <= length + 1e-7)
            return March::kHit;
        position = QorRenderVectorOps::Add(position, QorRenderVectorOps::Scale(direction, length));
        position.w = 1.0;
    }
    // The step limit ran out inside the medium, and the photon is given up instead of being sent
    // on to a surface.
    return March::kEnds;
}

} // namespace

void QorPhotonMap::TracePhoton(QorRenderContext& context, int32_t maxBounces, int32_t firstStoringBounce, int32_t row,
                               int32_t column, int32_t n, int32_t lightIndex, const int32_t* grid, double powerScale,
                               QorPhotonRow& out) const {
    // Follows one photon from light to end: emission, then per bounce a march through the medium,
    // the surface hit, the update of the medium stack, and either the material's section or the
    // fallback. It writes only to the row it was given and its worker's context, which is what
    // lets rows run in parallel.
    const std::vector<QorRenderLight>& lights = context.GetLights();
    if (lightIndex < 0 || lightIndex >= static_cast<int32_t>(lights.size()) || context.GetWorld() == nullptr)
        return;
    // A number unique to the photon across builds: map kind from bit 56, light from bit 32,
    // stratum below. With n at most 4096 the stratum stays under 16777216 and cannot run into the
    // light's bits. Row 3, column 4 of n = 10 gives 34.
    const int64_t item = (static_cast<int64_t>(classKind_) << 56) | (static_cast<int64_t>(lightIndex) << 32) |
                         (static_cast<int64_t>(row) * n + column);
    // Every photon draws from its own sequence, so no photon depends on which worker traced it.
    context.GetRandom() = QorRandom(QorRenderSeed::Make(context.GetTime(), QorRenderSeed::kPhoton, item));
    // A reference to the generator just reseeded, not a copy: EmitPhoton and MarchMedium draw from
    // the same one through the context and continue its sequence.
    QorRandom& random = context.GetRandom();
    Emission emitted;
    if (!EmitPhoton(context, lights[static_cast<size_t>(lightIndex)], n, row, column, grid, emitted))
        return;
    if (LargestChannel(emitted.power) < 1e-7f)
        return;

    const bool caustics = classKind_ == kCaustics;
    const QorRenderSettings* settings = context.GetSettings();
    const QorPhotonMap* media = settings != nullptr ? settings->GetPhotonMap(kMedia) : nullptr;
    // Media are marched by global and caustics builds alike, since both kinds of photon are
    // weakened and bent on the way; which build stores in them is decided separately below.
    const bool march = settings != nullptr && settings->GetMedia() && media != nullptr && media->enable != 0;
    // Media photons come from the global build only: the caustics build runs after the media
    // map was balanced.
    std::vector<QorPhoton>* mediaOut = classKind_ == kGlobal ? &out.photons[kMedia] : nullptr;
    std::vector<QorPhoton>& stored = out.photons[classKind_ == kCaustics ? kCaustics : kGlobal];
    const QorWorldNode* root = context.GetWorld()->GetRoot();
    const double far = context.GetFarDistance();

    QorRay ray;
    ray.InitPrimary(context);
    ray.origin = emitted.origin;
    ray.direction = emitted.direction;
    QorColor power = emitted.power;
    // A global photon may be stored from the start. A caustics photon first has to meet a material
    // whose section declares it a caustic, which sets this for the rest of the path.
    bool mayStore = classKind_ == kGlobal;

    // The per-photon scale is applied only to the stored copy. The power carried along the path
    // stays unscaled, so the sections see the same values whatever the photon count.
    auto store = [&](const QorVector& at, const QorVector& normal, const QorVector& incidence, const QorColor& c) {
        const double p[3] = {at.x, at.y, at.z};
        const double nn[3] = {normal.x, normal.y, normal.z};
        const double d[3] = {incidence.x, incidence.y, incidence.z};
        const QorColor scaled = Times(c, powerScale);
        const float rgb[3] = {scaled.r, scaled.g, scaled.b};
        stored.push_back(MakePhoton(p, nn, d, rgb));
    };

    // The limit is inclusive: with maxBounces 0 the photon is still traced to its first surface,
    // and with 3 it can meet up to four.
    for (int32_t bounce = 0; bounce <= maxBounces; ++bounce) {
        bool hit = false;
        if (march) {
            const March result = MarchMedium(context, ray, power, powerScale, media->mediasteps, mediaOut);
            if (result == March::kEnds)
                return;
            // A hit found by the march is used directly. Tracing again would be wasted, and
            // resetting the hit would lose it.
            hit = result == March::kHit;
        }
        if (!hit) {
            ray.maxDistance = far;
            ray.hit.Reset(far);
            if (root == nullptr || !ray.TraceNode(root, false))
                return;
        }
        const QorSurface* surface = ray.hit.surface;
        const QorWorldNode* node = ray.hit.node;
        if (surface == nullptr)
            return;
        const auto* properties =
            node != nullptr ? dynamic_cast<const QorNodePropertiesObject*>(node->GetProperties()) : nullptr;
        // A caustic starts at an object marked as generating them; a photon whose first surface is
        // anything else can be dropped before any shading.
        if (caustics && bounce == 0 && (properties == nullptr || properties->generatesCaustics == 0))
            return;

        const QorVector point = surface->GetHitPoint(ray, ray.hit);
        const QorVector surfaceNormal = surface->GetHitNormal(ray, ray.hit);
        QorVector normal = surfaceNormal;
        const QorSurfaceInfo* info = surface->GetSurfaceInfo();
        if (info != nullptr) {
            if (info->IsFlipNormals())
                normal = QorRenderVectorOps::Negate(normal);
            // Done after the flip, so a double-sided surface ends up facing the photon whichever
            // way its normals were set. The unturned normal is kept for the section as its
            // reference.
            if (info->IsDoubleSided() && QorVector::Dot(normal, ray.direction) > 0.0)
                normal = QorRenderVectorOps::Negate(normal);
        }
        // After the turn above, this is true only for a surface that is not double-sided. The
        // section branch below stores nothing while it is set, and the next test borrows it for
        // objects that do not receive caustics.
        bool back = QorVector::Dot(normal, ray.direction) > 0.0;
        if (caustics && (properties == nullptr || properties->receivesCaustics == 0))
            back = true;

        int32_t materialId = ray.hit.materialId;
        // The material of the hit wins; the surface's own one serves when the hit names none or
        // names something that is not a material.
        if (materialId == -1 || FindTraceMaterial(context, materialId) == nullptr)
            materialId = info != nullptr ? info->GetMaterialId() : -1;
        // A photon that turns back stays where it was: the stack as before the hit.
        const QorRay before = ray;
        const QorResource* nearSide = nullptr;
        const QorResource* farSide = nullptr;
        const bool leaving = ray.IsInsideSurface(surface);
        if (leaving) {
            // Both sides are read before the medium is removed, because afterwards the stack no
            // longer holds the side the photon comes from. On entering it is the reverse: the push
            // comes first, and the old medium is then the outer one.
            nearSide = ray.GetCurrentMaterial();
            farSide = ray.GetOuterMaterial();
            ray.RemoveMedium(surface);
        } else if (ray.PushMedium(surface, materialId)) {
            nearSide = ray.GetOuterMaterial();
            farSide = ray.GetCurrentMaterial();
        } else {
            // The stack did not take the new medium. It is left as it was, and the far side is
            // looked up from the material id just for this hit.
            nearSide = ray.GetCurrentMaterial();
            farSide = FindTraceMaterial(context, materialId);
        }
        const double eta = ray.RelativeIOR(nearSide, farSide);
        const QorVector incoming = ray.direction;
        QorVector next = incoming;

        // The section that runs belongs to the far side. For a photon leaving a surface that is
        // the outer medium's material; with none there, the built-in refraction below takes over.
        const auto* material = dynamic_cast<const QorMaterial*>(farSide);
        bool ran = false;
        if (material != nullptr && HasSection(*material, QOR_SHADER_SECTION_GI_PHOTON)) {
            QorMachineSlot machine(context);
            if (machine.vm != nullptr) {
                ran = true;
                QorShadeInputs inputs = PhotonInputs(context, *material, power);
                inputs.level = ray.depth;
                inputs.floats[QorShadeInputs::kEta] = eta;
                inputs.vectors[QorShadeInputs::kOrigin] = ray.origin;
                inputs.vectors[QorShadeInputs::kDir] = incoming;
                inputs.vectors[QorShadeInputs::kSurface] = point;
                inputs.vectors[QorShadeInputs::kNormal] = normal;
                inputs.vectors[QorShadeInputs::kReference] = surfaceNormal;
                inputs.vectors[QorShadeInputs::kLight] = ray.origin;
                inputs.vectors[QorShadeInputs::kLightDir] = incoming;
                inputs.vectors[QorShadeInputs::kOutPhotonDir] = incoming;
                inputs.colors[QorShadeInputs::kSurfaceColor] =
                    node != nullptr ? node->GetColor() : QorColor(1.0f, 1.0f, 1.0f, 1.0f);
                QorRayShaderLink link(ray);
                QorColor glow;
                const QorColor result =
                    machine.vm->Execute(material, QOR_SHADER_SECTION_GI_PHOTON, inputs, &link, glow);
                // The first material has the final word on a caustic: unless its section raised
                // the flag, the photon ends, even on an object marked as generating caustics.
                if (caustics && bounce == 0 && inputs.outPhotonCaustics == 0)
                    return;
                const QorColor& storeColour = inputs.colors[QorShadeInputs::kOutPhotonStore];
                const QorColor& continueColour = inputs.colors[QorShadeInputs::kOutPhotonContinue];
                const QorVector outDirection = inputs.vectors[QorShadeInputs::kOutPhotonDir];
                // Stored before the tests that end the path, so a photon absorbed here still
                // counts as having arrived. The caustics flag is taken over only further down, so
                // the surface that starts a caustic does not store it.
                if (mayStore && !back && bounce >= firstStoringBounce && inputs.outPhotonStore != 0 &&
                    SmallestChannel(storeColour) >= 0.0f)
                    store(point, normal, incoming, storeColour);
                if (result.r > 0.5f || !IsUnit(outDirection) || SmallestChannel(storeColour) < 0.0f ||
                    SmallestChannel(continueColour) < 0.0f)
                    return;
                if (inputs.outPhotonCaustics != 0)
                    mayStore = true;
                // The continue colour replaces the power outright and is not multiplied with it.
                // The section received the old power as its light colour and is expected to have
                // worked it in.
                power = continueColour;
                next = outDirection;
            }
        }
        if (!ran) {
            if (caustics && bounce == 0)
                return;
            if (leaving) {
                // Refraction needs the normal against the travel direction, and c is then the
                // cosine of the incoming angle. Power is unchanged and nothing is stored on the
                // way out.
                QorVector n = normal;
                double c = -QorVector::Dot(n, incoming);
                if (c < 0.0) {
                    n = QorRenderVectorOps::Negate(n);
                    c = -c;
                }
                // The squared cosine of the refracted angle. With eta = 1.5, 30 degrees gives 1 -
                // 2.25 x 0.25 = 0.4375 and the photon refracts; 45 degrees gives 1 - 2.25 x 0.5 =
                // -0.125, so no refracted direction exists and it is mirrored back inside.
                const double k = 1.0 - eta * eta * (1.0 - c * c);
                if (k > 0.0)
                    next = QorRenderVectorOps::Add(QorRenderVectorOps::Scale(incoming, eta),
                                                   QorRenderVectorOps::Scale(n, eta * c - std::sqrt(k)));
                else
                    next = QorRenderVectorOps::Sub(incoming,
                                                   QorRenderVectorOps::Scale(n, 2.0 * QorVector::Dot(n, incoming)));
            } else {
                // Diffuse fallback: the coin is tossed before the store, so a photon that ends
                // here is not filed.
                if (Xi(random) < 0.5)
                    return;
                if (mayStore && bounce >= firstStoringBounce)
                    store(point, normal, incoming, power);
                // The colour is applied after the store: the map keeps the light arriving at the
                // surface, and only what travels on is tinted.
                const QorColor c = node != nullptr ? node->GetColor() : QorColor(1.0f, 1.0f, 1.0f, 1.0f);
                power = QorColor(power.r * c.r, power.g * c.g, power.b * c.b, power.a);
                next = QorMath::RandomInConeWeighted(random, normal, QorMath::kPi / 2.0);
            }
        }
        next = QorRenderVectorOps::Unit(next);
        next.w = 0.0;
        // Incoming and outgoing directions on different sides of the surface mean that the photon
        // was reflected, so the medium change made for the hit is undone. Restoring the ray also
        // brings back its old origin and direction, which is why they are set after this.
        if ((QorVector::Dot(next, normal) > 0.0) != (QorVector::Dot(incoming, normal) > 0.0))
            ray = before;
        ray.origin = point;
        ray.origin.w = 1.0;
        ray.direction = next;
    }
}

bool QorPhotonMap::BuildProjectionMap(QorRenderContext& context, QorRenderSink* progress, const QorRenderLight& light,
                                      std::vector<int32_t>& grid, QorRenderWorkerPool* pool) const {
    // Sized here once and never resized while rows are filled, because workers write into it at
    // the same time.
    grid.assign(static_cast<size_t>(kCells) * kCells, 0);
    // The targets' render surfaces with the cells their bounding boxes' corners fall into.
    struct Target {
        const QorSurface* surface;
        std::vector<int32_t> corners;
    };
    // Gathered once on the calling thread; the workers only read the list.
    std::vector<Target> targets;
    const QorVector from = light.position;
    for (const QorWorldNode* node : context.GetNodes()) {
        if (node->GetKind() != QorWorldNode::kKindObject || node->GetTargetMode() == QorWorldNode::kTargetTarget)
            continue;
        const auto* properties = dynamic_cast<const QorNodePropertiesObject*>(node->GetProperties());
        // A caustics map aims at the objects that generate caustics, other maps at those marked as
        // global map targets. A node without object properties is no target.
        if (properties == nullptr ||
            (classKind_ == kCaustics ? properties->generatesCaustics : properties->globalMapTarget) == 0)
            continue;
        const QorObject* object = context.FindNodeObject(*node);
        if (object == nullptr)
            continue;
        std::vector<const QorSurface*> surfaces;
        // A node with render copies is tested through those copies instead of the object's own
        // render surfaces; surfaces without a render surface are left out.
        if (const QorRenderNodeCopies* copies = context.FindRenderCopies(*node)) {
            for (const QorRenderCopy& copy : copies->copies)
                surfaces.push_back(copy.render);
        } else {
            for (int i = 0; i < object->GetSurfaceCount(); ++i) {
                const QorSurfaceInfo* record = object->GetSurface(i)->GetSurfaceInfo();
                if (record != nullptr && record->GetRenderSurface() != nullptr)
                    surfaces.push_back(record->GetRenderSurface());
            }
        }
        for (const QorSurface* surface : surfaces) {
            Target target{surface, {}};
            // With the identity matrix the box is taken in the render surface's own coordinates.
            // Its corners are compared directly with the light's position, so both have to be in
            // the same space.
            const QorBoundingBox box = surface->GetBoundingBox(MatrixIdentity());
            if (box.IsValid()) {
                const QorVector& lo = box.GetMinimum();
                const QorVector& hi = box.GetMaximum();
                for (int corner = 0; corner < 8; ++corner) {
                    // Each bit of the corner number picks one axis: corner 5 (binary 101) is high
                    // x, low y, high z.
                    const QorVector p((corner & 1) != 0 ? hi.x : lo.x, (corner & 2) != 0 ? hi.y : lo.y,
                                      (corner & 4) != 0 ? hi.z : lo.z, 1.0);
                    QorVector d = QorRenderVectorOps::Sub(p, from);
                    d.w = 0.0;
                    // A corner exactly at the light has no direction and is skipped.
                    if (d.Length() > 0.0)
                        target.corners.push_back(CellOf(QorRenderVectorOps::Unit(d)));
                }
            }
            // A surface with an invalid box is kept without corners and can still be found by the
            // probe rays.
            targets.push_back(std::move(target));
        }
    }
    const double far = context.GetFarDistance();
    // Each call writes only the cells of its own row, so rows can run on different workers without
    // a lock.
    auto fillRow = [&](QorRenderContext& worker, int32_t row) {
        for (int32_t column = 0; column < kCells; ++column) {
            const int32_t cell = row * kCells + column;
            int32_t& value = grid[static_cast<size_t>(cell)];
            const QorVector direction = CellDirection(row, column);
            for (const Target& target : targets) {
                // The corners catch targets too small or thin for the single ray through a cell's
                // centre, and they are cheaper to test than the ray.
                if (std::find(target.corners.begin(), target.corners.end(), cell) != target.corners.end())
                    value = 1;
                if (value == 1)
                    break;
                QorRay probe;
                probe.InitPrimary(worker);
                probe.origin = from;
                probe.direction = direction;
                probe.maxDistance = far;
                probe.hit.Reset(far);
                // Only the target itself is intersected. Other geometry in between does not count,
                // so a hidden target still marks the cell and the photons sent there find out what
                // blocks them.
                if (const_cast<QorSurface*>(target.surface)->IntersectRay(0, probe, probe.hit, 0)) {
                    value = 1;
                    break;
                }
            }
        }
    };
    bool complete = true;
    if (pool != nullptr) {
        pool->BeginPass(0, kCells - 1, 0, 0,
                        [&](QorRenderContext& worker, int32_t, int32_t row) { fillRow(worker, row); });
        complete = pool->Run();
    } else {
        for (int32_t row = 0; row < kCells; ++row) {
            fillRow(context, row);
            if (progress != nullptr)
                progress->SetProgress(static_cast<double>(row) / kCells);
        }
    }
    // Widens the map by one cell, because a target can reach into a cell whose centre ray missed
    // it. Only cells holding 1 spread: a lone seen cell turns the eight around it to 2 and no
    // more.
    std::vector<int32_t> marked = grid;
    for (int32_t row = 0; row < kCells; ++row) {
        for (int32_t column = 0; column < kCells; ++column) {
            int32_t& value = marked[static_cast<size_t>(row * kCells + column)];
            if (grid[static_cast<size_t>(row * kCells + column)] == 1)
                continue;
            for (int32_t dr = -1; dr <= 1 && value != 2; ++dr) {
                for (int32_t dc = -1; dc <= 1; ++dc) {
                    const int32_t r = row + dr, c = column + dc;
                    if ((dr == 0 && dc == 0) || r < 0 || r >= kCells || c < 0 || c >= kCells)
                        continue;
                    if (grid[static_cast<size_t>(r * kCells + c)] == 1) {
                        value = 2;
                        break;
                    }
                }
            }
        }
    }
    grid.swap(marked);
    return complete;
}

bool QorPhotonMap::ComputeMap(QorRenderContext& context, QorRenderSink* progress, int32_t maxBounces,
                              int32_t firstStoringBounce, QorRenderWorkerPool* pool, QorPhotonBuildCursor* cursor) {
    // Without a caller's cursor a local one at the start is used, so the code below has a single
    // path; what it records on a stop is then lost with it.
    QorPhotonBuildCursor fromStart;
    QorPhotonBuildCursor& at = cursor != nullptr ? *cursor : fromStart;
    maxBounces = std::clamp(maxBounces, int32_t{0}, kMaxBounces);
    const bool global = classKind_ == kGlobal;
    const QorRenderSettings* settings = context.GetSettings();
    QorPhotonMap* media = global && settings != nullptr ? settings->GetPhotonMap(kMedia) : nullptr;
    // Any non-zero command word counts as a stop. Without a progress sink a build can end early
    // only through the pool.
    auto stopped = [progress] { return progress != nullptr && progress->GetCommandWord() != 0; };
    auto status = [progress](const char* text) {
        if (progress != nullptr) {
            progress->SetCaption(QorString(text));
            progress->SetProgress(0.0);
        }
    };
    // Runs on the building thread only. Each store is given its own map's density setting, so the
    // media photons of a global build follow the media map.
    auto append = [&](const QorPhotonRow& row) {
        for (const QorPhoton& photon : row.photons[global ? kGlobal : kCaustics])
            photons_.Store(photon, searchdensity);
        if (media != nullptr) {
            for (const QorPhoton& photon : row.photons[kMedia])
                media->photons_.Store(photon, media->searchdensity);
        }
    };

    const std::vector<QorRenderLight>& lights = context.GetLights();
    const auto lightCount = static_cast<int32_t>(lights.size());
    // A resumed light's line is already written, and its projection map kept when complete.
    bool resumedLight = at.resumed;
    // The cursor's row and the resumed state apply to the first light visited only. Resetting them
    // in the loop header covers the lights that are skipped with continue as well.
    for (int32_t i = at.light; i < lightCount; ++i, at.row = 0, resumedLight = false) {
        if (progress != nullptr && !resumedLight)
            progress->AddLine(
                QorString((" - Light " + std::to_string(i + 1) + "/" + std::to_string(lightCount)).c_str()));
        const QorLight& light = *lights[static_cast<size_t>(i)].light;
        if (!light.IsEnabled() || light.GetType() == QorLight::kTypeAmbient)
            continue;
        if (!(global ? light.GetGIGlobal() : light.GetGICaustics()))
            continue;
        const int32_t count =
            std::clamp(global ? light.GetGIGlobalSamples() : light.GetGICausticsSamples(), 0, kMaxLightPhotons);
        // The count is rounded down to a square: 1000 photons give n = 31 and 961 paths. The cap
        // of 16777216 makes n at most 4096.
        const auto n = static_cast<int32_t>(std::floor(std::sqrt(static_cast<double>(count))));
        if (n < 1)
            continue;

        std::vector<int32_t> grid;
        bool stop = false;
        // A map completed before the stop is taken over from the cursor and not built again; an
        // empty one means it was partial or never made.
        if (projectionmaps != 0 && resumedLight && !at.grid.empty()) {
            grid.swap(at.grid);
        } else if (projectionmaps != 0) {
            status(global ? "GI Global - Creating Projection Map..." : "GI Caustics - Creating Projection Map...");
            // A stop on the pool can leave it partial: no row is traced with it, and it is built again.
            if (!BuildProjectionMap(context, progress, lights[static_cast<size_t>(i)], grid, pool)) {
                stop = true;
                grid.clear();
            } else {
                status(global ? "GI Global - Computing Map..." : "GI Caustics - Computing Map...");
            }
        }
        // Comes after the swap above and drops any kept map, so the next light cannot pick up one
        // made for this light.
        at.grid.clear();
        const int32_t* cells = grid.empty() ? nullptr : grid.data();
        // The full sphere divided among the strata: with n = 31 each photon stands for 4 pi / 961,
        // about 0.0131. It depends on n alone and not on how many photons the map or the scene
        // lets through.
        const double scale = 4.0 * QorMath::kPi / (static_cast<double>(n) * n);
        auto traceRow = [&, i, n, cells, scale](QorRenderContext& worker, int32_t row, QorPhotonRow& out) {
            // Rows are reused, so the photons of an earlier one have to go first; clearing a
            // vector keeps its memory for the next row.
            out.Clear();
            for (int32_t column = 0; column < n; ++column)
                TracePhoton(worker, maxBounces, firstStoringBounce, row, column, n, i, cells, scale, out);
        };

        // Catches a stop that came while the projection map was being made. If the map is complete
        // it still goes into the cursor.
        stop = stop || stopped();
        // The first row not yet stored.
        int32_t next = std::clamp(at.row, 0, n);
        if (pool == nullptr) {
            QorPhotonRow row;
            for (int32_t a = next; a < n && !stop; ++a) {
                traceRow(context, a, row);
                append(row);
                // Moved on only after the whole row is appended, so a stop never leaves a row half
                // stored or stored twice.
                next = a + 1;
                if (stopped())
                    stop = true;
                else if (progress != nullptr)
                    progress->SetProgress(static_cast<double>(a) / n);
            }
        } else {
            // Limited by workers and by paths: 8 threads ask for 32 rows, which n = 100 allows
            // (16384 / 100 = 163), while n = 4096 cuts them to 4. At least one row is always
            // dealt.
            const int32_t batch =
                std::clamp(kRowsPerWorker * pool->GetThreadCount(), 1, std::max(1, kPathsPerBatch / n));
            std::vector<QorPhotonRow> rows(static_cast<size_t>(batch));
            // Whole bytes, not vector<bool>, whose neighbouring elements share storage and must
            // not be written from different threads.
            std::vector<uint8_t> done(static_cast<size_t>(batch));
            for (int32_t start = next; start < n && !stop; start += batch) {
                const int32_t last = std::min(n, start + batch) - 1;
                // Marks left from the previous batch would pass off untraced rows as finished.
                std::fill(done.begin(), done.end(), 0);
                pool->BeginPass(start, last, 0, 0, [&](QorRenderContext& worker, int32_t, int32_t a) {
                    traceRow(worker, a, rows[static_cast<size_t>(a - start)]);
                    done[static_cast<size_t>(a - start)] = 1;
                });
                const bool complete = pool->Run();
                // The rows go in in order; a stop keeps the rows before the first one not done.
                for (int32_t a = start; a <= last && !stop; ++a) {
                    // Finished rows behind the gap are discarded and traced again on resuming.
                    // They come out the same, because each photon is seeded from its own number.
                    if (done[static_cast<size_t>(a - start)] == 0) {
                        stop = true;
                        break;
                    }
                    append(rows[static_cast<size_t>(a - start)]);
                    next = a + 1;
                    if (stopped())
                        stop = true;
                    else if (progress != nullptr)
                        progress->SetProgress(static_cast<double>(a) / n);
                }
                // A pass that was cut short ends the build even when all its rows happened to be
                // done; next is already past them.
                if (!complete)
                    stop = true;
            }
        }
        if (stop) {
            at.light = i;
            // May equal n when the stop came with the last row. The resumed call then traces
            // nothing for this light and moves on to the following one.
            at.row = next;
            at.resumed = true;
            // Empty if the map was partial or is not in use.
            at.grid = std::move(grid);
            return false;
        }
    }
    status("Creating KD Tree...");
    // Reached only when every light is done, so a stopped build resumes into a store that has not
    // been compacted yet. Only this map's own photons are merged here, not those added to the
    // media map.
    photons_.MergeAndCompact(searchdensity);
    // Leaves the caller's cursor at the start, ready for a new build.
    at = QorPhotonBuildCursor();
    return true;
}
