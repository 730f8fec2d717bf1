/*
 * Checks the conversion of a scene light into the parameters of an OpenGL-style light. The first
 * test feeds the attenuation formula with a table of modes; the second places a lamp and its
 * target in a small world and converts the same light under different types. Direction comes from
 * the node and its target child, while colour, intensity and cone angles come from the light.
 */
#include "raster/QorLightSetup.h"

#include "scene/QorLight.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

TEST(ComputeLightAttenuation, ModesAndFadeModel) {
    // Without the fade model the coefficient chosen by the mode is 1 / intensity: 1/4 = 0.25 for
    // mode 1. Modes 2 and 3 give the same result and an unknown mode gives three zeros. With the
    // model, a0 stays 0.125 at intensity 2, and the mode adds 0.125 / 10 as a1 or 0.125 / 100 as
    // a2.
    const struct {
        double intensity, fade;
        int32_t mode;
        bool model;
        float a0, a1, a2;
    } cases[] = {
        {2.0, 10.0, 0, false, 0.5f, 0.0f, 0.0f},     {4.0, 10.0, 1, false, 0.0f, 0.25f, 0.0f},
        {1.0, 10.0, 2, false, 0.0f, 0.0f, 1.0f},     {1.0, 10.0, 3, false, 0.0f, 0.0f, 1.0f},
        {1.0, 10.0, 7, false, 0.0f, 0.0f, 0.0f},     {2.0, 10.0, 0, true, 0.125f, 0.0f, 0.0f},
        {2.0, 10.0, 1, true, 0.125f, 0.0125f, 0.0f}, {2.0, 10.0, 2, true, 0.125f, 0.0f, 0.00125f},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so an output the function leaves unwritten shows
        // up as a failure.
        float a0 = -1, a1 = -1, a2 = -1;
        ComputeLightAttenuation(c.intensity, c.fade, c.mode, c.model, a0, a1, a2);
        EXPECT_FLOAT_EQ(a0, c.a0) << c.mode << c.model;
        EXPECT_FLOAT_EQ(a1, c.a1) << c.mode << c.model;
        EXPECT_FLOAT_EQ(a2, c.a2) << c.mode << c.model;
    }
}

class QorLightSetupScene : public ::testing::Test {
protected:
    // The position is relative to the parent: a target at (0, -4, 3) under a lamp at (0, 4, 0)
    // stands at (0, 0, 3) in the world.
    QorWorldNode* AddNode(QorWorldNode* parent, const QorVector& position) {
        auto* node = new QorWorldNode(&world_, parent, 1, 3, 3, new QorNodeProperties());
        parent->AddChild(node);
        node->GetTransform().SetTranslate(position.x, position.y, position.z, 1.0);
        node->UpdateTransform();
        return node;
    }

    QorWorld world_{nullptr};
};

TEST_F(QorLightSetupScene, TypesColourAndDirectionToTheTarget) {
    QorWorldNode* lamp = AddNode(world_.GetRoot(), QorVector(0, 4, 0, 1));
    QorWorldNode* target = AddNode(lamp, QorVector(0, -4, 3, 1));
    QorLight light(nullptr, lamp->GetId());
    light.SetColor(QorColor{0.6f, 0.4f, 0.2f, 0.5f});
    light.SetIntensity(2.0);
    light.SetConeAngle(90.0);
    light.SetPenumbraAngle(180.0);

    // Ambient and sky lights become kNone, yet the conversion still returns true. Callers must
    // look at the type as well as the result.
    const struct {
        int32_t type;
        int32_t glType;
    } types[] = {{QorLight::kTypeAmbient, QorGLLight::kNone}, {QorLight::kTypeDirectional, QorGLLight::kDirectional},
                 {QorLight::kTypePoint, QorGLLight::kPoint},  {QorLight::kTypeSpot, QorGLLight::kSpot},
                 {QorLight::kTypeObject, QorGLLight::kPoint}, {QorLight::kTypeSky, QorGLLight::kNone}};
    for (const auto& t : types) {
        light.SetType(t.type);
        QorGLLight out;
        EXPECT_TRUE(BuildGLLight(&light, lamp, out)) << t.type;
        EXPECT_EQ(out.type, t.glType) << t.type;
    }

    light.SetType(QorLight::kTypeSpot);
    QorGLLight spot;
    ASSERT_TRUE(BuildGLLight(&light, lamp, spot));
    // The offset (0, -4, 3) has length 5, hence (0, -0.8, 0.6).
    EXPECT_NEAR(spot.direction.y, -0.8, 1e-12);
    EXPECT_NEAR(spot.direction.z, 0.6, 1e-12);
    EXPECT_NEAR(spot.position.y, 4.0, 1e-12);
    EXPECT_FLOAT_EQ(spot.diffuse.r, 0.6f) << "only a directional light is scaled by its intensity";
    // The angles are converted to radians at their full width, not halved: 90° gives pi/2 and 180°
    // gives pi.
    EXPECT_FLOAT_EQ(spot.theta, 1.5707964f);
    EXPECT_FLOAT_EQ(spot.phi, 3.1415927f);

    light.SetType(QorLight::kTypeDirectional);
    QorGLLight sun;
    ASSERT_TRUE(BuildGLLight(&light, lamp, sun));
    EXPECT_FLOAT_EQ(sun.diffuse.r, 1.0f) << "0.6 x 2 clamped";
    // The scaling reaches diffuse and specular alike: green 0.4 x 2 = 0.8 here and blue 0.2 x 2 =
    // 0.4 in the specular colour. Ambient stays black.
    EXPECT_FLOAT_EQ(sun.diffuse.g, 0.8f);
    EXPECT_FLOAT_EQ(sun.specular.b, 0.4f);
    EXPECT_FLOAT_EQ(sun.ambient.r, 0.0f);

    // Without a target the light points along +z; without a node or light nothing is built.
    lamp->RemoveChildById(target->GetId(), true);
    QorGLLight alone;
    ASSERT_TRUE(BuildGLLight(&light, lamp, alone));
    EXPECT_EQ(alone.direction.z, 1.0);
    EXPECT_EQ(alone.direction.x, 0.0);
    EXPECT_FALSE(BuildGLLight(&light, nullptr, alone));
    EXPECT_FALSE(BuildGLLight(nullptr, lamp, alone));
}
