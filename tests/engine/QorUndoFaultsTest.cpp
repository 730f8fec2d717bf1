// Faults once found by driving the engine's undo as the editing commands do, each reduced to the
// smallest sequence that showed it.

#include "core/EngineTestSupport.h"

#include "constructors/QorModifierCtrLight.h"
#include "core/QorHistoryRecord.h"
#include "core/QorStructAnimation.h"
#include "scene/QorModifierStack.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using engine_test::FirstDifference;
using engine_test::SaveScene;

// What the delete command does to the selected node; the record keeps the node's place among its
// siblings, so that the undo puts it back there.
void DeleteAsTheCommandDoes(QorGlobal& global, QorWorldNode* node) {
    auto* record = new QorHistoryRecord(6, "Delete " + node->GetName());
    record->SetNode(0, node);
    for (int i = 0; i < node->GetParent()->GetChildCount(); ++i) {
        if (node->GetParent()->GetChild(i) == node)
            record->SetInt(0, i);
    }
    global.GetHistory().PushUndo(record);
    node->GetParent()->RemoveChildById(node->GetId(), false);
    node->SetHidden(true);
    node->DeactivateLinks();
}

// A light node under the root with its constructor, as the light command makes it.
QorWorldNode* AddLight(QorGlobal& global) {
    QorWorld* world = global.GetWorld();
    auto* light = new QorWorldNode(world, world->GetRoot(), QorWorldNode::kKindLight, QorWorldNode::kRoleLeaf, 2,
                                   QorNodeProperties::CreateForTag(QorNodeProperties::kTagLight));
    light->SetName("Light");
    QorModifierStack& stack = light->GetStack();
    QorModifier* constructor = QorModifierCtrLight::Create(&stack, 0);
    stack.Append(constructor, constructor->GetDescriptor(), -1);
    stack.Evaluate();
    world->GetRoot()->AddChild(light);
    world->GetRoot()->UpdateTransform();
    return light;
}

// Fault: the engine emptied its resources before its undo lists, so the deleted camera's record
// released the node at exit and its constructor dropped a camera resource already freed.
TEST(QorUndoFaults, DeletedCameraReleasedAfterTheResourcesAtExit) {
    auto engine = std::make_unique<QorEngine>();
    QorGlobal& global = engine->GetGlobal();
    global.CreateDefaultScene();
    QorWorldNode* camera = global.GetWorld()->FindNodeByName(QorGlobal::kDefaultCameraName, false);
    ASSERT_NE(camera, nullptr);
    DeleteAsTheCommandDoes(global, camera);
    ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
    engine.reset();
    EXPECT_EQ(QorGlobal::Get(), nullptr);
}

// Fault: undoing the delete of a camera or a light left its resource hidden, so the next save
// dropped it. Deleting and undoing must give back the scene's very bytes, and redoing the delete
// the bytes of the deleted scene.
TEST(QorUndoFaults, DeleteThenUndoOfACameraOrALightSavesTheSameBytes) {
    for (const char* name : {QorGlobal::kDefaultCameraName, "Light"}) {
        SCOPED_TRACE(name);
        QorEngine engine;
        QorGlobal& global = engine.GetGlobal();
        global.CreateDefaultScene();
        AddLight(global);
        QorWorldNode* node = global.GetWorld()->FindNodeByName(name, false);
        ASSERT_NE(node, nullptr);
        const std::vector<uint8_t> before = SaveScene(global);

        DeleteAsTheCommandDoes(global, node);
        const std::vector<uint8_t> deleted = SaveScene(global);
        EXPECT_LT(deleted.size(), before.size()) << "the deleted node's resource is not saved";

        global.GetHistory().Undo();
        EXPECT_EQ(FirstDifference(SaveScene(global), before), -1);
        global.GetHistory().Redo();
        EXPECT_EQ(FirstDifference(SaveScene(global), deleted), -1);
        global.GetHistory().Undo();
        EXPECT_EQ(FirstDifference(SaveScene(global), before), -1);
    }
}

// Fault: undoing a key edit restored the keys but left the node showing the undone key's value
// until the time moved: the track's value came back, the node's placement did not. After the undo
// (and the redo) the node stands where the evaluation at the current time puts it.
TEST(QorUndoFaults, UndoneKeyEditLeavesTheValueOfTheCurrentTime) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    QorWorldNode* node = engine_test::AddNode(global, global.GetWorld()->GetRoot(), "Box", QorWorldNode::kKindObject,
                                              QorWorldNode::kRoleLeaf, 3);
    QorController* x = node->GetTransform().Find("Translate X");
    ASSERT_NE(x, nullptr);
    x->InsertKey(QorControllerKey(0.0f, 2.0));
    x->InsertKey(QorControllerKey(20.0f, 6.0));
    global.GetAnimation()->SetCurrentTime(10.0);
    global.GetWorld()->ApplyAtTime(10.0);
    node->UpdateTransform();
    const double keyed = node->GetWorldPosition().x;
    EXPECT_DOUBLE_EQ(keyed, x->Evaluate(10.0));

    x->RecordChangeForUndo();
    x->InsertKey(QorControllerKey(10.0f, -3.0));
    global.GetWorld()->ApplyAtTime(10.0);
    node->UpdateTransform();
    EXPECT_DOUBLE_EQ(node->GetWorldPosition().x, -3.0);

    global.GetHistory().Undo();
    EXPECT_EQ(x->GetKeyCount(), 2);
    EXPECT_DOUBLE_EQ(node->GetWorldPosition().x, keyed);
    global.GetHistory().Redo();
    EXPECT_EQ(x->GetKeyCount(), 3);
    EXPECT_DOUBLE_EQ(node->GetWorldPosition().x, -3.0);
}

} // namespace
