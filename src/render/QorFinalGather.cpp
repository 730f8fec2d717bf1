// The final gather at one point: a stratified, cosine-weighted hemisphere of rays evaluating the
// global photon map where they land, with the irradiance gradients of Ward and Heckbert, and the
// radiance taken at the end of a gather ray.

#include "core/QorResourceManager.h"
#include "core/QorMath.h"
#include "render/QorMachineSlot.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRay.h"
#include "render/QorRayShaderLink.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSeed.h"
#include "render/QorRenderStatistics.h"
#include "render/QorRenderVectorOps.h"
#include "scene/QorLight.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "shading/QorShaderSection.h"
#include "shading/QorShaderVM.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The distance recorded for a ray that hits nothing, and the harmonic distance of a gather without
// hits. It is large but finite, so its reciprocal is a negligible weight instead of a special
// case.
constexpr double kMissDistance = 1e14;
// The seeds of the gathers: one stream per pixel sample and gather.
constexpr uint32_t kGatherPurpose = 0x46470000;
constexpr int32_t kGatherPrecomputedPhotons = 16;

const QorColor kGatherBlack(0.0f, 0.0f, 0.0f, 1.0f);

// The gather draws from a generator of its own for as long as it runs, so that it gives the
// same sample wherever and whenever its point is shaded; the shading generator is restored after.
class GatherRandom {
public:
    // The shading generator is copied into saved_ before the body overwrites it. pathIndex is
    // raised after use, so successive gathers of one pixel sample get different keys: at index 0
    // the key is pathKey itself, at index 1 it is pathKey xor the constant.
    explicit GatherRandom(QorRenderContext& context) : context_(context), saved_(context.GetRandom()) {
        QorGatherState& state = context.GetGatherState();
        const uint64_t key = state.pathKey ^ (static_cast<uint64_t>(state.pathIndex) * 0xD1B54A32D192ED03ULL);
        ++state.pathIndex;
        context.GetRandom() =
            QorRandom(QorRenderSeed::Make(context.GetTime(), kGatherPurpose, static_cast<int64_t>(key)));
    }
    GatherRandom(const GatherRandom&) = delete;
    GatherRandom& operator=(const GatherRandom&) = delete;
    ~GatherRandom() { context_.GetRandom() = saved_; }

    double Next() { return static_cast<double>(context_.GetRandom().Next()) / QorRandom::kMax; }

private:
    QorRenderContext& context_;
    QorRandom saved_;
};

// The material's shader serving the GI radiance section, when it has that section.
bool HasRadianceSection(const QorMaterial& material) {
    // A slot alone is not enough: its id may find nothing in the manager, or something that is not
    // a shader, and the cast then gives null.
    const int32_t slot = QorShaderVM::SlotForSection(material, QOR_SHADER_SECTION_GI_RADIANCE);
    const QorResourceManager* resources = material.GetManager();
    if (slot < 0 || resources == nullptr)
        return false;
    const auto* shader = dynamic_cast<const QorShader*>(resources->Find(material.GetData()->GetShaderId(slot), false));
    return shader != nullptr && shader->IsPresent(QOR_SHADER_SECTION_GI_RADIANCE);
}

void AddScaledGradient(float* gradient, const QorColor& c, double k) {
    gradient[0] += static_cast<float>(c.r * k);
    gradient[1] += static_cast<float>(c.g * k);
    gradient[2] += static_cast<float>(c.b * k);
}

QorVector CrossProduct(const QorVector& a, const QorVector& b) {
    return QorVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0);
}

QorVector Direction(const QorVector& t1, const QorVector& t2, double phi) {
    return QorRenderVectorOps::Unit(QorRenderVectorOps::Add(QorRenderVectorOps::Scale(t1, std::cos(phi)),
                                                            QorRenderVectorOps::Scale(t2, std::sin(phi))));
}

} // namespace

// Takes about pi times as many columns as rows, rounded down: a setting of 10, if within the cap,
// gives 10 rows and 31 columns, so 310 rays. Zero or a negative setting gives no rays, and
// FinalGather then returns black.
void QorGlobalMap::GatherStrata(int32_t samplesSetting, int32_t& rows, int32_t& columns) {
    rows = std::clamp(samplesSetting, int32_t{0}, kMaxGatherSamples);
    columns = static_cast<int32_t>(rows * QorMath::kPi);
}

// Sends one ray through each cell of the hemisphere, estimates the light at its hit from photons,
// direct light or both, and lets GatherRadiance turn that into the radiance sent back. The
// directions are already cosine-weighted, so the value is a plain mean without a cosine factor. n
// must have unit length for the tangent frame to hold. The sample's position and normal are not
// set here.
QorColor QorGlobalMap::FinalGather(const QorVector& p, const QorVector& n, QorRenderContext& context, const QorRay& ray,
                                   bool withGradients, QorIrradianceSample& sample, bool& tooClose) const {
    // The loops below add into the gradients, so a reused sample has to start from zero. Without
    // gradients these values are what the caller gets.
    for (int axis = 0; axis < 3; ++axis) {
        for (int c = 0; c < 4; ++c)
            sample.translational[axis][c] = sample.rotational[axis][c] = c == 3 ? 1.0f : 0.0f;
    }
    sample.harmonicDistance = 0.0;
    tooClose = false;

    // The helper axis must not be nearly parallel to n, or almost nothing of it would be left to
    // normalise. For n = (0, 0, 1) the x axis is taken, giving t1 = (1, 0, 0) and t2 = (0, 1, 0).
    const QorVector a = std::fabs(n.x) > 0.707 ? QorVector(0.0, 1.0, 0.0, 0.0) : QorVector(1.0, 0.0, 0.0, 0.0);
    const QorVector t1 =
        QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(a, QorRenderVectorOps::Scale(n, QorVector::Dot(a, n))));
    const QorVector t2 = CrossProduct(n, t1);
    int32_t m = 0, columns = 0;
    GatherStrata(samples, m, columns);
    const int32_t rayCount = m * columns;

    // Has to live through the ray loop: whatever else draws from the context's generator meanwhile
    // also draws from this stream, and the destructor puts the old one back.
    GatherRandom random(context);
    const double reach = context.GetFarDistance();
    QorPhotonQuery& query = context.GetGatherState().photons;
    const QorPhotonArray& photons = GetPhotons();

    // Radiance and hit distance of each ray, row j of column k at k * m + j.
    std::vector<QorColor> radiances(withGradients ? static_cast<size_t>(rayCount) : 0);
    std::vector<double> distances(withGradients ? static_cast<size_t>(rayCount) : 0);
    double sum[3] = {0.0, 0.0, 0.0};
    double inverseSum = 0.0;
    int32_t hits = 0;
    // The divisor of the mean. Misses stay in it as black; hits nearer than mindistance are taken
    // out.
    int32_t valid = rayCount;
    for (int32_t k = 0; k < columns; ++k) {
        for (int32_t j = 0; j < m; ++j) {
            const double phi = 2.0 * QorMath::kPi * (k + random.Next()) / columns;
            // Row j covers u from j / m to (j + 1) / m, and taking the root of u as the sine makes
            // the density follow the cosine. With m = 4, row 1 begins at u = 0.25, a sine of 0.5,
            // which is 30 degrees from the normal.
            const double u = (j + random.Next()) / m;
            const double sinTheta = std::sqrt(u);
            const double cosTheta = std::sqrt(std::max(0.0, 1.0 - u));
            const double tanTheta = sinTheta / cosTheta;
            const QorVector uk = Direction(t1, t2, phi);
            const QorVector vk = Direction(t1, t2, phi + QorMath::kPi / 2.0);
            const QorVector d = QorRenderVectorOps::Unit(QorRenderVectorOps::Add(
                QorRenderVectorOps::Scale(uk, sinTheta), QorRenderVectorOps::Scale(n, cosTheta)));

            QorRay child;
            child.InitChild(context, ray);
            child.origin = p;
            child.direction = d;
            child.maxDistance = reach;
            child.hit.Reset(reach);
            context.GetStatistics()[QorRenderStatistics::kSecondaryRays]++;
            QorColor radiance = kGatherBlack;
            double distance = kMissDistance;
            if (child.TraceScene(true)) {
                const QorSurface* surface = child.hit.surface;
                const QorVector hitPoint = surface->GetHitPoint(child, child.hit);
                QorVector hitNormal = surface->GetHitNormal(child, child.hit);
                const QorSurfaceInfo* info = surface->GetSurfaceInfo();
                // The order matters: the surface's own flip comes first, then a double-sided
                // surface is turned towards the ray. A positive dot product means the normal
                // points along the ray, away from p.
                if (info != nullptr && info->IsFlipNormals())
                    hitNormal = QorRenderVectorOps::Negate(hitNormal);
                if (info != nullptr && info->IsDoubleSided() && QorVector::Dot(hitNormal, d) > 0.0)
                    hitNormal = QorRenderVectorOps::Negate(hitNormal);
                // The medium entered or left, so that the material after the hit is the far side's.
                if (child.IsInsideSurface(surface)) {
                    child.RemoveMedium(surface);
                } else {
                    // The hit's own material is used if the resource manager finds it; otherwise
                    // the surface's material, or -1 when the surface has no info.
                    int32_t materialId = child.hit.materialId;
                    if (materialId == -1 || context.GetWorld()->GetResourceManager() == nullptr ||
                        context.GetWorld()->GetResourceManager()->Find(materialId, false) == nullptr)
                        materialId = info != nullptr ? info->GetMaterialId() : -1;
                    child.PushMedium(surface, materialId);
                }
                // The floor keeps the reciprocal finite when the hit coincides with p.
                distance = std::max(QorRenderVectorOps::Sub(hitPoint, p).Length(), 1e-14);
                ++hits;
                inverseSum += 1.0 / distance;

                bool estimated = false;
                QorColor estimate = kGatherBlack;
                const double at[3] = {hitPoint.x, hitPoint.y, hitPoint.z};
                const double normal[3] = {hitNormal.x, hitNormal.y, hitNormal.z};
                if (photonmap != 0) {
                    if (irradianceenable != 0) {
                        // The query is scratch held by the context, so the flag is cleared
                        // straight after the lookup; left set, it would carry over into the next
                        // search.
                        query.precomputedOnly = 1;
                        query.Prepare(at[0], at[1], at[2], kGatherPrecomputedPhotons, searchradius);
                        photons.Locate(query);
                        query.precomputedOnly = 0;
                        float mean[3] = {0.0f, 0.0f, 0.0f};
                        for (int32_t i = 0; i < query.found; ++i) {
                            for (int c = 0; c < 3; ++c)
                                mean[c] += query.results[static_cast<size_t>(i)]->precomputed[c];
                        }
                        // With no photon found, estimated stays false and the division by zero is
                        // avoided. Found photons weigh the same: values of 0.2 and 0.4 give 0.3.
                        if (query.found > 0) {
                            const auto f = static_cast<float>(query.found);
                            estimate = QorColor(mean[0] / f, mean[1] / f, mean[2] / f, 1.0f);
                            estimated = true;
                        }
                    } else {
                        estimate = RadianceEstimate(at, normal, query, estimated);
                    }
                }
                // Adds to the photon estimate instead of replacing it. facing is the cosine
                // between the reversed ray and the hit normal, cut off at zero, so a surface met
                // from behind gains nothing.
                if (direct != 0) {
                    for (const QorRenderLight& entry : context.GetLights()) {
                        if (entry.light->GetType() == QorLight::kTypeAmbient)
                            continue;
                        const QorColor light = child.LightIllumination(*entry.light, hitPoint, hitNormal,
                                                                       entry.position, entry.target, true, 1.0);
                        const auto facing = static_cast<float>(std::max(0.0, -QorVector::Dot(d, hitNormal)));
                        estimate.r += light.r * facing;
                        estimate.g += light.g * facing;
                        estimate.b += light.b * facing;
                    }
                    estimated = true;
                }
                if (estimated)
                    radiance = GatherRadiance(child, hitPoint, hitNormal, QorRenderVectorOps::Negate(d), estimate);
                // A hit this near adds black to the sum and lowers the divisor: 310 rays with 10
                // such hits are divided by 300. tooClose passes the fact on to the caller.
                if (distance < mindistance) {
                    radiance = kGatherBlack;
                    --hits;
                    --valid;
                    tooClose = true;
                }
            }
            sum[0] += radiance.r;
            sum[1] += radiance.g;
            sum[2] += radiance.b;
            if (withGradients) {
                radiances[static_cast<size_t>(k * m + j)] = radiance;
                distances[static_cast<size_t>(k * m + j)] = distance;
                // Towards the horizon the tangent grows without bound and a single ray could swamp
                // the sum, so directions beyond about 89.3 degrees from the normal are left out.
                // The share of each remaining ray lies along vk, a quarter turn from its azimuth.
                if (std::fabs(tanTheta) < 80.0) {
                    const double axes[3] = {vk.x, vk.y, vk.z};
                    for (int axis = 0; axis < 3; ++axis)
                        AddScaledGradient(sample.rotational[axis], radiance, -tanTheta * axes[axis]);
                }
            }
        }
    }

    // The translational gradient compares neighbouring cells, so it has to wait until the
    // radiances and distances are complete. The test on rayCount also prevents a division by zero.
    if (withGradients && rayCount > 0) {
        const double scale = QorMath::kPi / rayCount;
        for (auto& gradient : sample.rotational) {
            for (int c = 0; c < 3; ++c)
                gradient[c] = static_cast<float>(gradient[c] * scale);
        }
        auto at = [&](int32_t j, int32_t k) { return static_cast<size_t>(k * m + j); };
        // The sine at the lower edge of row j, not at a sample: with m = 4, sine(1) is 0.5 and
        // sine(4) is 1.
        auto sine = [m](int32_t j) { return std::sqrt(static_cast<double>(j) / m); };
        for (int32_t k = 0; k < columns; ++k) {
            // u: the middle of column k; v: across the boundary between columns k - 1 and k.
            const QorVector uk = Direction(t1, t2, 2.0 * QorMath::kPi * (k + 0.5) / columns);
            const QorVector vk = Direction(t1, t2, 2.0 * QorMath::kPi * k / columns + QorMath::kPi / 2.0);
            // The columns go round a full circle, so column 0 borders on the last one.
            const int32_t previous = k == 0 ? columns - 1 : k - 1;
            double alongU[3] = {0.0, 0.0, 0.0};
            double alongV[3] = {0.0, 0.0, 0.0};
            for (int32_t j = 1; j < m; ++j) {
                const QorColor& l0 = radiances[at(j - 1, k)];
                const QorColor& l1 = radiances[at(j, k)];
                // The sine times the squared cosine at the boundary between the rows, over the
                // nearer of the two hits, since the nearer surface shifts faster as the point
                // moves. A miss beside a hit therefore takes the hit's distance.
                const double w = sine(j) * (1.0 - static_cast<double>(j) / m) /
                                 std::min(distances[at(j, k)], distances[at(j - 1, k)]);
                alongU[0] += w * (l1.r - l0.r);
                alongU[1] += w * (l1.g - l0.g);
                alongU[2] += w * (l1.b - l0.b);
            }
            for (int32_t j = 0; j < m; ++j) {
                const QorColor& l0 = radiances[at(j, previous)];
                const QorColor& l1 = radiances[at(j, k)];
                const double w = (sine(j + 1) - sine(j)) / std::min(distances[at(j, k)], distances[at(j, previous)]);
                alongV[0] += w * (l1.r - l0.r);
                alongV[1] += w * (l1.g - l0.g);
                alongV[2] += w * (l1.b - l0.b);
            }
            const double u[3] = {uk.x, uk.y, uk.z};
            const double v[3] = {vk.x, vk.y, vk.z};
            const double columnWidth = 2.0 * QorMath::kPi / columns;
            for (int axis = 0; axis < 3; ++axis) {
                for (int c = 0; c < 3; ++c)
                    sample.translational[axis][c] +=
                        static_cast<float>(columnWidth * alongU[c] * u[axis] + alongV[c] * v[axis]);
            }
        }
    }

    // The harmonic mean is ruled by near surfaces: hits at 1 and 3 give 2 / 1.333 = 1.5, not 2.
    // The clamps hold the result between 1e-7 and 1e14.
    if (hits > 0)
        sample.harmonicDistance = std::max(1.0 / std::max(inverseSum / hits, 1e-14), 1e-7);
    else
        sample.harmonicDistance = kMissDistance;
    QorColor result = kGatherBlack;
    if (valid > 0) {
        result = QorColor(static_cast<float>(sum[0] / valid), static_cast<float>(sum[1] / valid),
                          static_cast<float>(sum[2] / valid), 1.0f);
    }
    sample.value[0] = result.r;
    sample.value[1] = result.g;
    sample.value[2] = result.b;
    sample.value[3] = result.a;
    return result;
}

// The ray's media must already be updated for the hit, because the material comes from
// GetCurrentMaterial. A material with a GI radiance section is run in the VM; without one, or when
// the slot has no machine, the estimate is multiplied by the display colour, or by the node's
// colour if there is no material.
QorColor QorGlobalMap::GatherRadiance(QorRay& ray, const QorVector& point, const QorVector& normal,
                                      const QorVector& direction, const QorColor& estimate) {
    const auto* material = dynamic_cast<const QorMaterial*>(ray.GetCurrentMaterial());
    const QorColor node = ray.hit.node != nullptr ? ray.hit.node->GetColor() : QorColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (material != nullptr && ray.context != nullptr && HasRadianceSection(*material)) {
        QorMachineSlot slot(*ray.context);
        if (slot.vm != nullptr) {
            QorShadeInputs inputs;
            inputs.level = ray.depth;
            inputs.floats[QorShadeInputs::kTime] = ray.context->GetTime();
            inputs.floats[QorShadeInputs::kDeltaTime] = 0.0;
            inputs.floats[QorShadeInputs::kEta] = ray.RelativeIOR(nullptr, nullptr);
            inputs.vectors[QorShadeInputs::kOrigin] = ray.origin;
            inputs.vectors[QorShadeInputs::kDir] = ray.direction;
            inputs.vectors[QorShadeInputs::kSurface] = point;
            inputs.vectors[QorShadeInputs::kNormal] = normal;
            inputs.vectors[QorShadeInputs::kReference] = normal;
            // FinalGather passes the reversed ray as direction, so this point lies one step
            // further along the ray: for a ray going (0, 0, -1) that hits at the origin, it is (0,
            // 0, -1).
            inputs.vectors[QorShadeInputs::kLight] =
                QorVector(point.x - direction.x, point.y - direction.y, point.z - direction.z, 1.0);
            inputs.vectors[QorShadeInputs::kLightDir] = direction;
            inputs.colors[QorShadeInputs::kSurfaceColor] = node;
            inputs.colors[QorShadeInputs::kLightColor] = estimate;
            QorRayShaderLink link(ray);
            QorColor glow;
            return slot.vm->Execute(material, QOR_SHADER_SECTION_GI_RADIANCE, inputs, &link, glow);
        }
    }
    // Works channel by channel: a colour of 0.5 under an estimate of 0.8 gives 0.4. Alpha is the
    // estimate's own.
    const QorColor c = material != nullptr ? material->GetData()->displayColor : node;
    return QorColor(c.r * estimate.r, c.g * estimate.g, c.b * estimate.b, estimate.a);
}
