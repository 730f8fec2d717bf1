// Undo and redo of a light constructor's change: when the light's type comes back, so does its
// target's listing, and the history agent tells the scene tree to show it; a change that keeps the
// type leaves the tree alone.

#include "core/EngineTestSupport.h"

#include "constructors/QorModifierCtrLight.h"
#include "core/QorController.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine_test::AddNode;
using engine_test::BusListener;
using engine_test::Heard;

using engine_test::WT;
using engine_test::SB;
using engine_test::VU;
using engine_test::AU;

// A spot light node with its constructor and its listed target.
class LightTypeUndo : public ::testing::Test {
protected:
    LightTypeUndo() {
        node =
            AddNode(global, global.GetWorld()->GetRoot(), "Lamp", QorWorldNode::kKindLight, QorWorldNode::kRoleLeaf, 2);
        target = AddNode(global, node, "Lamp.Target", QorWorldNode::kKindHelper, QorWorldNode::kRoleLeaf, 5);
        QorModifierStack& stack = node->GetStack();
        QorModifier* created = QorModifierCtrLight::Create(&stack, 0);
        stack.Append(created, created->GetDescriptor(), -1);
        constructor = dynamic_cast<QorModifierCtrLight*>(created);
        constructor->GetLight()->SetType(QorModifierCtrLight::kSpot);
        constructor->ListTargetForType();
        stack.Evaluate();
        global.GetHistory().Clear();
    }
    std::vector<int32_t> AgentMessages() {
        std::vector<int32_t> ids;
        for (const Heard& h : listener.heard)
            if (h.sender == "QorHistoryAgent")
                ids.push_back(h.id);
        listener.heard.clear();
        return ids;
    }
    // As the light dialog changes the type: the constructor's record, then the change.
    void ChangeType(int32_t type) {
        constructor->RecordUndo();
        constructor->GetLight()->SetType(type);
        constructor->ListTargetForType();
        node->GetStack().Update();
    }

    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    BusListener listener{global};
    QorWorldNode* node = nullptr;
    QorWorldNode* target = nullptr;
    QorModifierCtrLight* constructor = nullptr;
};

TEST_F(LightTypeUndo, UndoneAndRedoneTypeChangeRefreshesTheSceneTree) {
    ASSERT_NE(constructor, nullptr);
    ASSERT_FALSE(target->IsNotListed());
    ChangeType(QorModifierCtrLight::kAmbient);
    ASSERT_TRUE(target->IsNotListed());
    AgentMessages();

    global.GetHistory().Undo();
    EXPECT_EQ(constructor->GetLight()->GetType(), QorModifierCtrLight::kSpot);
    EXPECT_FALSE(target->IsNotListed());
    EXPECT_EQ(AgentMessages(), (std::vector<int32_t>{WT, SB, VU, AU}));

    global.GetHistory().Redo();
    EXPECT_EQ(constructor->GetLight()->GetType(), QorModifierCtrLight::kAmbient);
    EXPECT_TRUE(target->IsNotListed());
    EXPECT_EQ(AgentMessages(), (std::vector<int32_t>{WT, SB, VU, AU}));
}

TEST_F(LightTypeUndo, ChangeThatKeepsTheTypeLeavesTheTreeAlone) {
    constructor->RecordUndo();
    constructor->GetAnimatable().Find(QorString("Intensity"))->WriteVariable(3.0);
    AgentMessages();
    global.GetHistory().Undo();
    EXPECT_EQ(AgentMessages(), (std::vector<int32_t>{SB, VU, AU}));
    // Between two types that both list the target the tree is told too: the type is what it shows.
    ChangeType(QorModifierCtrLight::kDirectional);
    AgentMessages();
    global.GetHistory().Undo();
    EXPECT_EQ(AgentMessages(), (std::vector<int32_t>{WT, SB, VU, AU}));
}

} // namespace
