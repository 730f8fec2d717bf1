// "create boolean": a node whose constructor is the boolean, with neither operand taken from the
// selection, and an empty Object until operands are picked.

#include "commands/CommandsTestSupport.h"
#include "constructors/QorModifierCtrBoolean.h"
#include "scene/QorObject.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

namespace {

using commands_test::CommandsFixture;

class CreateBooleanTest : public CommandsFixture {};

TEST_F(CreateBooleanTest, TheWordMakesABooleanNodeWithoutOperands) {
    ASSERT_TRUE(Run("create polyCube").done);
    const int32_t undo = global.GetHistory().GetUndoCount();
    EXPECT_TRUE(Test("create boolean").done);
    ASSERT_TRUE(Run("create boolean").done);
    QorWorldNode* node = global.GetWorld()->FindNodeByName("Boolean 1", false);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetKind(), QorWorldNode::kKindObject);
    EXPECT_EQ(node->GetStack().GetConstructorClassId(), QorModifierCtrBoolean::kClassId);
    auto* ctor = dynamic_cast<QorModifierCtrBoolean*>(node->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(ctor, nullptr);
    // The cube was selected; a boolean takes no source from the selection.
    EXPECT_EQ(ctor->GetSourceNodeId(QorModifierCtrBoolean::kOperandA), -1);
    EXPECT_EQ(ctor->GetSourceNodeId(QorModifierCtrBoolean::kOperandB), -1);
    const auto* object = dynamic_cast<const QorObject*>(node->GetStack().GetConstructorResource());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetSurfaceCount(), 0);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), undo + 1);
    EXPECT_EQ(global.GetSelection().GetAt(0), node->GetId());
}

} // namespace
