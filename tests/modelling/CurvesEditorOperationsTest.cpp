// The curves editor's curve operations as the pages, the bus and the Delete key run them: what each
// leaves of the curves and which undo record it keeps.

#include "CurvesEditorFixture.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace modelling_test;
namespace CSel = QorCurvesEditSelection;

// Runs the editor's curve operations on the fixture's curves and judges each by its result and by
// its undo record. A test usually selects elements, hands the operation to ExpectRecord as a
// lambda, then reads the curves back. ExpectRecord compares the undo count and the saved bytes
// from before and after, so an operation that should do nothing is caught both when it leaves a
// record and when it alters the curves. The selection has to be in place before the lambda runs,
// since the operations act on what is selected. Tests without a ResetCurves call build on the
// state the previous step left.
class CurvesOperations : public CurvesEditor {
protected:
    // Writes the flag of every curve, so curves missing from the list are deselected and an empty
    // list clears the selection. With {0, 2}, curves 0 and 2 end up selected and curve 1 does not.
    void SelectCurves(const std::vector<int>& indices) {
        for (int i = 0; i < Curves()->GetCurveCount(); ++i)
            CSel::SetCurveSelected(Curve(i), std::find(indices.begin(), indices.end(), i) != indices.end());
        // The flags were written straight to the curves; this call is what tells the editor about
        // them.
        editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
    }
    std::vector<double> Xs(int curve) const {
        std::vector<double> xs;
        for (int i = 0; i < Curve(curve).GetControlPointCount(); ++i)
            xs.push_back(Point(curve, i).x);
        return xs;
    }
    // Runs the operation and checks the record it leaves: one with the text, or none and the curves
    // as they were.
    void ExpectRecord(const std::function<void()>& operation, const std::string& action) {
        // Both values are taken ahead of the operation; read later, they would already contain its
        // effect.
        const int undos = Undos();
        const std::vector<uint8_t> before = Saved();
        operation();
        if (action.empty()) {
            EXPECT_EQ(Undos(), undos);
            // An unchanged count alone would miss an edit made without a record, so the saved
            // bytes are compared too.
            EXPECT_EQ(Saved(), before);
        } else {
            // Exactly one more: an operation on several curves, such as Chord Length on curves 0
            // and 1, must still share a single record.
            EXPECT_EQ(Undos(), undos + 1);
            EXPECT_EQ(NewestUndo(), "Curves - Crv - " + action);
            // Catches a record kept for an operation that changed nothing.
            EXPECT_NE(Saved(), before);
        }
    }
};

TEST_F(CurvesOperations, TheCurvesTableActsOnTheSelectedCurvesWithOneRecordEach) {
    using Check = std::function<void()>;
    // An empty action says the row must leave neither a record nor a change. A null check leaves
    // the record and the changed bytes as the row's whole proof.
    struct Case {
        const char* name;
        std::vector<int> selected;
        std::function<void(CQorEditEditorCurves&)> run;
        std::string action;
        Check check;
    };
    // A row that expects no record either has nothing selected or asks for what the curve already
    // has: curve 2 is uniform, curve 0 is clamped and straight. SetParametrization takes 0 for
    // uniform, 1 for chord length and 2 for centripetal; SetKnotType takes 0 for open, 1 for
    // clamped and 2 for closed.
    const Case cases[] = {
        {"uniform already", {2}, [](auto& e) { e.SetParametrization(0); }, "", nullptr},
        {"chord length",
         {0, 1},
         [](auto& e) { e.SetParametrization(1); },
         "Chord Length",
         [this] {
             EXPECT_EQ(Curve(0).GetParametrization(), 1);
             EXPECT_EQ(Curve(1).GetParametrization(), 1);
             // Curve 2 was not selected, so it has to stay uniform.
             EXPECT_EQ(Curve(2).GetParametrization(), 0);
         }},
        {"centripetal",
         {1},
         [](auto& e) { e.SetParametrization(2); },
         "Centripetal",
         [this] { EXPECT_EQ(Curve(1).GetParametrization(), 2); }},
        {"open knots",
         {0, 2},
         [](auto& e) { e.SetKnotType(0); },
         "Open Knots",
         [this] {
             EXPECT_EQ(Curve(0).GetKnotType(), QorCurve::kOpenKnots);
             EXPECT_EQ(Curve(2).GetKnotType(), QorCurve::kOpenKnots);
         }},
        {"clamped already", {0}, [](auto& e) { e.SetKnotType(1); }, "", nullptr},
        {"closed knots",
         {1},
         [](auto& e) { e.SetKnotType(2); },
         "Closed Knots",
         [this] { EXPECT_EQ(Curve(1).GetKnotType(), QorCurve::kClosedKnots); }},
        {"degree up",
         {0},
         [](auto& e) { e.StepDegree(1); },
         "Degree Increased",
         [this] { EXPECT_EQ(Curve(0).GetDegree(), 3); }},
        {"degree down",
         {0},
         [](auto& e) { e.StepDegree(-1); },
         "Degree Decreased",
         [this] { EXPECT_EQ(Curve(0).GetDegree(), 1); }},
        {"delete",
         {0, 2},
         [](auto& e) { e.DeleteCurves(); },
         "Delete Curves",
         [this] {
             // Leaves the lambda before Point(0, 0) is read if the count is wrong. With curves 0
             // and 2 gone, the former curve 1 has moved down to index 0 and is recognised by its y
             // of 200.
             ASSERT_EQ(Curves()->GetCurveCount(), 1);
             EXPECT_EQ(Point(0, 0).y, 200.0);
         }},
        {"delete nothing", {}, [](auto& e) { e.DeleteCurves(); }, "", nullptr},
        {"reverse",
         {1},
         [](auto& e) { e.ReverseCurves(); },
         "Reverse Curves",
         [this] {
             // Curve 1 ran 0, 100, 200, 300, so the same points must come back in the opposite
             // order.
             EXPECT_EQ(Xs(1), (std::vector<double>{300, 200, 100, 0}));
         }},
        {"flatten a straight curve", {0}, [](auto& e) { e.FlattenCurves(); }, "", nullptr},
        {"points to knots", {0}, [](auto& e) { e.ControlPointsToKnots(); }, "CP->Knots", nullptr},
        {"knots to points", {2}, [](auto& e) { e.KnotsToControlPoints(); }, "Knots->CP", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows alter or delete curves, and the indices of the next row count on the original
        // three.
        ResetCurves();
        SelectCurves(c.selected);
        ExpectRecord([&] { c.run(*editor); }, c.action);
        if (c.check)
            c.check();
    }
}

// Tries a step beyond each limit, where nothing may change, then a step from 2 to 3 with a knot
// selected. SetDegree puts the curve at a limit directly; ExpectRecord takes its values after
// that, so the setup does not enter the comparison.
TEST_F(CurvesOperations, DegreeStaysWithinOneToEightAndLetsTheKnotsGo) {
    SelectCurve(0);
    Curve(0).SetDegree(8);
    ExpectRecord([&] { editor->StepDegree(1); }, "");
    Curve(0).SetDegree(1);
    ExpectRecord([&] { editor->StepDegree(-1); }, "");
    Curve(0).SetDegree(2);
    bridge->elementMode = CSel::kKnots;
    SelectElements(0, CSel::kKnots, {2});
    // Without this, the empty selection checked at the end would also pass if the knot had not
    // been selected at all.
    ASSERT_EQ(Selected(0, CSel::kKnots), (std::vector<int>{2}));
    ExpectRecord([&] { editor->StepDegree(1); }, "Degree Increased");
    // A curve's knots depend on its degree, so index 2 need not name the same knot after the step;
    // the selection is dropped instead of carried over.
    EXPECT_TRUE(Selected(0, CSel::kKnots).empty());
}

TEST_F(CurvesOperations, PointsKnotsAndSpansKeepOneRecordAndNoneAtTheEnds) {
    // The mode serves both as the element mode and as the kind of element selected. An empty xs
    // makes no claim about positions, whereas an empty selectedAfter means that nothing may stay
    // selected, except in the Delete Knot row, where it is not compared.
    struct Case {
        const char* name;
        int mode;
        std::vector<int> selected;
        std::function<void(CQorEditEditorCurves&)> run;
        std::string action;
        std::vector<double> xs;
        std::vector<int> selectedAfter;
    };
    // All rows act on curve 0, whose points lie at x 0, 100, 200 and 300. Splitting point 2
    // doubles x 200 and leaves both copies, 2 and 3, selected. A centre inserted in span 1,
    // between 100 and 200, lands at 150 and the span selection is cleared. Stepping a point needs
    // a single selected point with a neighbour on that side. Knot 2 cannot step down because knot
    // 1 is an end knot.
    const Case cases[] = {
        {"index down at the first point", CSel::kPoints, {0}, [](auto& e) { e.StepPoint(-1); }, "", {}, {0}},
        {"index up at the last point", CSel::kPoints, {3}, [](auto& e) { e.StepPoint(1); }, "", {}, {3}},
        {"index up", CSel::kPoints, {1}, [](auto& e) { e.StepPoint(1); }, "Point Index Increase", {}, {2}},
        {"index down", CSel::kPoints, {1}, [](auto& e) { e.StepPoint(-1); }, "Point Index Decrease", {}, {0}},
        {"index with two points", CSel::kPoints, {1, 2}, [](auto& e) { e.StepPoint(1); }, "", {}, {1, 2}},
        {"split",
         CSel::kPoints,
         {2},
         [](auto& e) { e.SplitPoints(); },
         "Points Split",
         {0, 100, 200, 200, 300},
         {2, 3}},
        {"delete two", CSel::kPoints, {1, 2}, [](auto& e) { e.DeletePoints(); }, "Delete Points", {0, 300}, {}},
        {"delete none", CSel::kPoints, {}, [](auto& e) { e.DeletePoints(); }, "", {}, {}},
        {"insert centre",
         CSel::kSpans,
         {1},
         [](auto& e) { e.InsertCenterPoints(); },
         "Insert Center Point",
         {0, 100, 150, 200, 300},
         {}},
        {"knot up", CSel::kKnots, {2}, [](auto& e) { e.StepKnot(1); }, "Knot Index Increase", {}, {3}},
        {"knot down onto an end knot", CSel::kKnots, {2}, [](auto& e) { e.StepKnot(-1); }, "", {}, {2}},
        {"delete knot", CSel::kKnots, {3}, [](auto& e) { e.DeleteKnot(); }, "Delete Knot", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCurves();
        bridge->elementMode = c.mode;
        SelectElements(0, c.mode, c.selected);
        ExpectRecord([&] { c.run(*editor); }, c.action);
        if (!c.xs.empty()) {
            EXPECT_EQ(Xs(0), c.xs);
        }
        // False just for the row that records Delete Knot. The refused knot step is still
        // compared: knot 2 must stay selected.
        if (c.mode != CSel::kKnots || c.action.empty() || c.action != "Delete Knot") {
            EXPECT_EQ(Selected(0, c.mode), c.selectedAfter);
        }
    }
}

// Follows point 1 through one run without a reset: weight 1 doubles to 2, halves back to 1 and is
// then set to 3. ChangeWeight reports a refusal by returning false, and the refused -2 and 0 must
// leave the curve untouched.
TEST_F(CurvesOperations, WeightsDoubleHalveAndRefuseWhatIsNotPositive) {
    bridge->elementMode = CSel::kPoints;
    SelectElements(0, CSel::kPoints, {1});
    ExpectRecord([&] { editor->ScaleWeight(2.0); }, "Weight Increase");
    EXPECT_EQ(Curve(0).GetControlPoint(1).weight, 2.0);
    ExpectRecord([&] { editor->ScaleWeight(0.5); }, "Weight Decrease");
    EXPECT_EQ(Curve(0).GetControlPoint(1).weight, 1.0);
    ExpectRecord([&] { EXPECT_FALSE(editor->ChangeWeight(-2.0)); }, "");
    ExpectRecord([&] { EXPECT_FALSE(editor->ChangeWeight(0.0)); }, "");
    ExpectRecord([&] { EXPECT_TRUE(editor->ChangeWeight(3.0)); }, "Weight Change");
    // Scaling needs a single selected point; with two selected, both keep their weights.
    SelectElements(0, CSel::kPoints, {1, 2});
    ExpectRecord([&] { editor->ScaleWeight(2.0); }, "");
}

// All four points of curve 1 go in one operation, and the emptied curve goes with them under the
// same Delete Points record.
TEST_F(CurvesOperations, DeletingEveryPointRemovesTheCurveAndLeavesNoCurrentCurve) {
    bridge->elementMode = CSel::kPoints;
    SelectElements(1, CSel::kPoints, {0, 1, 2, 3});
    ASSERT_EQ(editor->GetCurrentCurve(), 1);
    ExpectRecord([&] { editor->DeletePoints(); }, "Delete Points");
    EXPECT_EQ(Curves()->GetCurveCount(), 2);
    EXPECT_EQ(editor->GetCurrentCurve(), -1);
    // The former curve 2, which starts at x 500, has moved down into the freed index 1.
    EXPECT_EQ(Point(1, 0).x, 500.0);
}

// Cutting span 2 removes the stretch between points 2 and 3, x 200 to 300. Six points become two
// runs of three, with none added or lost, and both pieces take degree 1 although the curve had
// degree 3.
TEST_F(CurvesOperations, SpanSplitCutsTheCurrentCurveIntoDegreeOnePieces) {
    auto* six = MakeCurve({QorVector(0, 400, 0, 1), QorVector(100, 400, 0, 1), QorVector(200, 400, 0, 1),
                           QorVector(300, 400, 0, 1), QorVector(400, 400, 0, 1), QorVector(500, 400, 0, 1)},
                          QorCurve::kClampedKnots, 3);
    // Appended behind the three fixture curves, so it gets index 3, which the rest of the test
    // uses.
    Curves()->AddCurve(six);
    bridge->elementMode = CSel::kSpans;
    SelectElements(3, CSel::kSpans, {2});
    ExpectRecord([&] { editor->SplitCurves(); }, "Span Curve Split");
    // Three fixture curves plus two pieces: the six-point curve does not remain beside them.
    // Curves 3 and 4 are read below, so a wrong count ends the test here.
    ASSERT_EQ(Curves()->GetCurveCount(), 5);
    EXPECT_EQ(Xs(3), (std::vector<double>{0, 100, 200}));
    EXPECT_EQ(Xs(4), (std::vector<double>{300, 400, 500}));
    EXPECT_EQ(Curve(3).GetDegree(), 1);
    EXPECT_EQ(Curve(4).GetDegree(), 1);
    EXPECT_EQ(editor->GetCurrentCurve(), -1);
}

// The same delete message depends on the element mode: it deletes the selected point in points
// mode, does nothing in spans mode and deletes the selected curve in curves mode. The first call
// goes straight to OnMessage to see its return value of 1; the later ones travel over the bus,
// which shows that the editor listens there.
TEST_F(CurvesOperations, TheBusAndTheDeleteKeyRunTheOperationsOfTheElementMode) {
    QorMessageManager& bus = global.GetBus();
    bridge->elementMode = CSel::kPoints;
    SelectElements(0, CSel::kPoints, {3});
    ExpectRecord([&] { EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_UI_DELETE_ELEMENT, 255, 0), 1); }, "Delete Points");
    EXPECT_EQ(Curve(0).GetControlPointCount(), 3);
    bridge->elementMode = CSel::kSpans;
    SelectElements(0, CSel::kSpans, {0});
    ExpectRecord([&] { bus.Send("Test", QOR_MESSAGE_UI_DELETE_ELEMENT, 255, 0); }, "");
    bridge->elementMode = CSel::kCurves;
    SelectCurve(2);
    ExpectRecord([&] { bus.Send("Test", QOR_MESSAGE_UI_DELETE_ELEMENT, 255, 0); }, "Delete Curves");
    EXPECT_EQ(Curves()->GetCurveCount(), 2);
    SelectCurve(0);
    ExpectRecord([&] { bus.Send("Test", QOR_MESSAGE_EDITCURVES_SET_CURVES_INC, 255, 0); }, "Degree Increased");
    ExpectRecord([&] { bus.Send("Test", QOR_MESSAGE_EDITCURVES_SET_CURVES_CLOSED, 255, 0); }, "Closed Knots");
    ExpectRecord([&] { bus.Send("Test", QOR_MESSAGE_EDITCURVES_SET_CURVES_REVERSE, 255, 0); }, "Reverse Curves");
}

// Covers attaching, which takes two steps: StartAttach posts a pick request, and the join happens
// when a click reaches ViewPickClick. PickAt plays that click at the points' own x and y and
// expects it to be taken, even where the attach is refused or the click hits nothing.
class CurvesAttach : public CurvesOperations {
protected:
    void PickAt(int x, int y) {
        QorViewEvent event;
        event.x = x;
        event.y = y;
        EXPECT_TRUE(editor->ViewPickClick(&view, event));
    }
    CurvesEditorView view;
};

// Curve 1 is picked at its first point (0, 200) and moves by (300, -200) to meet the selected end
// (300, 0). The meeting point is stored once, so 4 + 4 points give 7, from x 0 to 600 at y 0.
TEST_F(CurvesAttach, MoveModeJoinsAtTheSelectedEndAndKeepsTheSharedPointOnce) {
    bridge->elementMode = CSel::kPoints;
    SelectElements(0, CSel::kPoints, {3});
    editor->SetBridgeCurves(false);
    editor->StartAttach();
    const QorStructGlobal* state = global.GetEditingState();
    EXPECT_EQ(state->pickPending, 1);
    EXPECT_EQ(state->pickRequest, CQorEditEditorCurves::kAttachPick);
    EXPECT_EQ(state->pickPrompt.ToStdString(), "Pick front or end point of a curve you wish to attach");
    ExpectRecord([&] { PickAt(0, 200); }, "Attach Curves");
    ASSERT_EQ(Curves()->GetCurveCount(), 2);
    EXPECT_EQ(Xs(0), (std::vector<double>{0, 100, 200, 300, 400, 500, 600}));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Point(0, i).y, 0.0) << i;
}

// Bridging keeps both end points, so the joined curve has 8 points, and index 4 is curve 1's first
// point at its own y of 200.
TEST_F(CurvesAttach, BridgeModeLeavesTheOtherCurveInPlace) {
    bridge->elementMode = CSel::kPoints;
    SelectElements(0, CSel::kPoints, {3});
    ASSERT_TRUE(editor->GetBridgeCurves());
    editor->StartAttach();
    ExpectRecord([&] { PickAt(0, 200); }, "Attach Curves");
    EXPECT_EQ(Xs(0), (std::vector<double>{0, 100, 200, 300, 0, 100, 200, 300}));
    EXPECT_EQ(Point(0, 4).y, 200.0);
}

// The other curve goes in front, so that its picked last point comes right before the selected
// first point. Curve 1 fills indices 0 to 3 starting from (0, 200), and index 4 is the old start
// of curve 0 at y 0.
TEST_F(CurvesAttach, AtTheFrontWithTheOtherPickedAtItsLastPointTheCurveStartsAtItsFirst) {
    bridge->elementMode = CSel::kPoints;
    SelectElements(0, CSel::kPoints, {0});
    editor->StartAttach();
    ExpectRecord([&] { PickAt(300, 200); }, "Attach Curves");
    EXPECT_EQ(Point(0, 0).x, 0.0);
    EXPECT_EQ(Point(0, 0).y, 200.0);
    EXPECT_EQ(Curve(0).GetControlPointCount(), 8);
    EXPECT_EQ(Point(0, 4).y, 0.0);
}

// Refusals come at two moments. StartAttach turns down a wrong selection at once; the pick checks
// the selection again, because it may have changed since, and then checks the point that was hit.
TEST_F(CurvesAttach, EachRefusalSaysWhy) {
    // A negative x means the refusal is due from StartAttach, so no click follows. An empty text
    // means that the click is taken without any message.
    struct Case {
        const char* name;
        std::vector<int> selected;
        // Selected just before the pick, when different.
        std::vector<int> selectedAtPick;
        int x, y;
        std::string text;
    };
    const Case cases[] = {
        {"two points", {0, 3}, {}, -1, -1, "Only a single end point can be selected!"},
        {"a middle point", {1}, {}, -1, -1, "Single end point must be selected to attach curve"},
        {"the end lost before the pick", {3}, {2}, 0, 200, "Single end point must be selected on primary curve"},
        {"a middle point of the other", {3}, {3}, 100, 200, "Only end points can be selected!"},
        {"a pick on the curve itself", {3}, {3}, 0, 0, ""},
        {"a pick on nothing", {3}, {3}, 2000, 2000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge->elementMode = CSel::kPoints;
        SelectElements(0, CSel::kPoints, c.selected);
        listener->messages.clear();
        const int undos = Undos();
        editor->StartAttach();
        if (c.x >= 0) {
            if (c.selectedAtPick != c.selected)
                SelectElements(0, CSel::kPoints, c.selectedAtPick);
            PickAt(c.x, c.y);
        }
        EXPECT_EQ(StatusTexts(), c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text});
        EXPECT_EQ(Undos(), undos);
        EXPECT_EQ(Curves()->GetCurveCount(), 3);
        // Drops whatever request this row left, so the next one starts without a pending pick. The
        // curves need no reset, as no row may change them.
        global.GetEditingState()->pickPending = 0;
    }
}

// An empty curve has no end point to select, yet StartAttach lets it through without a message;
// the refusal comes with the click.
TEST_F(CurvesAttach, APrimaryWithoutPointsIsRefusedAtThePick) {
    Curves()->AddCurve(new QorCurve());
    SelectCurve(3);
    ASSERT_EQ(editor->GetCurrentCurve(), 3);
    editor->StartAttach();
    EXPECT_TRUE(StatusTexts().empty());
    const int undos = Undos();
    PickAt(0, 200);
    EXPECT_EQ(StatusTexts(), std::vector<std::string>{"Single end point must be selected on primary curve"});
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(Curves()->GetCurveCount(), 4);
}

} // namespace
