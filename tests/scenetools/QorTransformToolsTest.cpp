// Align and XForm: each Compute starts from the transforms the nodes had when the tool was made;
// closing keeps the last one as one undo step, Revert leaves none, Apply makes one and starts over.

#include "SceneToolsTestSupport.h"

#include "scenetools/QorToolAlign.h"
#include "scenetools/QorToolXForm.h"

namespace {

using namespace scenetools_test;

class TransformToolsTest : public SceneToolsFixture {};

struct AlignCase {
    const char* name;
    int32_t targetPoint;
    int32_t sourcePoint;
    int32_t space;
    bool x, y, z;
};

// The point of a node's tree box under the matrix, or its pivot (in its parent's frame for a root
// child, as stored in local space).
QorVector PointOf(const QorWorldNode* node, int32_t mode, const QorMatrix& matrix) {
    const QorBoundingBox b = node->GetTreeBoundingBox(matrix);
    switch (mode) {
    case QorToolAlign::kPointMinimum:
        return b.GetMinimum();
    case QorToolAlign::kPointMaximum:
        return b.GetMaximum();
    case QorToolAlign::kPointPivot:
        return node->GetTransform().GetPivot();
    default:
        return {(b.GetMinimum().x + b.GetMaximum().x) * 0.5, (b.GetMinimum().y + b.GetMaximum().y) * 0.5,
                (b.GetMinimum().z + b.GetMaximum().z) * 0.5, 1.0};
    }
}

TEST_F(TransformToolsTest, AlignLinesUpTheChosenPointsOnTheChosenAxes) {
    // Far is lifted so that every axis has something to align. In local space each point is read in
    // its own node's frame (Far's as it was when the tool was made), so there the points agree in
    // those frames.
    far->GetTransform().SetTranslate(5.0, 3.0, -2.0, 0.0);
    far->UpdateTransform();
    QorNodeXForm start;
    start.CopyFrom(far->GetTransform());
    const QorMatrix startInverse = far->GetInverseWorldMatrix();
    const AlignCase cases[] = {
        {"center to center, x", 2, 2, 0, true, false, false},
        {"min to max, x y z", 1, 0, 0, true, true, true},
        {"max to min, y", 0, 1, 0, false, true, false},
        {"pivot to pivot, z", 3, 3, 0, false, false, true},
        {"center to center, local, x", 2, 2, 1, true, false, false},
        {"min to max, local, y z", 1, 0, 1, false, true, true},
        {"pivot to pivot, local, x y", 3, 3, 1, true, true, false},
        {"no axis", 2, 2, 0, false, false, false},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.name);
        far->GetTransform().CopyFrom(start);
        far->UpdateTransform();
        Select({far});
        {
            QorToolAlign tool(Context());
            ASSERT_TRUE(tool.CanRun());
            tool.targetId = box->GetId();
            tool.targetPoint = c.targetPoint;
            tool.sourcePoint = c.sourcePoint;
            tool.space = c.space;
            tool.alignX = c.x;
            tool.alignY = c.y;
            tool.alignZ = c.z;
            tool.Compute();
            EXPECT_EQ(tool.applied, 1);
        }
        const bool local = c.space == 1;
        const QorVector a = PointOf(box, c.targetPoint, local ? box->GetInverseWorldMatrix() : MatrixIdentity());
        const QorVector b = PointOf(far, c.sourcePoint, local ? startInverse : MatrixIdentity());
        const QorVector& t = far->GetTransform().GetTranslate();
        if (c.x)
            EXPECT_NEAR(b.x, a.x, 1e-9);
        else
            EXPECT_NEAR(t.x, 5.0, 1e-12);
        if (c.y)
            EXPECT_NEAR(b.y, a.y, 1e-9);
        else
            EXPECT_NEAR(t.y, 3.0, 1e-12);
        if (c.z)
            EXPECT_NEAR(b.z, a.z, 1e-9);
        else
            EXPECT_NEAR(t.z, -2.0, 1e-12);
        EXPECT_VEC_NEAR(Angles(far), 0.0, 0.0, 0.0, 1e-12);
        // One step each, even when nothing moved.
        ASSERT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Align"});
        History().Undo();
        EXPECT_VEC_NEAR(Translation(far), 5.0, 3.0, -2.0, 1e-12);
        History().Clear();
    }
}

TEST_F(TransformToolsTest, AlignOrientCopiesOnlyTheFlaggedAngle) {
    box->GetTransform().SetRotate(10.0, 20.0, 30.0, 0.0);
    box->UpdateTransform();
    far->GetTransform().SetRotate(1.0, 2.0, 3.0, 0.0);
    far->UpdateTransform();
    Select({far, inner});
    {
        QorToolAlign tool(Context());
        tool.targetId = box->GetId();
        tool.orientY = 1;
        tool.Compute();
    }
    EXPECT_VEC_NEAR(Angles(far), 1.0, 20.0, 3.0, 1e-12);
    EXPECT_VEC_NEAR(Angles(inner), 0.0, 20.0, 0.0, 1e-12);
    ASSERT_EQ(History().GetUndoCount(), 1);
    EXPECT_EQ(History().GetUndoAt(0)->GetNodeCount(), 2);
}

TEST_F(TransformToolsTest, AlignWithoutTargetChangesNothing) {
    Select({far});
    for (int32_t target : {-1, 9999}) {
        QorToolAlign tool(Context());
        tool.targetId = target;
        tool.alignX = 1;
        tool.Compute();
        EXPECT_EQ(tool.applied, 0);
        EXPECT_VEC_NEAR(Translation(far), 5.0, 0.0, 0.0, 0.0);
    }
    EXPECT_EQ(History().GetUndoCount(), 0);
}

TEST_F(TransformToolsTest, AlignRevertRestoresAndRecordsNothing) {
    Select({far});
    {
        QorToolAlign tool(Context());
        tool.targetId = box->GetId();
        tool.alignX = 1;
        tool.Compute();
        tool.sourcePoint = QorToolAlign::kPointMinimum;
        tool.Compute();
        tool.Revert();
        EXPECT_EQ(tool.targetId, -1);
    }
    EXPECT_VEC_NEAR(Translation(far), 5.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(History().GetUndoCount(), 0);
}

TEST_F(TransformToolsTest, LocalAlignAfterApplyMatchesAFreshTool) {
    // The target is turned, so the local frame matters; after Apply the tool must read the frames the
    // nodes have now, exactly as a tool made at that moment does.
    box->GetTransform().SetRotate(0.0, 0.0, 45.0, 0.0);
    box->UpdateTransform();
    auto first = [&](QorToolAlign& tool) {
        tool.targetId = box->GetId();
        tool.alignX = 1;
        tool.alignY = 1;
        tool.targetPoint = QorToolAlign::kPointMaximum;
        tool.sourcePoint = QorToolAlign::kPointMinimum;
        tool.orientZ = 1;
        tool.Compute();
    };
    auto second = [&](QorToolAlign& tool) {
        tool.targetId = box->GetId();
        tool.space = 1;
        tool.alignX = 1;
        tool.sourcePoint = QorToolAlign::kPointMaximum;
        tool.Compute();
    };
    Select({far});
    QorNodeXForm original;
    original.CopyFrom(far->GetTransform());
    {
        QorToolAlign tool(Context());
        first(tool);
        tool.Apply();
        EXPECT_EQ(tool.applied, 0);
        second(tool);
    }
    const QorVector applied = Translation(far);
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"Tool Align", "Tool Align"}));

    far->GetTransform().CopyFrom(original);
    far->UpdateTransform();
    {
        QorToolAlign tool(Context());
        first(tool);
    }
    {
        QorToolAlign tool(Context());
        second(tool);
    }
    EXPECT_VEC_NEAR(Translation(far), applied.x, applied.y, applied.z, 1e-9);
}

TEST_F(TransformToolsTest, XFormScalesThenMovesAlongTheWorld) {
    far->GetTransform().SetPivot(4.0, 0.0, 0.0, 1.0);
    far->UpdateTransform();
    Select({far});
    {
        QorToolXForm tool(Context());
        tool.scaleX = 200.0;
        tool.translationX = 1.0;
        tool.Compute();
        // Again from the same start: not compounded.
        tool.Compute();
    }
    // Scaled about the pivot at x 4: the position 5 goes to 6, then moves by 1.
    EXPECT_VEC_NEAR(Translation(far), 7.0, 0.0, 0.0, 1e-12);
    EXPECT_VEC_NEAR(far->GetTransform().GetScale(), 2.0, 1.0, 1.0, 1e-12);
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool XForm"});
}

TEST_F(TransformToolsTest, XFormRecordCountsOfCancelOkAndApply) {
    struct Case {
        const char* name;
        bool revert;
        bool apply;
        int records;
    };
    for (const Case& c :
         {Case{"cancel", true, false, 0}, Case{"ok", false, false, 1}, Case{"apply then ok", false, true, 1}}) {
        SCOPED_TRACE(c.name);
        History().Clear();
        Select({far, box});
        {
            QorToolXForm tool(Context());
            tool.translationY = 2.0;
            tool.Compute();
            if (c.apply)
                tool.Apply();
            if (c.revert)
                tool.Revert();
        }
        EXPECT_EQ(History().GetUndoCount(), c.records);
        if (c.revert)
            EXPECT_VEC_NEAR(Translation(far), 5.0, 0.0, 0.0, 0.0);
        else
            EXPECT_VEC_NEAR(Translation(far), 5.0, 2.0, 0.0, 1e-12);
        // Put the scene back for the next case.
        far->GetTransform().SetTranslate(5.0, 0.0, 0.0, 0.0);
        far->GetTransform().SetPivot(5.0, 0.0, 0.0, 1.0);
        far->UpdateTransform();
        box->GetTransform().SetTranslate(0.0, 0.0, 0.0, 0.0);
        box->GetTransform().SetPivot(0.0, 0.0, 0.0, 1.0);
        box->UpdateTransform();
    }
}

TEST_F(TransformToolsTest, XFormUndoAndRedoSwapTheTransforms) {
    Select({far});
    {
        QorToolXForm tool(Context());
        tool.rotationZ = 90.0;
        tool.space = 1;
        tool.translationX = 1.0;
        tool.Compute();
    }
    // Turned first, so its own x now runs along world y.
    EXPECT_VEC_NEAR(Translation(far), 5.0, 1.0, 0.0, 1e-9);
    History().Undo();
    EXPECT_VEC_NEAR(Translation(far), 5.0, 0.0, 0.0, 1e-12);
    EXPECT_EQ(History().GetRedoCount(), 1);
    History().Redo();
    EXPECT_VEC_NEAR(Translation(far), 5.0, 1.0, 0.0, 1e-9);
}

// A typed value whose result is not finite for any node (Far scaled near the range of a double,
// scaled 100 times more) is refused: the values placed last come back, every node keeps the
// placement they gave, and closing records only what was taken.
TEST_F(TransformToolsTest, XFormRefusesAResultThatIsNotFiniteAndKeepsTheLastPlacement) {
    far->GetTransform().SetScale(1e307, 1.0, 1.0, 0.0);
    far->UpdateTransform();
    Select({box, far});
    const QorVector farScale = far->GetTransform().GetScale();
    {
        QorToolXForm tool(Context());
        tool.scaleX = 10000.0;
        tool.Compute();
        EXPECT_EQ(tool.scaleX, 100.0);
        EXPECT_EQ(tool.applied, 0);
        EXPECT_VEC_NEAR(far->GetTransform().GetScale(), farScale.x, 1.0, 1.0, 0.0);
        EXPECT_VEC_NEAR(Translation(box), 0.0, 0.0, 0.0, 0.0);
        EXPECT_VEC_NEAR(Translation(far), 5.0, 0.0, 0.0, 0.0);

        // Taken, then refused again: the taken values and their placement stay.
        tool.translationY = 2.0;
        tool.Compute();
        tool.translationY = 3.0;
        tool.scaleX = 5000.0;
        tool.Compute();
        EXPECT_EQ(tool.translationY, 2.0);
        EXPECT_EQ(tool.scaleX, 100.0);
        EXPECT_EQ(tool.applied, 1);
        EXPECT_VEC_NEAR(Translation(box), 0.0, 2.0, 0.0, 0.0);
        EXPECT_VEC_NEAR(Translation(far), 5.0, 2.0, 0.0, 0.0);
        EXPECT_VEC_NEAR(far->GetTransform().GetScale(), farScale.x, 1.0, 1.0, 0.0);
    }
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool XForm"});
    History().Undo();
    EXPECT_VEC_NEAR(Translation(far), 5.0, 0.0, 0.0, 0.0);
    EXPECT_VEC_NEAR(far->GetTransform().GetScale(), farScale.x, 1.0, 1.0, 0.0);
}

TEST_F(TransformToolsTest, EmptySelectionIsRefusedWithItsMessage) {
    Select({});
    QorToolAlign align(Context());
    QorToolXForm xform(Context());
    EXPECT_FALSE(align.CanRun());
    EXPECT_FALSE(xform.CanRun());
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Messages()[0].text, "Selection set is empty. Please select at least one node.");
    EXPECT_EQ(prompts.Messages()[1].icon, QorPromptIcon::kInformation);
}

} // namespace
