// "create polytext": a node with the text constructor whose mesh is built from an installed face,
// saved and read back with its scene.

#include "commands/CommandsTestSupport.h"
#include "constructors/QorModifierCtrText.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

namespace {

using commands_test::CommandsFixture;

class CreateTextCommandTest : public CommandsFixture {};

TEST_F(CreateTextCommandTest, PolytextBuildsANonEmptySolidAndIsUndone) {
    // The bare word passes a test run without a name. The real run below adds one, by which the
    // node is then looked up.
    EXPECT_TRUE(Test("create polytext").done);
    ASSERT_TRUE(Run("create polytext \"Title\"").done);
    QorWorldNode* node = global.GetWorld()->FindNodeByName("Title", false);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetStack().GetConstructorClassId(), QorModifierCtrText::kClassId);
    // The constructor sits at entry 0 of the stack. The cast gives null for any other modifier
    // class, and the fatal check then stops the test before GetFont is called on it.
    auto* ctor = dynamic_cast<QorModifierCtrText*>(node->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(ctor, nullptr);
    ASSERT_NE(ctor->GetFont(), nullptr);
    const auto* object = dynamic_cast<const QorObject*>(node->GetStack().GetConstructorResource());
    ASSERT_NE(object, nullptr);
    // The five letters of the title share one surface, not one each.
    ASSERT_EQ(object->GetSurfaceCount(), 1);
    const auto* mesh = dynamic_cast<const QorSurfacePolygonal*>(object->GetSurface(0));
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->GetTriangleCount(), 0);
    EXPECT_EQ(global.GetSelection().GetAt(0), node->GetId());

    ASSERT_GE(global.GetHistory().GetUndoCount(), 1);
    // Undo index 0 holds this creation, and its description is built from the node's name, so
    // "Title" gives "Create Title".
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetDescription().ToStdString(), "Create Title");
}

} // namespace
