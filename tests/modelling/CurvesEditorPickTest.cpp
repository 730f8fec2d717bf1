// The curves editor's clicks and rectangles: which curve becomes current, which element is
// selected, and which of them keep their undo record.

#include "CurvesEditorFixture.h"
#include "ShiftKeyInput.h"

#include "command/QorKeyState.h"
#include "raster/QorPickList.h"

#include <gtest/gtest.h>

namespace {

using namespace modelling_test;
namespace CSel = QorCurvesEditSelection;

// Feeds clicks, rectangles and presses to the editor at view positions that match the points' own
// x and y, then reads back the selection and the undo count. The outcome depends on the element
// mode, the selection operation and the tool, so tests set those they rely on before picking;
// table tests set the starting selection anew for each row instead of resetting the curves. The
// class also gives the key state a ShiftKey whose down flag a test can set. The key state refers
// to that member, so the destructor detaches it before the member is destroyed.
class CurvesPick : public CurvesEditor {
protected:
    CurvesPick() { global.GetKeyState().SetInput(&shift); }
    ~CurvesPick() override { global.GetKeyState().SetInput(nullptr); }

    ShiftKey shift;
    CurvesEditorView view;
};

TEST_F(CurvesPick, AClickSelectsByOperationAndToolAndKeepsOnlyTheRecordsThatCount) {
    // A curve of -1 starts the row with no current curve. A currentAfter of -1 expects none, and
    // pointsAfter is then not compared, as there is no curve to read it from.
    struct Case {
        const char* name;
        int32_t tool;
        int32_t operation;
        // Before: the current curve and its selected points (-1: no curve).
        int curve;
        std::vector<int> points;
        int x, y;
        // After.
        int currentAfter;
        std::vector<int> pointsAfter;
        bool recorded;
    };
    // With Set, the plain tool may switch to another curve or clear the selection, while the Move
    // tool stays on the current curve. A click at (100, 3) misses point 1 by 3 and still takes it.
    // Add and Remove leave other curves alone and keep no record when nothing changes, whereas Set
    // on empty space records even with nothing selected.
    const Case cases[] = {
        {"select a point of another curve", 0, CSel::kSet, 0, {1}, 200, 200, 1, {2}, true},
        {"select a point with no current curve", 0, CSel::kSet, -1, {}, 100, 3, 0, {1}, true},
        {"empty space deselects every curve", 0, CSel::kSet, 0, {1}, 1000, 1000, -1, {}, true},
        {"empty space with nothing selected still records", 0, CSel::kSet, -1, {}, 1000, 1000, -1, {}, true},
        {"empty space with the Move tool", 1, CSel::kSet, 0, {1}, 1000, 1000, 0, {1}, false},
        {"another curve's point with the Move tool", 1, CSel::kSet, 0, {1}, 300, 200, 0, {1}, false},
        {"the current curve's point with the Move tool", 1, CSel::kSet, 0, {1}, 300, 0, 0, {3}, true},
        {"the same point again", 0, CSel::kSet, 0, {1}, 100, 0, 0, {1}, false},
        {"add", 0, CSel::kAdd, 0, {1}, 200, 0, 0, {1, 2}, true},
        {"add a selected point", 0, CSel::kAdd, 0, {1}, 100, 0, 0, {1}, false},
        {"add on another curve", 0, CSel::kAdd, 0, {1}, 200, 200, 0, {1}, false},
        {"remove", 0, CSel::kRemove, 0, {1, 2}, 100, 0, 0, {2}, true},
        {"remove an unselected point", 0, CSel::kRemove, 0, {1}, 200, 0, 0, {1}, false},
        {"toggle", 3, CSel::kToggle, 0, {1}, 0, 0, 0, {0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge->elementMode = CSel::kPoints;
        bridge->selectionOperation = c.operation;
        SetTool(c.tool);
        if (c.curve >= 0)
            SelectElements(c.curve, CSel::kPoints, c.points);
        else
            SelectCurve(-1);
        const int undos = Undos();
        // True in every row, also where nothing changes, so the return value does not tell whether
        // the selection moved.
        EXPECT_TRUE(editor->PickPoint(&view, c.x, c.y, true));
        EXPECT_EQ(editor->GetCurrentCurve(), c.currentAfter);
        if (c.currentAfter >= 0) {
            EXPECT_EQ(Selected(c.currentAfter, CSel::kPoints), c.pointsAfter);
        }
        EXPECT_EQ(Undos(), undos + (c.recorded ? 1 : 0));
        if (c.recorded) {
            EXPECT_EQ(NewestUndo(), "Curves - Crv - Select");
        }
    }
}

TEST_F(CurvesPick, InCurvesModeAClickActsOnTheClickedCurve) {
    bridge->elementMode = CSel::kCurves;
    // A span's inside selects its curve.
    EXPECT_TRUE(editor->PickPoint(&view, 150, 200, true));
    EXPECT_EQ(SelectedCurves(), std::vector<int>{1});
    bridge->selectionOperation = CSel::kAdd;
    editor->PickPoint(&view, 600, 0, true);
    EXPECT_EQ(SelectedCurves(), (std::vector<int>{1, 2}));
    // With two curves selected there is no current curve.
    EXPECT_EQ(editor->GetCurrentCurve(), -1);
    bridge->selectionOperation = CSel::kToggle;
    editor->PickPoint(&view, 150, 200, true);
    EXPECT_EQ(SelectedCurves(), std::vector<int>{2});
    bridge->selectionOperation = CSel::kRemove;
    const int undos = Undos();
    // Curve 0 is hit but was not selected, so removing it changes nothing and keeps no record.
    editor->PickPoint(&view, 0, 0, true);
    EXPECT_EQ(SelectedCurves(), std::vector<int>{2});
    EXPECT_EQ(Undos(), undos);
}

TEST_F(CurvesPick, ShiftTakesTheFrontMostOverTheNearest) {
    // Puts curve 1's first point at (3, 0, -5), beside curve 0's first point at the origin. A
    // click at (0, 0) is then nearest to curve 0, at distance 0, while curve 1 lies in front with
    // its z of -5.
    Curve(1).GetControlPointPtr(0)->x = 3.0;
    Curve(1).GetControlPointPtr(0)->y = 0.0;
    Curve(1).GetControlPointPtr(0)->z = -5.0;
    // The coordinates were written directly, so the editor is told before it picks.
    editor->UpdateAfterEdit(CQorEditEditorCurves::kGeometryChanged);
    editor->PickPoint(&view, 0, 0, true);
    EXPECT_EQ(editor->GetCurrentCurve(), 0);
    EXPECT_EQ(Selected(0, CSel::kPoints), std::vector<int>{0});
    shift.down = true;
    editor->PickPoint(&view, 0, 0, true);
    EXPECT_EQ(editor->GetCurrentCurve(), 1);
    EXPECT_EQ(Selected(1, CSel::kPoints), std::vector<int>{0});
}

TEST_F(CurvesPick, PicksSeeOnlyShownElementsAndNeverEndKnots) {
    bridge->elementMode = CSel::kKnots;
    SelectCurve(0);
    int endKnots = 0;
    for (int k = 0; k < Curve(0).GetKnotCount(); ++k) {
        const QorControlPoint knot = Curve(0).GetKnot(k);
        QorPickList list;
        QorPickRequest request;
        request.InitPoint(QorVector(knot.x, knot.y, 0, 1), 0, 0, 0.5, 1.0);
        editor->CollectPicks(&view, &list, &request);
        bool found = false;
        // A hit names its curve in element and its knot in subIndex; both are compared, so another
        // knot found at the same place does not count.
        for (int i = 0; i < list.GetCount(); ++i)
            found |= list.GetAt(i)->element == 0 && list.GetAt(i)->subIndex == k;
        endKnots += Curve(0).IsEndKnot(k) ? 1 : 0;
        EXPECT_EQ(found, !Curve(0).IsEndKnot(k)) << k;
    }
    // Makes sure the loop met at least one end knot; otherwise its check on them would have proved
    // nothing.
    EXPECT_GT(endKnots, 0);
    // The selected points of the current curve are the selected group; the others are not.
    bridge->elementMode = CSel::kPoints;
    bridge->state.showSelected[CSel::kShowPoints] = 0;
    SelectElements(0, CSel::kPoints, {1});
    const auto hits = [&](int x, int y) {
        QorPickList points;
        QorPickRequest request;
        request.InitPoint(QorVector(x, y, 0, 1), x, y, 12.0, 1.0);
        EXPECT_FALSE(editor->CollectPicks(&view, &points, &request));
        return points.GetCount();
    };
    // Point 1 is selected on the current curve and selected points are hidden, so it cannot be
    // hit. Point 2 of the same curve and point 1 of curve 1 remain pickable.
    EXPECT_EQ(hits(100, 0), 0);
    EXPECT_EQ(hits(200, 0), 1);
    EXPECT_EQ(hits(100, 200), 1);
}

TEST_F(CurvesPick, ARectangleSelectsByModeAndOperation) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t operation;
        int curve;
        std::vector<int> before;
        int x1, y1, x2, y2;
        int currentAfter;
        std::vector<int> after;
        bool recorded;
    };
    // The rectangle from (50, -10) to (250, 210) holds points 1 and 2 of both rows. Set moves to
    // curve 0 although curve 1 was current; Add stays on curve 1 and turns {0} into {0, 1, 2}.
    // Toggle over {1, 2} turns {1} into {2}, and it records even when the rectangle is empty,
    // unlike an Add that changes nothing.
    const Case cases[] = {
        // Both rows lie inside: only the first curve having a point inside is selected in.
        {"set takes the first curve only", CSel::kPoints, CSel::kSet, 1, {0}, 50, -10, 250, 210, 0, {1, 2}, true},
        {"set on nothing clears", CSel::kPoints, CSel::kSet, 0, {1}, 900, 900, 950, 950, -1, {}, true},
        {"set that changes nothing", CSel::kPoints, CSel::kSet, 0, {1, 2}, 50, -10, 250, 10, 0, {1, 2}, false},
        {"add on the current curve", CSel::kPoints, CSel::kAdd, 1, {0}, 50, -10, 250, 210, 1, {0, 1, 2}, true},
        {"add that changes nothing", CSel::kPoints, CSel::kAdd, 1, {1}, 50, 190, 150, 210, 1, {1}, false},
        {"remove", CSel::kPoints, CSel::kRemove, 1, {0, 1, 2}, 50, 190, 150, 210, 1, {0, 2}, true},
        {"toggle keeps its record", CSel::kPoints, CSel::kToggle, 1, {1}, 900, 900, 950, 950, 1, {1}, true},
        {"toggle", CSel::kPoints, CSel::kToggle, 1, {1}, 50, 190, 250, 210, 1, {2}, true},
        {"spans set", CSel::kSpans, CSel::kSet, -1, {}, 550, -10, 650, 110, 2, {1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge->elementMode = c.mode;
        bridge->selectionOperation = c.operation;
        if (c.curve >= 0)
            SelectElements(c.curve, c.mode, c.before);
        else
            SelectCurve(-1);
        const int undos = Undos();
        EXPECT_TRUE(editor->PickRect(&view, c.x1, c.y1, c.x2, c.y2));
        EXPECT_EQ(editor->GetCurrentCurve(), c.currentAfter);
        if (c.currentAfter >= 0) {
            EXPECT_EQ(Selected(c.currentAfter, c.mode), c.after);
        }
        EXPECT_EQ(Undos(), undos + (c.recorded ? 1 : 0));
        if (c.recorded) {
            EXPECT_EQ(NewestUndo(), "Curves - Crv - Select Rect");
        }
    }
    // Curves mode: Set the first curve hit, Add every curve hit.
    bridge->elementMode = CSel::kCurves;
    bridge->selectionOperation = CSel::kSet;
    editor->PickRect(&view, -10, -10, 700, 300);
    EXPECT_EQ(SelectedCurves(), std::vector<int>{0});
    bridge->selectionOperation = CSel::kAdd;
    // Starting at y 190, this rectangle reaches curve 1 alone, which joins the already selected
    // curve 0.
    editor->PickRect(&view, -10, 190, 700, 300);
    EXPECT_EQ(SelectedCurves(), (std::vector<int>{0, 1}));
    // The same rectangle again adds nothing new, so no record may follow.
    const int undos = Undos();
    editor->PickRect(&view, -10, 190, 700, 300);
    EXPECT_EQ(Undos(), undos);
}

// Press returns true when the editor takes the press for itself. With nothing selected, that
// happens for tool 1 on empty space but not for tool 4.
TEST_F(CurvesPick, APressThatSelectsNothingTakesTheClickSoTheViewStartsNoDrag) {
    SelectCurve(-1);
    SetTool(1);
    // Nothing selected and the press found nothing: the press is the editor's.
    EXPECT_TRUE(Press(view, 1000, 1000));
    SetTool(4);
    EXPECT_FALSE(Press(view, 1000, 1000));
    SetTool(0);
    // The press selects point 1 and still returns false, so the result does not say whether
    // something was picked.
    EXPECT_FALSE(Press(view, 100, 0));
    EXPECT_EQ(Selected(0, CSel::kPoints), std::vector<int>{1});
    // Without an element mode the editor neither takes the press nor begins a drag.
    bridge->elementMode = CSel::kNone;
    SelectCurve(-1);
    EXPECT_FALSE(Press(view, 1000, 1000));
    EXPECT_FALSE(editor->BeginDrag(&view, 1));
}

} // namespace
