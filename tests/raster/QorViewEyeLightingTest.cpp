/*
 * Finds the eye a view looks from and the lights it is drawn with, using small worlds built node
 * by node. The view type in QorViewState decides which id field QorViewEye::Find reads, so the
 * type and the matching id are set before asking. QorViewLighting::Compute takes the world and
 * state too, plus a selection that matters when only selected lights count. The results are
 * snapshots: after a change of the world or the state the tests call again.
 */
#include "raster/QorViewEye.h"
#include "raster/QorViewLighting.h"

#include "constructors/ConstructorTestSupport.h"
#include "constructors/QorModifierCtrCamera.h"
#include "constructors/QorModifierCtrLight.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorViewState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

class ViewScene : public constructor_test::ConstructorFixture {
protected:
    // Sets the light up through the node's constructor and evaluates the stack last, once type,
    // colour and enabled flag are in place.
    QorWorldNode* AddLight(const char* name, int32_t type, const QorColor& color, bool enabled = true) {
        QorWorldNode* n = AddNode(name);
        auto* ctor = Build<QorModifierCtrLight>(n);
        ctor->GetLight()->SetType(type);
        ctor->GetLight()->SetColor(color);
        ctor->GetLight()->SetEnabled(enabled);
        n->GetStack().Evaluate();
        return n;
    }
    // Hangs a child in target mode below the parent, at a position relative to it. The child is
    // attached before UpdateTransform runs, so its world position can take in the parent: z 4
    // below a camera at z -10 gives -6. The w of the position is not used.
    QorWorldNode* AddChildTo(QorWorldNode* parent, const QorVector& at) {
        auto* child = new QorWorldNode(&world, parent, QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 9, nullptr);
        child->SetTargetMode(QorWorldNode::kTargetTarget);
        parent->AddChild(child);
        child->GetTransform().SetTranslate(at.x, at.y, at.z, 0.0);
        child->UpdateTransform();
        return child;
    }
};

} // namespace

TEST_F(ViewScene, EyeOfCameraSpotlightAndOrbitNodes) {
    QorWorldNode* camera = AddNode("Cam");
    Build<QorModifierCtrCamera>(camera)->GetCamera()->SetFovVertical(30.0);
    camera->GetStack().Evaluate();
    camera->GetTransform().SetTranslate(0.0, 0.0, -10.0, 0.0);
    camera->UpdateTransform();

    QorViewState state;
    state.viewType = QorViewState::kTypeCamera;
    state.cameraNodeId = camera->GetId();
    QorViewEye eye = QorViewEye::Find(&world, state);
    EXPECT_TRUE(eye.found);
    // The camera has no child in target mode yet, so the eye has a position and an angle but no
    // target.
    EXPECT_FALSE(eye.hasTarget);
    EXPECT_EQ(eye.name.ToStdString(), "Cam");
    EXPECT_EQ(eye.angle, 30.0);
    EXPECT_EQ(eye.position.z, -10.0);

    AddChildTo(camera, QorVector(0.0, 0.0, 4.0, 1.0));
    eye = QorViewEye::Find(&world, state);
    EXPECT_TRUE(eye.hasTarget);
    EXPECT_NEAR(eye.target.z, -6.0, 1e-12);

    // A light node is not a camera; a missing id finds nothing.
    QorWorldNode* lamp = AddLight("Lamp", QorLight::kTypeSpot, QorColor{1, 1, 1, 1});
    // The id exists, but its node is of the wrong kind for a camera view; the same id is accepted
    // below once the view type is spotlight.
    state.cameraNodeId = lamp->GetId();
    EXPECT_FALSE(QorViewEye::Find(&world, state).found);
    state.viewType = QorViewState::kTypeSpotlight;
    state.lightNodeId = lamp->GetId();
    eye = QorViewEye::Find(&world, state);
    EXPECT_TRUE(eye.found);
    EXPECT_EQ(eye.farPlane, 1024.0);
    state.lightNodeId = 9999;
    EXPECT_FALSE(QorViewEye::Find(&world, state).found);

    // Any node can be an orbit centre.
    state.viewType = QorViewState::kTypeOrbit;
    state.orbitNodeId = node->GetId();
    EXPECT_TRUE(QorViewEye::Find(&world, state).found);
    // Without a world there is nothing to search, and the answer has to be "not found".
    EXPECT_FALSE(QorViewEye::Find(nullptr, state).found);
}

TEST_F(ViewScene, DefaultLightingIsAmbientAndTwoHeadLights) {
    // A red lamp that must leave no trace: the default mode does not collect the world's lights,
    // and the ambient stays at 0.3.
    AddLight("Lamp", QorLight::kTypePoint, QorColor{1, 0, 0, 1});
    QorViewState state;
    const QorViewLighting lighting = QorViewLighting::Compute(&world, nullptr, state, QorVector(0, -1, 0, 0));
    EXPECT_TRUE(lighting.headLights);
    EXPECT_TRUE(lighting.lights.empty());
    EXPECT_FLOAT_EQ(lighting.ambient.r, 0.3f);
    EXPECT_FLOAT_EQ(lighting.ambient.a, 1.0f);
    EXPECT_EQ(lighting.headDirection[0].y, -1.0);
    // The second head light points the opposite way, so a view direction with y -1 gives y 1 here.
    EXPECT_EQ(lighting.headDirection[1].y, 1.0);
    EXPECT_FLOAT_EQ(lighting.headColor.g, 0.7f);
}

TEST_F(ViewScene, SceneLightingTakesEightLightsAndSumsAmbientAndSky) {
    std::vector<QorWorldNode*> lamps;
    // Ten enabled lamps are two over the limit of eight. With five of each type, any eight of them
    // must include both point and spot lights.
    for (int i = 0; i < 10; ++i)
        lamps.push_back(AddLight("Lamp", i % 2 == 0 ? QorLight::kTypePoint : QorLight::kTypeSpot, {1, 1, 1, 1}));
    AddLight("Off", QorLight::kTypePoint, {1, 1, 1, 1}, false);
    AddLight("Ambient", QorLight::kTypeAmbient, {0.6f, 0.2f, 0.1f, 1});
    AddLight("Sky", QorLight::kTypeSky, {0.7f, 0.3f, -0.5f, 1});
    AddLight("Ambient off", QorLight::kTypeAmbient, {1, 1, 1, 1}, false);

    QorViewState state;
    state.lightingMode = 1;
    QorViewLighting lighting = QorViewLighting::Compute(&world, nullptr, state, QorVector(0, 0, 1, 0));
    EXPECT_FALSE(lighting.headLights);
    ASSERT_EQ(lighting.lights.size(), 8u);
    // Eight different lamps, in the world's order; never the switched-off one.
    std::set<int32_t> taken;
    for (const QorViewLighting::Light& light : lighting.lights) {
        EXPECT_TRUE(
            std::any_of(lamps.begin(), lamps.end(), [&](QorWorldNode* n) { return n->GetId() == light.nodeId; }));
        taken.insert(light.nodeId);
    }
    // The set drops repeated ids, so a size of 8 proves that no lamp was taken twice.
    EXPECT_EQ(taken.size(), 8u);
    // The sums are held between 0 and 1: red 0.6 + 0.7 = 1.3 becomes 1, green 0.2 + 0.3 stays 0.5,
    // and blue 0.1 - 0.5 = -0.4 becomes 0. The ambient light that is switched off adds nothing, or
    // green would reach 1.
    EXPECT_FLOAT_EQ(lighting.ambient.r, 1.0f);
    EXPECT_FLOAT_EQ(lighting.ambient.g, 0.5f);
    EXPECT_FLOAT_EQ(lighting.ambient.b, 0.0f);
    EXPECT_FLOAT_EQ(lighting.ambient.a, 1.0f);

    // Selected lights only.
    QorSelectionManager selection;
    selection.Add(lamps[3]->GetId());
    state.lightingMode = 2;
    lighting = QorViewLighting::Compute(&world, &selection, state, QorVector(0, 0, 1, 0));
    ASSERT_EQ(lighting.lights.size(), 1u);
    EXPECT_EQ(lighting.lights[0].nodeId, lamps[3]->GetId());
    // The ambient and sky lights are not selected, so they drop out of the sum as well.
    EXPECT_FLOAT_EQ(lighting.ambient.r, 0.0f);
    // Mode 2 without a selection object gives no lights, as nothing can count as selected.
    EXPECT_TRUE(QorViewLighting::Compute(&world, nullptr, state, QorVector(0, 0, 1, 0)).lights.empty());
}
