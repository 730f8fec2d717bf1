// Surface shading at a hit: normals and the back-face pass-through, the medium stack, material
// sections with their lights and glow, the default shading, and the machines running out.

#include "constructors/QorModifierCtrLight.h"
#include "render/QorRenderStatistics.h"
#include "render/ShadeTestSupport.h"
#include "shading/QorShaderSection.h"
#include "textures/QorTexture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using shade_test::MakeMaterial;
using shade_test::SceneMaterial;

class ShadeHit : public trace_test::TraceScene {
protected:
    QorObject* ObjectOf(QorWorldNode* node) { return context.FindNodeObject(*node); }
    void Assign(QorWorldNode* node, int32_t id) { shade_test::Assign(ObjectOf(node), id); }
    SceneMaterial Material() { return MakeMaterial(global.GetResourceManager()); }
    const QorSurface* RenderSurface(QorWorldNode* node) {
        return ObjectOf(node)->GetSurface(0)->GetSurfaceInfo()->GetRenderSurface();
    }
    // A camera ray (world space) traced to its colour.
    QorColor Shade(const QorVector& from, const QorVector& along, int32_t kind = kRayCamera) {
        QorRay ray = WorldRay(from, along, kind);
        int32_t rays = 0, hits = 0;
        glow = QorColor(9.0f, 9.0f, 9.0f, 9.0f);
        return ray.Trace(0, 0, 1.0, rays, hits, 1.0, glow);
    }
    int64_t Secondary() const { return context.GetCounters()[QorRenderStatistics::kSecondaryRays]; }

    QorColor glow;
};

TEST_F(ShadeHit, FlippedNormalsPassTheRayThroughUnlessTheSurfaceFacesTheRay) {
    Light("lightambient", "Fill");
    QorWorldNode* shell = Sphere("Shell", 0, 0, 0, 2.0);
    shell->SetColor(QorColor(1.0f, 0.0f, 0.0f, 1.0f));
    Sphere("Core", 0, 0, 0, 0.5)->SetColor(QorColor(0.0f, 1.0f, 0.0f, 1.0f));
    Frame();
    // Normals outward: the shell's own colour, no secondary ray.
    EXPECT_EQ(Shade(QorVector(0, 0, -10), QorVector(0, 0, 1)).r, 1.0f);
    EXPECT_EQ(Secondary(), 0);
    // Reversed: the front is a back face of a surface the ray is not inside, so the ray goes on
    // in its direction and meets the core.
    ObjectOf(shell)->GetSurface(0)->GetSurfaceInfo()->SetFlipNormals(true);
    const QorColor through = Shade(QorVector(0, 0, -10), QorVector(0, 0, 1));
    EXPECT_EQ(through.r, 0.0f);
    EXPECT_EQ(through.g, 1.0f);
    EXPECT_EQ(Secondary(), 1);
    // Facing the ray as well: turned back toward the ray, shaded in place.
    ObjectOf(shell)->GetSurface(0)->GetSurfaceInfo()->SetDoubleSided(true);
    EXPECT_EQ(Shade(QorVector(0, 0, -10), QorVector(0, 0, 1)).r, 1.0f);
    EXPECT_EQ(Secondary(), 1);
}

TEST_F(ShadeHit, GlassSphereEntersWithOneOverIorAndLeavesRefracting) {
    Light("lightambient", "Fill");
    QorWorldNode* ball = Sphere("Glass", 0, 0, 0, 1.0);
    const SceneMaterial glass = Material();
    glass.Data().ior = 1.5;
    glass.Install(QOR_SHADER_SECTION_SURFACE_AMBIENT, shade_test::EtaAsColour());
    Frame();
    Assign(ball, glass.Id());
    // Entering: "Media IOR" / IOR(glass).
    EXPECT_NEAR(Shade(QorVector(0, 0, -10), QorVector(0, 0, 1)).r, 1.0 / 1.5, 1e-6);

    // Leaving, from inside with nothing outside: refracted out (straight at normal incidence) to
    // the background, the stack as it was afterwards.
    Environment().SetBackgroundColor(0.1f, 0.2f, 0.3f, 1.0f);
    QorRay inside = WorldRay(QorVector(0, 0, 0), QorVector(0, 0, 1));
    ASSERT_TRUE(inside.PushMedium(RenderSurface(ball), glass.Id()));
    ASSERT_TRUE(inside.TraceNode(Root(), false));
    QorColor g(0.0f, 0.0f, 0.0f, 0.0f);
    const QorColor out = inside.ShadeHit(1.0, g);
    EXPECT_NEAR(out.b, 0.3f, 1e-6);
    EXPECT_EQ(Secondary(), 1);
    EXPECT_EQ(inside.GetMediumCount(), 1);
    EXPECT_EQ(inside.GetMediumMaterialId(0), glass.Id());
}

TEST(RefractOut, SnellAndTotalInternalReflection) {
    const double eta = 1.5;
    for (double degrees : {0.0, 20.0, 41.0, 42.0, 60.0}) {
        const double a = degrees * 3.141592653589793 / 180.0;
        const QorVector d(std::sin(a), 0.0, std::cos(a), 0.0);
        // The normal on the side the ray leaves through: turned against it first.
        QorVector n(0.0, 0.0, 1.0, 0.0);
        const QorVector t = QorRay::RefractOut(d, n, eta);
        EXPECT_EQ(n.z, -1.0);
        const double s = eta * std::sin(a);
        if (s < 1.0) {
            EXPECT_NEAR(t.x, s, 1e-12) << degrees;
            EXPECT_GT(t.z, 0.0);
        } else {
            EXPECT_NEAR(t.x, d.x, 1e-12) << degrees; // mirrored about the surface
            EXPECT_NEAR(t.z, -d.z, 1e-12);
        }
    }
}

TEST_F(ShadeHit, GlowIsSetToTheMaterialsThenTheSectionsIsAdded) {
    QorWorldNode* front = Sphere("Front", 0, 0, 0, 1.0);
    QorWorldNode* back = Sphere("Back", 0, 0, 4, 1.0);
    const SceneMaterial glass = Material();
    glass.Data().ior = 1.0;
    glass.Data().glowColor = QorColor(0.5f, 0.0f, 0.0f, 1.0f);
    glass.Data().glowIntensity = 0.5;
    glass.Install(QOR_SHADER_SECTION_SURFACE_AMBIENT, shade_test::Refracting());
    const SceneMaterial lamp = Material();
    lamp.Data().glowColor = QorColor(0.0f, 0.5f, 0.0f, 0.75f);
    lamp.Data().glowIntensity = 1.0;
    lamp.Install(QOR_SHADER_SECTION_SURFACE_AMBIENT, shade_test::Constant(0, 0, 0));
    Frame();
    Assign(front, glass.Id());
    Assign(back, lamp.Id());

    Shade(QorVector(0, 0, -10), QorVector(0, 0, 1));
    EXPECT_NEAR(glow.r, 0.25f, 1e-6); // set: the 9s are gone
    EXPECT_NEAR(glow.g, 0.5f, 1e-6);  // added: the lamp's glow seen through the glass
    EXPECT_EQ(glow.a, 1.0f);

    // A black glow colour reports alpha 0.
    glass.Data().glowColor = QorColor(0.0f, 0.0f, 0.0f, 1.0f);
    back->SetHidden(true);
    Shade(QorVector(0, 0, -10), QorVector(0, 0, 1));
    EXPECT_EQ(glow.a, 0.0f);
}

TEST_F(ShadeHit, LightKindsPerSectionAndInTheDefaultShading) {
    QorWorldNode* ball = Sphere("Ball", 0, 0, 0, 1.0);
    for (const char* word : {"lightambient", "lightdirectional", "lightpoint", "lightspot", "lightobject", "lightsky"})
        Light(word, word, 0, 0, -5);
    const SceneMaterial counting = Material();
    counting.Install(QOR_SHADER_SECTION_SURFACE_AMBIENT, shade_test::Constant(0, 0, 0.5f));
    counting.Install(QOR_SHADER_SECTION_SURFACE_LIGHT, shade_test::Constant(0.1f, 0, 0));
    Frame();
    Assign(ball, counting.Id());
    // "Surface Light" runs for the directional, point and spot lights only.
    const QorColor shaded = Shade(QorVector(0, 0, -10), QorVector(0, 0, 1));
    EXPECT_NEAR(shaded.r, 0.3f, 1e-6);
    EXPECT_NEAR(shaded.b, 0.5f, 1e-6);
    EXPECT_EQ(shaded.a, 1.0f);

    // gi on: the light loop runs only with the final output.
    Settings().SetGI(true);
    context.SetFinalGatherOutput(2);
    EXPECT_NEAR(Shade(QorVector(0, 0, -10), QorVector(0, 0, 1)).r, 0.0f, 1e-6);
    context.SetFinalGatherOutput(3);
    EXPECT_NEAR(Shade(QorVector(0, 0, -10), QorVector(0, 0, 1)).r, 0.3f, 1e-6);
    Settings().SetGI(false);

    // A caustic-path ray: no lights, and black in the default shading.
    EXPECT_NEAR(Shade(QorVector(0, 0, -10), QorVector(0, 0, 1), kRayCausticPath).r, 0.0f, 1e-6);
    Assign(ball, -1);
    const QorColor plain = Shade(QorVector(0, 0, -10), QorVector(0, 0, 1), kRayCausticPath);
    EXPECT_EQ(plain.r, 0.0f);
    EXPECT_EQ(plain.g, 0.0f);
    EXPECT_EQ(plain.a, 1.0f);
}

TEST_F(ShadeHit, ObjectLightsReachTheDefaultShadingButNoSurfaceLightSection) {
    QorWorldNode* ball = Sphere("Ball", 0, 0, 0, 1.0);
    QorWorldNode* panel = Create("polyplane", "Panel", 0, 3, -3);
    Properties(panel).castsShadows = 0;
    QorWorldNode* lamp = Light("lightobject", "Lamp", 0, 3, -3);
    Constructor<QorModifierCtrLight>(lamp)->GetLight()->SetEmittingObjectId(panel->GetId());
    const SceneMaterial counting = Material();
    counting.Install(QOR_SHADER_SECTION_SURFACE_AMBIENT, shade_test::Constant(0, 0, 0));
    counting.Install(QOR_SHADER_SECTION_SURFACE_LIGHT, shade_test::Constant(0.1f, 0, 0));
    Frame();
    LightOf(lamp)->SetDecay(QorLight::kDecayNone);
    // The panel hangs above and in front of the ball: its samples light the ball's front.
    const QorColor lit = Shade(QorVector(0, 0, -10), QorVector(0, 0, 1));
    EXPECT_GT(lit.r, 0.0f);
    Assign(ball, counting.Id());
    EXPECT_EQ(Shade(QorVector(0, 0, -10), QorVector(0, 0, 1)).r, 0.0f);
}

TEST_F(ShadeHit, DefaultShadingIsTheNodeColourInAmbientAndFacingLight) {
    QorWorldNode* ball = Sphere("Ball", 0, 0, 0, 1.0);
    ball->SetColor(QorColor(0.5f, 1.0f, 1.0f, 0.5f));
    QorWorldNode* fill = Light("lightambient", "Fill");
    QorWorldNode* bulb = Light("lightpoint", "Bulb", 0, 0, -5);
    Frame();
    LightOf(fill)->SetIntensity(0.2);
    LightOf(bulb)->SetDecay(QorLight::kDecayNone);
    LightOf(bulb)->SetIntensity(0.5);
    // Head on: N.L = 1.
    const QorColor front = Shade(QorVector(0, 0, -10), QorVector(0, 0, 1));
    EXPECT_NEAR(front.r, 0.5f * (0.2f + 0.5f), 1e-6);
    EXPECT_EQ(front.a, 0.5f);
    // gi on, irradiance output: the ambient light alone, which with gi on has no ambient lights.
    Settings().SetGI(true);
    context.SetFinalGatherOutput(0);
    EXPECT_EQ(Shade(QorVector(0, 0, -10), QorVector(0, 0, 1)).r, 0.0f);
}

TEST_F(ShadeHit, WithoutAFreeMachineOrAMaterialOfThatKindItShadesAsWithoutAMaterial) {
    Light("lightambient", "Fill");
    QorWorldNode* ball = Sphere("Ball", 0, 0, 0, 1.0);
    ball->SetColor(QorColor(0.25f, 0.5f, 0.75f, 1.0f));
    const SceneMaterial red = Material();
    red.Install(QOR_SHADER_SECTION_SURFACE_AMBIENT, shade_test::Constant(1, 0, 0));
    auto* texture = new QorTexture();
    global.GetResourceManager().Add(texture);
    Frame();
    Assign(ball, red.Id());
    EXPECT_EQ(Shade(QorVector(0, 0, -10), QorVector(0, 0, 1)).r, 1.0f);
    EXPECT_EQ(context.GetNextMachine(), 0);
    context.SetNextMachine(QorRenderContext::kMachineCount);
    EXPECT_EQ(Shade(QorVector(0, 0, -10), QorVector(0, 0, 1)).r, 0.25f);
    EXPECT_EQ(context.GetNextMachine(), QorRenderContext::kMachineCount);
    context.SetNextMachine(0);
    Assign(ball, texture->GetId());
    EXPECT_EQ(Shade(QorVector(0, 0, -10), QorVector(0, 0, 1)).r, 0.25f);
}

TEST_F(ShadeHit, LeavingRestoresTheRemovedEntryInItsPlace) {
    Light("lightambient", "Fill");
    QorWorldNode* outer = Sphere("Outer", 0, 0, 0, 3.0);
    QorWorldNode* inner = Sphere("Inner", 0, 0, 0, 1.0);
    Frame();
    QorRay ray = WorldRay(QorVector(0, 0, 2), QorVector(0, 0, 1));
    ASSERT_TRUE(ray.PushMedium(RenderSurface(outer), 11));
    ASSERT_TRUE(ray.PushMedium(RenderSurface(inner), 22));
    ASSERT_TRUE(ray.TraceNode(Root(), false));
    ASSERT_EQ(ray.hit.surface, RenderSurface(outer));
    QorColor g;
    ray.ShadeHit(1.0, g);
    ASSERT_EQ(ray.GetMediumCount(), 2);
    EXPECT_EQ(ray.GetMediumSurface(0), RenderSurface(outer));
    EXPECT_EQ(ray.GetMediumMaterialId(0), 11);
    EXPECT_EQ(ray.GetMediumSurface(1), RenderSurface(inner));
    EXPECT_EQ(ray.GetMediumMaterialId(1), 22);
}

TEST_F(ShadeHit, FacingMirrorsInAMediumWithMaxRaysFromAScriptStayFinite) {
    ASSERT_TRUE(Run("rendersetup.maxrays 100").done);
    ASSERT_EQ(Settings().GetMaxRays(), 100);
    Light("lightambient", "Fill");
    QorWorldNode* left = Sphere("Left", -3, 0, 0, 2.0);
    QorWorldNode* right = Sphere("Right", 3, 0, 0, 2.0);
    const SceneMaterial mirror = Material();
    mirror.Install(QOR_SHADER_SECTION_SURFACE_AMBIENT, shade_test::Mirroring());
    const SceneMaterial medium = Material();
    Environment().SetMediaMaterialId(medium.Id());
    Frame();
    Assign(left, mirror.Id());
    Assign(right, mirror.Id());
    const QorColor c = Shade(QorVector(0, 0, 0), QorVector(1, 0, 0));
    EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));
    // The mirrors nest until the machines run out; the deepest hit is shaded without its material.
    EXPECT_EQ(context.GetNextMachine(), 0);
    EXPECT_EQ(Secondary(), QorRenderContext::kMachineCount);
}

} // namespace
