// The boolean tool: the result node it keeps in the scene, the operands' visible flags while its
// dialog is open and after, and the one undo step it leaves.

#include "SceneToolsTestSupport.h"

#include "scenetools/QorToolBoolean.h"

namespace {

using namespace scenetools_test;

// The tool takes its operands from the selection when it is built, and SetDisplay switches the
// visible flags of operands and result while it is open. Compute puts a result node into the
// scene. Closing gives the operands their own flags back and keeps the result as one undo step,
// and Revert drops the result. The tests read flags both inside and after the tool's scope for
// that reason.
class BooleanToolTest : public SceneToolsFixture {
protected:
    static bool Visible(const QorWorldNode* node) { return node->GetTransform().IsVisible(); }
};

// The curve is passed over because it is no object, and the order of the selection decides the
// roles: far becomes A, box becomes B, and inner, the third object, is left out.
TEST_F(BooleanToolTest, TakesTheFirstTwoObjectsOfTheSelection) {
    Select({line, far, box, inner});
    QorToolBoolean tool(Context());
    EXPECT_TRUE(tool.CanRun());
    EXPECT_EQ(tool.GetOperandA(), far->GetId());
    EXPECT_EQ(tool.GetOperandB(), box->GetId());
    EXPECT_GT(tool.vertexCountA, 0);
    EXPECT_GT(tool.triangleCountB, 0);
    // An id of -1 empties the operand, and its counts must fall to zero with it.
    tool.SetOperandB(-1);
    EXPECT_EQ(tool.GetOperandB(), -1);
    EXPECT_EQ(tool.vertexCountB, 0);
    EXPECT_EQ(tool.triangleCountB, 0);
    // Without both operands nothing is built.
    tool.Compute();
    EXPECT_EQ(tool.GetResult(), nullptr);
}

// Display 1 shows the result and hides the operands, display 0 does the reverse. After closing,
// the operands are visible in every case, but a kept result holds on to the flag it had, so
// "sources only" leaves a hidden result in the scene.
TEST_F(BooleanToolTest, VisibilityAfterOkAndAfterCancel) {
    struct Case {
        const char* name;
        int32_t display;
        bool cancel;
        bool resultKept;
        bool resultVisible;
    };
    const Case cases[] = {{"result only, ok", 1, false, true, true},
                          {"sources only, ok", 0, false, true, false},
                          {"result only, cancel", 1, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        History().Clear();
        Select({box, far});
        int32_t resultId = -1;
        {
            QorToolBoolean tool(Context());
            tool.operation = 0;
            tool.SetDisplay(c.display);
            tool.Compute();
            ASSERT_NE(tool.GetResult(), nullptr);
            // The id outlives the tool, so the node can be looked up after closing even when a
            // cancel has removed it.
            resultId = tool.GetResult()->GetId();
            EXPECT_EQ(Visible(box), c.display == 0);
            EXPECT_EQ(Visible(far), c.display == 0);
            EXPECT_EQ(Visible(tool.GetResult()), c.display == 1);
            EXPECT_GT(tool.resultTriangleCount, 0);
            if (c.cancel)
                tool.Revert();
        }
        EXPECT_TRUE(Visible(box));
        EXPECT_TRUE(Visible(far));
        QorWorldNode* result = World().FindNode(resultId, false);
        if (!c.resultKept) {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(History().GetUndoCount(), 0);
            continue;
        }
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetName().ToStdString(), "Boolean Object");
        EXPECT_EQ(Visible(result), c.resultVisible);
        EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Boolean Objects"});
        History().Undo();
        EXPECT_EQ(World().FindNode(resultId, false), nullptr);
        History().Redo();
        // Redo brings back the same node object, not a rebuilt one, and selects it.
        EXPECT_EQ(World().GetRoot()->FindChildById(resultId), result);
        EXPECT_EQ(global.GetSelection().GetAt(0), resultId);
        // Takes the result out again; left in the scene, it would hold the name "Boolean Object"
        // that the next round expects to get.
        History().Undo();
    }
}

TEST_F(BooleanToolTest, EachComputeBuildsANewNodeAndFreesTheOldName) {
    // The cube occupies the default name, so the result has to be numbered.
    AddCube("Boolean Object", 20.0);
    Select({box, far});
    QorToolBoolean tool(Context());
    tool.operation = 0;
    tool.Compute();
    ASSERT_NE(tool.GetResult(), nullptr);
    const int32_t first = tool.GetResult()->GetId();
    EXPECT_EQ(tool.GetResult()->GetName().ToStdString(), "Boolean Object2");
    tool.outputMode = 1;
    tool.Compute();
    ASSERT_NE(tool.GetResult(), nullptr);
    EXPECT_NE(tool.GetResult()->GetId(), first);
    EXPECT_EQ(World().FindNode(first, false), nullptr);
    // The replaced node is gone, so its name is free for the new one.
    EXPECT_EQ(tool.GetResult()->GetName().ToStdString(), "Boolean Object2");
    tool.Revert();
}

// With one node in both roles, its flag can be saved twice, the second time when the tool has
// already hidden it. Switching the display back and forth before Revert checks that the flag from
// before the tool wins.
TEST_F(BooleanToolTest, TheSameNodeAsBothOperandsEndsVisible) {
    Select({box});
    QorToolBoolean tool(Context());
    tool.SetOperandB(box->GetId());
    EXPECT_EQ(tool.GetOperandA(), tool.GetOperandB());
    tool.SetDisplay(1);
    EXPECT_FALSE(Visible(box));
    tool.Compute();
    // A node is not combined with itself.
    EXPECT_EQ(tool.GetResult(), nullptr);
    EXPECT_EQ(tool.resultTriangleCount, 0);
    tool.SetDisplay(0);
    tool.SetDisplay(1);
    tool.Revert();
    EXPECT_TRUE(Visible(box));
}

TEST_F(BooleanToolTest, AnOperandThatWasHiddenStaysHidden) {
    far->GetTransform().SetVisible(false);
    Select({box, far});
    {
        QorToolBoolean tool(Context());
        tool.SetDisplay(0);
        // Display 0 shows the operands, even one that was hidden before the tool opened.
        EXPECT_TRUE(Visible(far));
        // A changed operand gets its own flag back at once.
        tool.SetOperandB(inner->GetId());
        EXPECT_FALSE(Visible(far));
        // Hides box and inner, the operands now, so the checks after closing show that each gets
        // back its own earlier flag.
        tool.SetDisplay(1);
    }
    EXPECT_FALSE(Visible(far));
    EXPECT_TRUE(Visible(inner));
    EXPECT_TRUE(Visible(box));
}

} // namespace
