// A scene that holds every constructor built so far is read and saved again to the same bytes,
// however often that is repeated: the evaluation that follows every read gives the stacks' results
// new ids, and none of that may reach the file.

#include "constructors/ConstructorTestSupport.h"
#include "constructors/QorModifierCtrCamera.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrPlane.h"
#include "core/ChunkTestSupport.h"
#include "core/EngineTestSupport.h"
#include "modifiers/QorModifierBend.h"
#include "scene/QorCurves.h"
#include "scene/QorNodeProperties.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using chunk_test::View;
using constructor_test::Script;

const QorModifierDescriptor* Descriptor(int32_t classId) {
    return QorModifierStack::GetRegistry().FindByClassId(classId);
}

QorWorldNode* AddNode(QorWorld& world, int32_t kind, uint16_t propertiesTag, const char* name) {
    auto* node = new QorWorldNode(&world, world.GetRoot(), kind, QorWorldNode::kRoleLeaf, 3,
                                  QorNodeProperties::CreateForTag(propertiesTag));
    node->SetName(name);
    world.GetRoot()->AddChild(node);
    return node;
}

QorModifier* Append(QorWorldNode& node, int32_t classId) {
    QorModifier* modifier = Descriptor(classId)->Create(&node.GetStack(), 0);
    node.GetStack().Append(modifier, Descriptor(classId), -1);
    return modifier;
}

// The default scene, a keyed spot light, a bent plane, a cube collapsed with its bend into an
// editable resource, and a Curves node.
void BuildScene(QorGlobal& global) {
    global.CreateDefaultScene();
    QorWorld& world = *global.GetWorld();

    QorWorldNode* light = AddNode(world, QorWorldNode::kKindLight, QorNodeProperties::kTagLight, "Spot");
    QorModifier* lightCtor = Append(*light, QorModifierCtrLight::kClassId);
    ASSERT_EQ(Script(*lightCtor, "type spot"), 1);
    ASSERT_EQ(Script(*lightCtor, "intensity 2.5"), 1);
    lightCtor->SetKey();
    light->GetStack().Evaluate();

    QorWorldNode* plane = AddNode(world, QorWorldNode::kKindObject, QorNodeProperties::kTagObject, "Plane");
    ASSERT_EQ(Script(*Append(*plane, QorModifierCtrPlane::kClassId), "widthsegments 4"), 1);
    Append(*plane, QorModifierBend::kClassId);
    plane->GetStack().Evaluate();

    QorWorldNode* cube = AddNode(world, QorWorldNode::kKindObject, QorNodeProperties::kTagObject, "Cube");
    Append(*cube, QorModifierCtrCube::kClassId);
    Append(*cube, QorModifierBend::kClassId);
    cube->GetStack().Evaluate();
    ASSERT_TRUE(cube->GetStack().Collapse(nullptr));
    cube->GetStack().Evaluate();

    QorWorldNode* curvesNode = AddNode(world, QorWorldNode::kKindCurves, QorNodeProperties::kTagCurves, "Curves");
    auto* curvesCtor = static_cast<QorModifierCtrCurves*>(Append(*curvesNode, QorModifierCtrCurves::kClassId));
    QorCurves* curves = QorModifierCtrCurves::CreateCurves(curvesNode);
    global.GetResourceManager().Add(curves);
    curvesCtor->SetResource(curves);
    curvesNode->GetStack().Evaluate();
}

TEST(SceneRoundTrip, TheDefaultSceneSavesAndLoadsToIdenticalBytes) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    global.CreateDefaultScene();
    const std::vector<uint8_t> first = engine_test::SaveScene(global);
    ASSERT_FALSE(first.empty());
    for (int round = 0; round < 3; ++round) {
        global.Reset();
        ASSERT_EQ(global.Load(View(first), 0), static_cast<int>(first.size()));
        EXPECT_EQ(engine_test::FirstDifference(engine_test::SaveScene(global), first), -1) << round;
    }
    QorWorldNode* camera = global.GetWorld()->FindNodeByName("Default Camera", false);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetStack().GetConstructorClassId(), QorModifierCtrCamera::kClassId);
}

TEST(SceneRoundTrip, EveryConstructorSavesAndLoadsToIdenticalBytes) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    BuildScene(global);
    const std::vector<uint8_t> first = engine_test::SaveScene(global);
    ASSERT_FALSE(first.empty());
    for (int round = 0; round < 3; ++round) {
        global.Reset();
        ASSERT_EQ(global.Load(View(first), 0), static_cast<int>(first.size()));
        EXPECT_EQ(engine_test::FirstDifference(engine_test::SaveScene(global), first), -1) << round;
    }
    // What was read is whole: every node has its constructor and a result again.
    const char* const names[] = {"Default Camera", "Spot", "Plane", "Cube", "Curves"};
    for (const char* name : names) {
        QorWorldNode* node = global.GetWorld()->FindNodeByName(name, false);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_NE(node->GetStack().GetConstructorResource(), nullptr) << name;
    }
    EXPECT_EQ(global.GetWorld()->FindNodeByName("Cube", false)->GetStack().GetConstructorClassId(),
              QorModifierCtrCollapsed::kClassId);
    // The results made while the nodes were read belong to the scene's world, not to the one the
    // nodes were read into.
    QorResourceManager& resources = global.GetResourceManager();
    for (int32_t kind = QorResource::kCamera; kind <= QorResource::kCurves; ++kind) {
        for (int i = 0; i < resources.GetCount(kind, true); ++i)
            EXPECT_EQ(resources.GetByType(kind, i, false, true)->GetWorld(), global.GetWorld()) << kind;
    }
    QorWorldNode* camera = global.GetWorld()->FindNodeByName("Default Camera", false);
    EXPECT_EQ(camera->GetStack().GetConstructorResource()->GetNode(), camera);
}

// Ids that results took before a save may come again after the read; no id that a persistent
// resource held may, so a file's references by id never point at a newcomer.
TEST(SceneRoundTrip, ResultsAfterAReadNeverTakeTheIdOfAResourceTheSceneHeld) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    BuildScene(global);
    QorResourceManager& resources = global.GetResourceManager();
    // A persistent resource removed before saving: its id stays taken.
    auto* removed = new QorResource();
    const int32_t removedId = resources.Add(removed);
    ASSERT_TRUE(resources.Remove(removedId));
    const std::vector<uint8_t> saved = engine_test::SaveScene(global);
    global.Reset();
    ASSERT_EQ(global.Load(View(saved), 0), static_cast<int>(saved.size()));
    EXPECT_GT(resources.GetNextId(), removedId);
    EXPECT_EQ(resources.Find(removedId, false), nullptr);
}

} // namespace
