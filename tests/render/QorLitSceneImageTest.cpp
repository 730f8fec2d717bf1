// A 64 × 48 headless image of a lit scene: a glass sphere and a plain one on a plane, lit by a
// spot and a point light with soft shadows and by a sky, compared with the stored reference and
// rendered twice to the same bytes.

#include "constructors/QorModifierCtrPlane.h"
#include "render/ImageReference.h"
#include "render/LitSceneReference.h"
#include "render/QorCameraRayLoop.h"
#include "render/QorRenderStatistics.h"
#include "render/ShadeTestSupport.h"
#include "shading/QorShaderSection.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class LitSceneImage : public trace_test::TraceScene {
protected:
    void BuildScene() {
        Settings().SetWidth(64);
        Settings().SetHeight(48);
        Settings().SetSoftShadows(true);
        glass = Sphere("Glass", -0.5, 0.6, 0.0, 0.6);
        // Shadow rays do not refract: a clear glass casting none shows the lit floor through it.
        Properties(glass).castsShadows = 0;
        Sphere("Clay", 0.9, 0.45, 0.4, 0.45)->SetColor(QorColor(0.9f, 0.5f, 0.3f, 1.0f));
        QorWorldNode* floor = Create("polyplane", "Floor", 0.0, 0.0, 0.0);
        auto* plane = Constructor<QorModifierCtrPlane>(floor);
        plane->width = 8.0;
        plane->depth = 8.0;
        floor->GetStack().Evaluate();
        floor->SetColor(QorColor(0.8f, 0.8f, 0.8f, 1.0f));

        spot = Light("lightspot", "Spot", -2.0, 4.0, -2.0);
        Place(spot->GetChild(0), 0.0, 0.0, 0.0);
        bulb = Light("lightpoint", "Bulb", 2.5, 2.5, -1.5);
        sky = Light("lightsky", "Sky", 0.0, 5.0, 0.0);

        material = shade_test::MakeMaterial(global.GetResourceManager());
        material.Data().ior = 1.5;
        material.Install(QOR_SHADER_SECTION_SURFACE_AMBIENT, shade_test::Refracting());
    }
    // Values set after the frame's evaluation, which makes the lights anew.
    void SetLights() {
        shade_test::Assign(context.FindNodeObject(*glass), material.Id());
        QorLight* s = LightOf(spot);
        s->SetIntensity(0.9);
        s->SetDecay(QorLight::kDecayNone);
        s->SetSize(0.4);
        s->SetConeAngle(40.0);
        s->SetPenumbraAngle(60.0);
        QorLight* b = LightOf(bulb);
        b->SetIntensity(6.0);
        b->SetSize(0.3);
        b->SetColor(QorColor(1.0f, 0.9f, 0.7f, 1.0f));
        QorLight* k = LightOf(sky);
        k->SetIntensity(0.25);
        k->SetSkySamples(16);
        k->SetColor(QorColor(0.6f, 0.7f, 1.0f, 1.0f));
    }
    std::vector<uint8_t> Render() {
        Frame();
        SetLights();
        std::vector<uint8_t> image = image_reference::ToRGB(QorCameraRayLoop::RenderImage(context));
        context.EndFrame();
        return image;
    }

    QorWorldNode* glass = nullptr;
    QorWorldNode* spot = nullptr;
    QorWorldNode* bulb = nullptr;
    QorWorldNode* sky = nullptr;
    shade_test::SceneMaterial material;
};

TEST_F(LitSceneImage, GlassAndSoftShadowsUnderThreeLightsMatchTheReference) {
    BuildScene();
    const std::vector<uint8_t> image = Render();
    ASSERT_EQ(image.size(), 64u * 48u * 3u);
    const std::vector<uint8_t> again = Render();
    EXPECT_EQ(image, again);
    if (image_reference::WriteIfAsked(
            image, "kLitSceneReference",
            "// The 64 × 48 image of the lit test scene (a glass and a plain sphere on a plane under a\n"
            "// spot, a point and a sky light, soft shadows), RGB, 8 bits per channel, rows from the\n"
            "// top. It is made again by running the lit-scene image test with VANTOR_WRITE_REFERENCE\n"
            "// naming this file.\n"))
        GTEST_SKIP() << "reference written";
    image_reference::ExpectClose(image, kLitSceneReference, sizeof(kLitSceneReference), 30, 0.5);
}

} // namespace
