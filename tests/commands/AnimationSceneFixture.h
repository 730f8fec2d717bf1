/*
 * Builds the scene in the fixture's constructor, on top of the started engine of CommandsFixture.
 * Script lines create the two nodes; the modifier, light and surface are reached through them,
 * while the constraint, textures and material are made directly and handed to the box or the
 * resource manager. Each Key call there puts keys on one track, eight in all, and the channel
 * tests count on that number. A new Key call therefore changes their results.
 */
#pragma once

// A scene with a keyed track on each kind of owner the animation editor lists: a node's transform,
// a modifier, a light's effects, a surface channel, a constraint, a three-wave "2D Waves" texture,
// a material input and the environment; every other track is keyless.

#include "CommandsTestSupport.h"

#include "commands/QorAnimationChannels.h"
#include "constructors/QorModifierCtrLight.h"
#include "core/QorController.h"
#include "core/QorResourceManager.h"
#include "scene/QorConstrainLockPosition.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorLight.h"
#include "scene/QorMappingChannel.h"
#include "scene/QorModifier.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShaderInput.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureWaves.h"

#include <string>
#include <vector>

namespace commands_test {

class AnimationSceneFixture : public CommandsFixture {
protected:
    // Checks with EXPECT because the fatal ASSERT macros return from the function with a value,
    // which a constructor cannot do.
    AnimationSceneFixture() {
        EXPECT_TRUE(Run("create polyCube Box").done);
        EXPECT_TRUE(Run("create lightPoint Lamp").done);
        box = Node("Box");
        lamp = Node("Lamp");
        // Everything below hangs on these two nodes; on this return the remaining members stay
        // null.
        if (box == nullptr || lamp == nullptr)
            return;
        Key(box->GetTransform().GetAt(0), {{0, 1.0}, {10, 3.0}});
        modifier = box->GetStack().GetEntry(0)->modifier;
        Key(modifier->GetAnimatable().GetAt(0), {{2, 0.5}});
        light = dynamic_cast<QorModifierCtrLight*>(lamp->GetStack().GetEntry(0)->modifier)->GetLight();
        Key(light->GetEffects().GetAt(0), {{0, 0.0}, {5, 1.0}});

        // Adds a surface only when the cube has none, so that index 0 exists for the next step.
        if (box->GetSurfaceInfos().GetCount() == 0)
            box->GetSurfaceInfos().Add(new QorSurfaceInfo(&box->GetSurfaceInfos(), 0, "Sides"));
        // Channel 1 gets the key and channel 0 none, which lets a test tell a filled mapping
        // channel from an empty one.
        Key(box->GetSurfaceInfos().GetAt(0)->GetMapping().GetChannel(1)->GetParameters().GetAt(0), {{1, 0.25}});

        constraint = QorConstrainLockPosition::Create(&box->GetConstraints());
        box->GetConstraints().Append(constraint);
        Key(constraint->GetAnimatable().GetAt(0), {{3, 2.0}});

        waves = new QorTexture();
        waves->SetName("Ripples");
        auto* definition = new QorTextureWaves(waves);
        // Tops the definition up to three waves, however many it starts with below that. Only wave
        // 1 is keyed.
        while (definition->GetWaveCount() < 3)
            definition->AddWave(new QorTextureWave());
        waves->SetDefinition(definition);
        global.GetResourceManager().Add(waves);
        Key(definition->GetWave(1)->GetAt(0), {{0, 1.0}, {20, 0.0}});
        auto* plain = new QorTexture();
        plain->SetName("Alpha");
        // Added after "Ripples" although it sorts before it, so that a tree in insertion order
        // would fail the order test.
        global.GetResourceManager().Add(plain);

        material = new QorMaterial();
        material->SetName("Gold");
        auto* input = new QorShaderInput(0, "Roughness");
        // The three colour parts 0.5, 0.25 and 1.0 all differ, so a swapped order shows in the
        // packed colour.
        input->Add(new QorController("Roughness", QorController::kTypeFloat, 0, 0, nullptr, 0.5f, 0.25f, 1.0f, 1.0f,
                                     0.0, 1.0, 0.0));
        Key(input->GetAt(0), {{4, 0.75}});
        // Index 1 is the slot the tree lists as "Surface Shader".
        material->GetData()->AddInput(1, input);
        global.GetResourceManager().Add(material);

        Key(global.GetEnvironment()->GetAt(0), {{6, 0.5}});
    }

    QorWorldNode* Node(const char* name) const { return global.GetWorld()->FindNodeByName(QorString(name), false); }
    // A null channel fails the test but ends only this helper; the constructor that called it goes
    // on.
    static void Key(QorController* channel, std::vector<std::pair<float, double>> keys) {
        ASSERT_NE(channel, nullptr);
        for (const auto& [time, value] : keys)
            channel->InsertKey(QorControllerKey(time, value));
    }

    QorWorldNode* box = nullptr;
    QorWorldNode* lamp = nullptr;
    QorModifier* modifier = nullptr;
    QorLight* light = nullptr;
    QorConstrain* constraint = nullptr;
    QorTexture* waves = nullptr;
    QorMaterial* material = nullptr;
};

} // namespace commands_test
