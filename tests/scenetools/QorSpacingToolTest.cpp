// The spacing tool: elements at equal steps of a curve's length between the offsets, the source on
// the curve's start when aligned, the copies turned with the curve when asked.

#include "SceneToolsTestSupport.h"

#include "scene/QorConstrainManager.h"
#include "scene/QorConstrainNodeOffset.h"
#include "scenetools/QorToolSpacing.h"

namespace {

using namespace scenetools_test;

// The source is the first element: Compute moves it onto the curve's start when aligned and
// spreads the copies over the rest of the range, up to the end offset. The tool thus changes a
// node it did not make, so the tests follow the source's transform through Compute, Revert, undo
// and redo as closely as the copies. The starting height of 5 makes any such move visible.
class SpacingToolTest : public SceneToolsFixture {
protected:
    SpacingToolTest() {
        // The pivot lies 5 above the curve's start.
        box->GetTransform().SetTranslate(0.0, 5.0, 0.0, 0.0);
        box->GetTransform().SetPivot(0.0, 5.0, 0.0, 1.0);
        box->UpdateTransform();
        Select({box});
    }
    // The source comes first, so the list holds as many entries as the count, and entry i is
    // element i along the curve.
    std::vector<double> Xs(QorToolSpacing& tool) {
        std::vector<double> xs{Translation(box).x};
        for (int i = 0; i < tool.GetCopies().GetCount(); ++i)
            xs.push_back(Translation(tool.GetCopies().GetAt(i)).x);
        return xs;
    }
};

// The line is 10 long and three elements leave two gaps, so the step is 10 / 2 = 5. Copies are
// numbered by element, from Box_1, because the source is element 0.
TEST_F(SpacingToolTest, ThreeElementsAlongAStraightLine) {
    QorToolSpacing tool(Context());
    ASSERT_TRUE(tool.CanRun());
    tool.curveNodeId = line->GetId();
    tool.count = 3;
    tool.Compute();
    ASSERT_EQ(tool.GetCopies().GetCount(), 2);
    EXPECT_EQ(tool.GetCopies().GetAt(0)->GetName().ToStdString(), "Box_1");
    EXPECT_EQ(tool.GetCopies().GetAt(1)->GetName().ToStdString(), "Box_2");
    EXPECT_VEC_NEAR(Translation(box), 0.0, 0.0, 0.0, 1e-5);
    EXPECT_VEC_NEAR(Translation(tool.GetCopies().GetAt(0)), 5.0, 0.0, 0.0, 1e-5);
    EXPECT_VEC_NEAR(Translation(tool.GetCopies().GetAt(1)), 10.0, 0.0, 0.0, 1e-5);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(SameTurn(tool.GetCopies().GetAt(i), MatrixIdentity()));
    tool.Revert();
}

// Offsets are percentages of the length, taken from either end: 20 / 20 leaves 2 to 8 with a step
// of 3. For 80 / 40 the ends are 0.8 and 0.6; their mean is 0.7, and the mean of 0.7 and 0.6 is
// 0.65, which gives 7, 6.75, 6.5. Values outside 0 to 100 are clamped, so -50 / 250 puts start and
// end both at 0.
TEST_F(SpacingToolTest, OffsetsNarrowTheRange) {
    struct Case {
        double start, end;
        std::vector<double> xs;
    };
    // 80 / 40 crosses over: g becomes 0.7 and e 0.65, so the copies run backwards.
    for (const Case& c : {Case{20, 20, {2, 5, 8}}, Case{80, 40, {7, 6.75, 6.5}}, Case{-50, 250, {0, 0, 0}}}) {
        SCOPED_TRACE(c.start);
        QorToolSpacing tool(Context());
        tool.curveNodeId = line->GetId();
        tool.count = 3;
        tool.startOffset = c.start;
        tool.endOffset = c.end;
        tool.Compute();
        const std::vector<double> xs = Xs(tool);
        ASSERT_EQ(xs.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(xs[i], c.xs[i], 1e-5) << i;
        // Puts the source back above the curve, so each case starts from the same place.
        tool.Revert();
    }
}

// The clamped value is written back to the public field, so the caller sees 1 and not -4.
TEST_F(SpacingToolTest, CountBelowOneIsOne) {
    QorToolSpacing tool(Context());
    tool.curveNodeId = line->GetId();
    tool.count = -4;
    tool.Compute();
    EXPECT_EQ(tool.count, 1);
    EXPECT_EQ(tool.GetCopies().GetCount(), 0);
    // The source still moves onto the start.
    EXPECT_VEC_NEAR(Translation(box), 0.0, 0.0, 0.0, 1e-5);
    tool.Revert();
    // Revert restores the saved placement itself, so the comparison is exact.
    EXPECT_VEC_NEAR(Translation(box), 0.0, 5.0, 0.0, 0.0);
}

// The copy turns by the change of the tangent from start to end, 90 degrees about Z for a quarter
// circle in the XY plane. A moved curve must shift the elements by (3, 4, 0) and leave the turn
// alone, which shows that the curve is read in world space.
TEST_F(SpacingToolTest, QuarterCircleTurnsTheLastCopyAboutTheNormal) {
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "curve moved" : "curve at the origin");
        if (moved) {
            arc->GetTransform().SetTranslate(3.0, 4.0, 0.0, 0.0);
            arc->UpdateTransform();
        }
        QorToolSpacing tool(Context());
        tool.curveNodeId = arc->GetId();
        tool.count = 2;
        tool.Compute();
        ASSERT_EQ(tool.GetCopies().GetCount(), 1);
        const QorWorldNode* last = tool.GetCopies().GetAt(0);
        // The curve is a polyline of 64 pieces: its end tangent is within a degree of the circle's.
        EXPECT_NEAR(Angles(last).z, 90.0, 1.5);
        EXPECT_NEAR(Angles(last).x, 0.0, 1e-6);
        EXPECT_NEAR(Angles(last).y, 0.0, 1e-6);
        const double dx = moved ? 3.0 : 0.0, dy = moved ? 4.0 : 0.0;
        // The pivot on the start (10, 0), the copy on the end (0, 10).
        EXPECT_VEC_NEAR(Translation(box), 10.0 + dx, dy, 0.0, 1e-5);
        EXPECT_VEC_NEAR(last->GetTransform().GetPivot(), dx, 10.0 + dy, 0.0, 1e-5);
        tool.Revert();
    }
}

// The curve runs straight up Z. Two parallel directions have a cross product of zero length, and
// normalising that divides zero by zero, so a turn built that way would become NaN. Both settings
// of the limit are tried for each axis value.
TEST_F(SpacingToolTest, TangentAlongThePrimaryAxisGivesNoNaN) {
    QorWorldNode* up = AddCurves("Up", {P(0, 0, 0), P(0, 0, 10)});
    for (int32_t axis : {3, 0, 7}) {
        SCOPED_TRACE(axis);
        for (uint8_t limit : {0, 1}) {
            QorToolSpacing tool(Context());
            tool.curveNodeId = up->GetId();
            tool.count = 3;
            tool.primaryAxis = axis;
            tool.limitToPrimaryAxis = limit;
            tool.Compute();
            ASSERT_EQ(tool.GetCopies().GetCount(), 2);
            for (int i = 0; i < 2; ++i) {
                const QorVector a = Angles(tool.GetCopies().GetAt(i));
                EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z));
                EXPECT_TRUE(std::isfinite(Translation(tool.GetCopies().GetAt(i)).z));
            }
            // Finite is not enough: the last copy must still reach the curve's end.
            EXPECT_NEAR(Translation(tool.GetCopies().GetAt(1)).z, 10.0, 1e-5);
            tool.Revert();
        }
    }
}

// Turning align off after a Compute returns the source to where it was before the tool, not to
// where the first Compute left it. The copy then keeps the source's distance of 5 from the curve:
// the end (10, 0, 0) becomes (10, 5, 0).
TEST_F(SpacingToolTest, WithoutAlignTheSourceGoesBackAndCopiesKeepItsOffset) {
    QorToolSpacing tool(Context());
    tool.curveNodeId = line->GetId();
    tool.count = 2;
    tool.Compute();
    EXPECT_VEC_NEAR(Translation(box), 0.0, 0.0, 0.0, 1e-5);
    tool.align = 0;
    tool.Compute();
    EXPECT_VEC_NEAR(Translation(box), 0.0, 5.0, 0.0, 0.0);
    EXPECT_VEC_NEAR(Translation(tool.GetCopies().GetAt(0)), 10.0, 5.0, 0.0, 1e-5);
    tool.Revert();
}

TEST_F(SpacingToolTest, NoUsableCurveRemovesTheCopiesAndLeavesTheSource) {
    QorWorldNode* empty = AddNode("Empty", QorWorldNode::kKindCurves, QorNodeProperties::kTagCurves);
    QorToolSpacing tool(Context());
    tool.curveNodeId = line->GetId();
    tool.count = 4;
    tool.Compute();
    ASSERT_EQ(tool.GetCopies().GetCount(), 3);
    // By now the source lies on the line's start. Losing the curve removes the copies but does not
    // send the source back; only Revert or align does that.
    const QorVector placed = Translation(box);
    // A node that is no curve, a curve node with nothing in it, and no node at all are handled
    // alike.
    for (int32_t id : {far->GetId(), empty->GetId(), -1}) {
        tool.curveNodeId = id;
        tool.Compute();
        EXPECT_EQ(tool.GetCopies().GetCount(), 0);
        EXPECT_VEC_NEAR(Translation(box), placed.x, placed.y, placed.z, 0.0);
    }
    EXPECT_EQ(World().FindNodeByName("Box_1", false), nullptr);
}

// Both halves run the same settings and differ only in the Revert. Without it, the copies end up
// in a group, which is the default.
TEST_F(SpacingToolTest, CancelPutsTheSourceBackAndOkKeepsOneStep) {
    {
        QorToolSpacing tool(Context());
        tool.curveNodeId = line->GetId();
        tool.count = 3;
        tool.Compute();
        tool.Revert();
    }
    EXPECT_VEC_NEAR(Translation(box), 0.0, 5.0, 0.0, 0.0);
    EXPECT_EQ(History().GetUndoCount(), 0);
    {
        QorToolSpacing tool(Context());
        tool.curveNodeId = line->GetId();
        tool.count = 3;
        tool.Compute();
    }
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Spacing"});
    QorWorldNode* spacingGroup = World().FindNodeByName("Spacing Group", false);
    ASSERT_NE(spacingGroup, nullptr);
    EXPECT_EQ(ChildNames(spacingGroup), (std::vector<std::string>{"Box_1", "Box_2"}));
    History().Undo();
    EXPECT_EQ(World().FindNodeByName("Spacing Group", false), nullptr);
}

// Aligned to the curve, the source moves onto its start: undo of the step puts it back beside
// taking the copies out, and redo moves it again.
TEST_F(SpacingToolTest, UndoPutsAnAlignedSourceBackAndRedoMovesItAgain) {
    // A count of 1 makes no copies, so its step holds nothing but the source's move and must be
    // recorded all the same.
    for (const int count : {1, 3}) {
        SCOPED_TRACE(count);
        Select({box});
        {
            QorToolSpacing tool(Context());
            tool.curveNodeId = line->GetId();
            tool.count = count;
            tool.createGroup = 0;
            tool.Compute();
            EXPECT_VEC_NEAR(Translation(box), 0.0, 0.0, 0.0, 1e-5);
        }
        ASSERT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Spacing"});
        History().Undo();
        EXPECT_VEC_NEAR(Translation(box), 0.0, 5.0, 0.0, 0.0);
        EXPECT_EQ(World().FindNodeByName("Box_1", false), nullptr);
        EXPECT_EQ(World().FindNodeByName("Box", false), box);
        History().Redo();
        EXPECT_VEC_NEAR(Translation(box), 0.0, 0.0, 0.0, 1e-5);
        EXPECT_EQ(World().FindNodeByName("Box_1", false) != nullptr, count > 1);
        // The source has to be back at its height of 5 before the next round, and the history
        // empty, as exactly one step is expected there.
        History().Undo();
        History().Clear();
    }
}

// The fault: a source whose world place a constraint holds did not move in the world when aligned,
// so the step did not keep its transform, and undo left the source's transform on the curve.
TEST_F(SpacingToolTest, UndoPutsBackTheTransformOfASourceAConstraintHolds) {
    // The constraint ties the source's world place to far, 3 above it. Aligning then changes the
    // source's own transform while its world position stays as held, so a comparison of world
    // positions alone would find no move to undo.
    auto* offset = static_cast<QorConstrainNodeOffset*>(QorConstrainNodeOffset::Create(&box->GetConstraints()));
    box->GetConstraints().Append(offset);
    offset->SetTarget(far->GetId());
    offset->SetOffset(0.0, 3.0, 0.0);
    box->UpdateTransform();
    const QorVector held = box->GetWorldPosition();
    {
        QorToolSpacing tool(Context());
        tool.curveNodeId = line->GetId();
        tool.count = 2;
        tool.createGroup = 0;
        tool.Compute();
        EXPECT_VEC_NEAR(Translation(box), 0.0, 0.0, 0.0, 1e-5);
        EXPECT_VEC_NEAR(box->GetWorldPosition(), held.x, held.y, held.z, 0.0);
    }
    ASSERT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Spacing"});
    History().Undo();
    EXPECT_VEC_NEAR(Translation(box), 0.0, 5.0, 0.0, 0.0);
    // The pivot was moved along with the translation and has to come back with it.
    EXPECT_VEC_NEAR(box->GetTransform().GetPivot(), 0.0, 5.0, 0.0, 0.0);
    History().Redo();
    EXPECT_VEC_NEAR(Translation(box), 0.0, 0.0, 0.0, 1e-5);
}

} // namespace
