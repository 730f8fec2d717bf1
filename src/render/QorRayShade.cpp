// Surface shading at a hit: the shading normal, the medium entered or left, the material's
// sections on the next shading machine, refraction out of a volume and the default diffuse
// shading.

#include "core/QorResourceManager.h"
#include "render/QorMachineSlot.h"
#include "render/QorRay.h"
#include "render/QorRayShaderLink.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderVectorOps.h"
#include "scene/QorLight.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "shading/QorShaderSection.h"
#include "shading/QorShaderVM.h"

#include <cmath>

namespace {

// Turns a ray's hit into a colour. ShadeHit orients the normal, then either lets the ray pass on,
// answers with ambient light alone, or works out which media lie on the two sides of the surface.
// The material on the far side shades the hit if a machine is free; otherwise the ray is refracted
// out of the volume or the default diffuse shading runs. The ray's medium stack is changed while
// this goes on and put back by MediumScope, and glow travels beside the returned colour.
const QorColor kShadeBlack(0.0f, 0.0f, 0.0f, 1.0f);

// Alpha is left alone, so summing lights or glows does not change the coverage of the sum.
void AddRGB(QorColor& sum, const QorColor& c) {
    sum.r += c.r;
    sum.g += c.g;
    sum.b += c.b;
}

// Direct lights are added at a hit when global illumination is off or there are no settings; with
// it on, only a final gather output of 3 adds them.
bool GiRunsDirectLights(const QorRenderContext& context) {
    const QorRenderSettings* settings = context.GetSettings();
    return settings == nullptr || !settings->GetGI() || context.GetFinalGatherOutput() == 3;
}

// The surface shader of a material, resolved with a kind check.
const QorShader* SurfaceShader(const QorMaterial& material) {
    const QorResourceManager* resources = material.GetManager();
    const QorResource* found =
        resources != nullptr ? resources->Find(material.GetData()->GetShaderId(1), false) : nullptr;
    return found != nullptr && found->GetKind() == QorResource::kShader ? dynamic_cast<const QorShader*>(found)
                                                                        : nullptr;
}

} // namespace

QorRay::MediumScope::~MediumScope() {
    // The shift writes one slot past the current entries, so it needs room below kMaxMedia. With
    // A, B, C and B removed, the stack holds A, C; C moves from 1 to 2, B returns to 1, and the
    // count goes back to 3.
    if (removedAt_ >= 0 && ray_.mediumCount_ < kMaxMedia) {
        // Put the entry back at its place, the later ones moving up again.
        for (int32_t j = ray_.mediumCount_; j > removedAt_; --j) {
            ray_.mediumSurfaces_[j] = ray_.mediumSurfaces_[j - 1];
            ray_.mediumMaterialIds_[j] = ray_.mediumMaterialIds_[j - 1];
        }
        ray_.mediumSurfaces_[removedAt_] = removedSurface_;
        ray_.mediumMaterialIds_[removedAt_] = removedMaterialId_;
    }
    // Resetting the count comes last, because the shift above starts from the current one; it also
    // drops an entry pushed within the scope.
    ray_.mediumCount_ = count_;
}

void QorRay::MediumScope::Remove(const QorSurface* surface) {
    // There is room to remember one removed entry, so a second removal is ignored rather than lost
    // on restore.
    if (removedAt_ >= 0)
        return;
    for (int32_t i = 0; i < ray_.mediumCount_; ++i) {
        if (ray_.mediumSurfaces_[i] != surface)
            continue;
        // The place and material are saved before RemoveMedium changes the arrays they are read
        // from.
        removedAt_ = i;
        removedSurface_ = surface;
        removedMaterialId_ = ray_.mediumMaterialIds_[i];
        ray_.RemoveMedium(surface);
        return;
    }
}

// Bends d through the surface by Snell's law and flips n in place to oppose d, so the caller goes
// on with the flipped normal. Both vectors are expected to have unit length.
QorVector QorRay::RefractOut(const QorVector& d, QorVector& n, double eta) {
    double c = -QorVector::Dot(d, n);
    if (c < 0.0) {
        n = QorRenderVectorOps::Negate(n);
        c = -c;
    }
    // A k of zero or less means total reflection, and the mirrored direction is returned. With eta
    // 1.5 and c 0.5, k is 1 - 2.25 * 0.75 = -0.6875, so the ray reflects; head on, c and k are
    // both 1 and d comes out unchanged.
    const double k = 1.0 - eta * eta * (1.0 - c * c);
    if (k > 0.0)
        return QorRenderVectorOps::Unit(QorRenderVectorOps::Add(QorRenderVectorOps::Scale(d, eta),
                                                                QorRenderVectorOps::Scale(n, eta * c - std::sqrt(k))));
    return QorRenderVectorOps::Unit(QorRenderVectorOps::Add(d, QorRenderVectorOps::Scale(n, 2.0 * c)));
}

QorColor QorRay::ShadeHit(double weight, QorColor& glow) {
    if (hit.surface == nullptr || context == nullptr)
        return kShadeBlack;
    QorRenderContext& ctx = *context;
    const QorSurface* surface = hit.surface;
    const QorVector point = surface->GetHitPoint(*this, hit);
    const QorVector surfaceNormal = surface->GetHitNormal(*this, hit);
    QorVector normal = surfaceNormal;
    const QorSurfaceInfo* info = surface->GetSurfaceInfo();
    if (info != nullptr) {
        if (info->IsFlipNormals())
            normal = QorRenderVectorOps::Negate(normal);
        // This runs after the flip, so a double-sided surface faces the ray whichever way its
        // normals were set and does not take the pass-through below.
        if (info->IsDoubleSided() && QorVector::Dot(normal, direction) > 0.0)
            normal = QorRenderVectorOps::Negate(normal);
    }
    const auto* properties =
        hit.node != nullptr ? dynamic_cast<const QorNodePropertiesObject*>(hit.node->GetProperties()) : nullptr;
    const bool receive = properties == nullptr || properties->receivesShadows != 0;
    const bool gather = kind == kRayCausticPath;

    // A back face of a volume the ray is not inside does not shade: the ray goes on in the same
    // direction with its full weight, and the medium stack stays as it is.
    if (QorVector::Dot(normal, direction) > 0.0 && !IsInsideSurface(surface)) {
        QorColor passed(0.0f, 0.0f, 0.0f, 0.0f);
        const QorColor result = TraceCone(point, normal, direction, weight, 0.0, 1, true, gather, passed);
        AddRGB(glow, passed);
        return result;
    }

    const QorRenderSettings* settings = ctx.GetSettings();
    // In this gather mode the hit answers with its ambient light alone; no material runs and the
    // media are not touched.
    if (settings != nullptr && settings->GetGI() && ctx.GetFinalGatherOutput() == 0)
        return AmbientLight(point, normal, weight, receive);

    int32_t materialId = hit.materialId;
    // A hit without a usable material of its own takes the one of its surface.
    if (materialId == -1 || FindMaterial(materialId) == nullptr)
        materialId = info != nullptr ? info->GetMaterialId() : -1;

    // Must stand before the stack is changed: its destructor restores the stack on every return
    // below, after the colour has been computed, so rays traced during shading still see the
    // changed media.
    MediumScope scope(*this);
    const QorResource* incoming = nullptr;
    const QorResource* far = nullptr;
    const bool leaving = IsInsideSurface(surface);
    if (leaving) {
        // Both materials are read before the removal, while the volume being left is still on the
        // stack. When entering, they are read after the push, so the outer one is where the ray
        // comes from.
        incoming = GetCurrentMaterial();
        far = GetOuterMaterial();
        scope.Remove(surface);
    } else if (PushMedium(surface, materialId)) {
        incoming = GetOuterMaterial();
        far = GetCurrentMaterial();
    } else {
        // A full stack: the volume is not tracked, its material still shades.
        incoming = GetCurrentMaterial();
        far = FindMaterial(materialId);
    }

    // Shading belongs to the medium the ray goes into, so on leaving a volume it is the
    // surrounding material, if there is one, that shades the hit.
    if (const auto* material = dynamic_cast<const QorMaterial*>(far)) {
        QorMachineSlot slot(ctx);
        if (slot.vm != nullptr) {
            const QorMaterialData& data = *material->GetData();
            const QorColor g = data.glowColor;
            const auto intensity = static_cast<float>(data.glowIntensity);
            // The material's glow replaces what the caller passed in, whereas the pass-through
            // paths add to it.
            glow = QorColor(g.r * intensity, g.g * intensity, g.b * intensity, g.a);
            if (std::max({glow.r, glow.g, glow.b}) < 1e-7f)
                glow.a = 0.0f;
            return ShadeMaterial(*slot.vm, *material, point, normal, surfaceNormal, incoming, receive, weight, glow);
        }
        // Nesting deeper than the machines: shaded as without a material.
    }

    // Reached on leaving when nothing with a material lies beyond, or when no machine was free:
    // the surface adds no shading and the ray goes on outside it.
    if (leaving) {
        const double eta = RelativeIOR(incoming, nullptr);
        QorVector n = normal;
        const QorVector out = RefractOut(direction, n, eta);
        QorColor passed(0.0f, 0.0f, 0.0f, 0.0f);
        const QorColor result = TraceCone(point, n, out, weight, 0.0, 1, true, gather, passed);
        AddRGB(glow, passed);
        return result;
    }
    return ShadeDefault(point, normal, receive, weight);
}

QorColor QorRay::ShadeMaterial(QorShaderVM& machine, const QorMaterial& material, const QorVector& point,
                               const QorVector& normal, const QorVector& surfaceNormal, const QorResource* incoming,
                               bool receive, double weight, QorColor& glow) {
    QorRenderContext& ctx = *context;
    QorShaderVM* vm = &machine;
    const QorMaterialData& data = *material.GetData();
    const QorColor none(0.0f, 0.0f, 0.0f, 1.0f);

    QorShadeInputs inputs;
    inputs.level = depth;
    inputs.floats[QorShadeInputs::kTime] = ctx.GetTime();
    inputs.floats[QorShadeInputs::kDeltaTime] = time;
    inputs.floats[QorShadeInputs::kEta] = RelativeIOR(incoming, &material);
    inputs.floats[QorShadeInputs::kWeight] = weight;
    inputs.floats[QorShadeInputs::kSubsurfaceG] = data.subsurfaceAnisotropy;
    inputs.vectors[QorShadeInputs::kOrigin] = origin;
    inputs.vectors[QorShadeInputs::kDir] = direction;
    inputs.vectors[QorShadeInputs::kSurface] = point;
    inputs.vectors[QorShadeInputs::kNormal] = normal;
    inputs.vectors[QorShadeInputs::kReference] = surfaceNormal;
    inputs.colors[QorShadeInputs::kSurfaceColor] =
        hit.node != nullptr ? hit.node->GetColor() : QorColor(1.0f, 1.0f, 1.0f, 1.0f);
    inputs.colors[QorShadeInputs::kLightColor] = none;
    // Rays on a caustic path get no ambient light, and neither do materials that do not ask for
    // it.
    inputs.colors[QorShadeInputs::kLightAmbient] =
        data.computeAmbient != 0 && kind != kRayCausticPath ? AmbientLight(point, normal, weight, receive) : none;
    inputs.colors[QorShadeInputs::kSubsurfaceRadiance] =
        data.subsurfaceEnabled != 0 ? SubsurfaceRadiance(material, point) : none;
    const QorSubsurfaceCoefficients* subsurface = ctx.FindSubsurfaceCoefficients(material.GetId());
    inputs.colors[QorShadeInputs::kSubsurfaceScattering] = subsurface != nullptr ? subsurface->sigmaS : none;
    inputs.colors[QorShadeInputs::kSubsurfaceAbsorption] = subsurface != nullptr ? subsurface->sigmaA : none;

    QorRayShaderLink link(*this);
    QorColor sectionGlow;
    QorColor result = vm->Execute(&material, QOR_SHADER_SECTION_SURFACE_AMBIENT, inputs, &link, sectionGlow);
    result.a = 1.0f;
    // The section's glow comes on top of the material's own, which ShadeHit has already put in
    // glow.
    AddRGB(glow, sectionGlow);

    const QorShader* shader = SurfaceShader(material);
    if (kind == kRayCausticPath || shader == nullptr || !shader->IsPresent(QOR_SHADER_SECTION_SURFACE_LIGHT) ||
        !GiRunsDirectLights(ctx))
        return result;
    for (const QorRenderLight& entry : ctx.GetLights()) {
        const int32_t type = entry.light->GetType();
        // These kinds do not go through the light section; ambient light has already reached the
        // shader as an input of the ambient section.
        if (type == QorLight::kTypeAmbient || type == QorLight::kTypeObject || type == QorLight::kTypeSky)
            continue;
        inputs.vectors[QorShadeInputs::kLight] = entry.position;
        inputs.vectors[QorShadeInputs::kLightDir] =
            QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(entry.position, point));
        inputs.colors[QorShadeInputs::kLightColor] =
            LightIllumination(*entry.light, point, normal, entry.position, entry.target, receive, weight);
        // Cleared so that a shader reading it in the light section does not add the ambient light
        // once per light.
        inputs.colors[QorShadeInputs::kLightAmbient] = none;
        QorColor unused;
        AddRGB(result, vm->Execute(&material, QOR_SHADER_SECTION_SURFACE_LIGHT, inputs, &link, unused));
    }
    return result;
}

// Diffuse shading from the node's colour, white without a node: ambient light plus each light
// scaled by the cosine at the surface. A colour of 0.5, light of 0.8 and cosine of 0.5 add 0.2 to
// a channel.
QorColor QorRay::ShadeDefault(const QorVector& point, const QorVector& normal, bool receive, double weight) {
    if (kind == kRayCausticPath)
        return kShadeBlack;
    const QorColor c = hit.node != nullptr ? hit.node->GetColor() : QorColor(1.0f, 1.0f, 1.0f, 1.0f);
    const QorColor ambient = AmbientLight(point, normal, weight, receive);
    QorColor result(c.r * ambient.r, c.g * ambient.g, c.b * ambient.b, c.a);
    if (!GiRunsDirectLights(*context))
        return result;
    for (const QorRenderLight& entry : context->GetLights()) {
        const int32_t type = entry.light->GetType();
        if (type == QorLight::kTypeAmbient || type == QorLight::kTypeSky)
            continue;
        const QorVector l = QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(entry.position, point));
        const double facing = QorVector::Dot(normal, l);
        // Written as a negation so that a cosine that is not a number is skipped too. Testing it
        // first also spares the illumination call for lights behind the surface.
        if (!(facing > 0.0))
            continue;
        const QorColor light =
            LightIllumination(*entry.light, point, normal, entry.position, entry.target, receive, weight);
        const auto k = static_cast<float>(facing);
        result.r += c.r * light.r * k;
        result.g += c.g * light.g * k;
        result.b += c.b * light.b * k;
    }
    return result;
}
