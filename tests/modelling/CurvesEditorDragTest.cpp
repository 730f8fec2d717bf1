// The curves editor's drags (one undo record per gesture) and the clicks that add and insert
// points and knots.

#include "CurvesEditorFixture.h"

#include "core/QorMessageIds.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorViewState.h"

#include <gtest/gtest.h>

namespace {

using namespace modelling_test;
namespace CSel = QorCurvesEditSelection;

constexpr int kDragMove = 50;
constexpr int kDragRotate = 53;
constexpr int kDragScale = 57;
constexpr int kDragMoveTangent = 64;
constexpr int kDragAddPoint = 71;

class CurvesDrag : public CurvesEditor {
protected:
    void ExpectPoint(int curve, int index, double x, double y, double z = 0.0) {
        const QorVector p = Point(curve, index);
        EXPECT_NEAR(p.x, x, 1e-6) << curve << " " << index;
        EXPECT_NEAR(p.y, y, 1e-6) << curve << " " << index;
        EXPECT_NEAR(p.z, z, 1e-6) << curve << " " << index;
    }
    void MoveNode(double x, double y, double z, double rotateZ = 0.0) {
        Node()->GetTransform().SetTranslate(x, y, z, 0.0);
        Node()->GetTransform().SetRotate(0.0, 0.0, rotateZ, 0.0);
        global.GetWorld()->GetRoot()->UpdateTransform();
        editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
    }
    const commands_test::Listener::Message* Last(int32_t id) const {
        const commands_test::Listener::Message* found = nullptr;
        for (const auto& m : listener->messages)
            if (m.id == id)
                found = &m;
        return found;
    }

    CurvesEditorView view;
};

TEST_F(CurvesDrag, AMoveDragTakesTheScreenDeltaInAFrontViewTurnedIntoTheNodeInWorldMode) {
    struct Case {
        const char* name;
        int32_t coordinateMode;
        double rotateZ;
        int32_t viewType;
        int32_t axis;
        QorVector expected;
    };
    const Case cases[] = {
        {"local, front view", 0, 0.0, QorViewState::kTypeFront, 3, {105, 3, 0, 1}},
        // World (5, 3) is local (3, -5) under a quarter turn.
        {"world, front view, turned node", 1, 90.0, QorViewState::kTypeFront, 3, {103, -5, 0, 1}},
        // A perspective view moves along the constrained axis by zoom × (dx − dy), in the node's axes.
        {"world, camera view, X", 1, 90.0, QorViewState::kTypeCamera, 0, {102, 0, 0, 1}},
        {"local, camera view, Y", 0, 0.0, QorViewState::kTypeCamera, 1, {100, 2, 0, 1}},
        {"camera view, XYZ", 0, 0.0, QorViewState::kTypeCamera, 3, {100, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Curve(0).GetControlPointPtr(1)->x = 100.0;
        Curve(0).GetControlPointPtr(1)->y = 0.0;
        MoveNode(0, 0, 0, c.rotateZ);
        bridge->coordinateMode = c.coordinateMode;
        global.GetEditingState()->SetAxisConstraint(c.axis);
        view.record.viewType = c.viewType;
        SelectElements(0, CSel::kPoints, {1});
        listener->messages.clear();
        const int undos = Undos();
        Drag(view, 1, kDragMove, 5, 3);
        ExpectPoint(0, 1, c.expected.x, c.expected.y);
        EXPECT_EQ(Undos(), undos + 1);
        EXPECT_EQ(NewestUndo(), "Curves - Crv - Move");
        ASSERT_NE(Last(QOR_MESSAGE_STATUS_XYZ), nullptr);
        EXPECT_EQ(Last(QOR_MESSAGE_STATUS_XYZ)->param, 1);
    }
}

TEST_F(CurvesDrag, AMoveCarriesThePivotUnlessItIsLockedAndUndoGivesTheCurvesBack) {
    SelectElements(0, CSel::kPoints, {1, 2});
    const std::vector<uint8_t> before = Saved();
    SetTool(1);
    Drag(view, 1, kDragMove, 10, 0, 3);
    ExpectPoint(0, 1, 130, 0);
    ExpectPoint(0, 2, 230, 0);
    EXPECT_NEAR(global.GetEditingState()->transformCentre.x, 180.0, 1e-9);
    global.GetHistory().Undo();
    EXPECT_EQ(Saved(), before);
    editor->UpdateAfterEdit(6);
    global.GetEditingState()->pivotLock = 1;
    global.GetEditingState()->transformCentre = QorVector(7, 7, 7, 1);
    Drag(view, 1, kDragMove, 10, 0);
    ExpectPoint(0, 1, 110, 0);
    EXPECT_NEAR(global.GetEditingState()->transformCentre.x, 7.0, 1e-9);
    global.GetEditingState()->pivotLock = 0;
}

TEST_F(CurvesDrag, APressThatSelectsAndItsDragAreOneRecord) {
    // The Move tool selects on the current curve.
    SetTool(1);
    SelectCurve(0);
    const int undos = Undos();
    EXPECT_FALSE(Press(view, 100, 0));
    Drag(view, 1, kDragMove, 4, 0);
    ExpectPoint(0, 1, 104, 0);
    EXPECT_EQ(Undos(), undos + 1);
    global.GetHistory().Undo();
    ExpectPoint(0, 1, 100, 0);
    EXPECT_EQ(Curve(0).GetControlPoint(1).flags & CSel::kSelected, 0u);
}

TEST_F(CurvesDrag, RotateTurnsAboutTheAxisOfTheViewAndDirection) {
    struct Case {
        const char* name;
        int32_t viewType;
        int dx, dy;
        // 0 X, 1 Y, 2 Z.
        int axis;
    };
    const Case cases[] = {
        {"front, horizontal", QorViewState::kTypeFront, 40, 0, 1}, {"front, vertical", QorViewState::kTypeFront, 0, -40, 0},
        {"top, horizontal", QorViewState::kTypeTop, 40, 0, 2},     {"top, vertical", QorViewState::kTypeTop, 0, -40, 0},
        {"side, horizontal", QorViewState::kTypeSide, 40, 0, 1},   {"side, vertical", QorViewState::kTypeSide, 0, -40, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.record.viewType = c.viewType;
        Curve(2).GetControlPointPtr(0)->x = 500.0;
        Curve(2).GetControlPointPtr(0)->y = 0.0;
        Curve(2).GetControlPointPtr(0)->z = 0.0;
        SelectElements(2, CSel::kPoints, {0});
        // The pivot stands apart from the point, so the turn moves it.
        global.GetEditingState()->pivotLock = 1;
        global.GetEditingState()->transformCentre = QorVector(400, 100, 0, 1);
        listener->messages.clear();
        Drag(view, 2, kDragRotate, c.dx, c.dy);
        global.GetEditingState()->pivotLock = 0;
        const QorVector p = Point(2, 0);
        const double moved[3] = {std::abs(p.x - 500.0), std::abs(p.y), std::abs(p.z)};
        EXPECT_NEAR(moved[c.axis], 0.0, 1e-9);
        EXPECT_GT(moved[0] + moved[1] + moved[2], 1.0);
        ASSERT_NE(Last(QOR_MESSAGE_STATUS_ANGLE), nullptr);
        EXPECT_NEAR(Last(QOR_MESSAGE_STATUS_ANGLE)->values[0], 20.0, 1e-9);
    }
    // A quarter turn in the top view about the pivot between two points.
    view.record.viewType = QorViewState::kTypeTop;
    SelectElements(0, CSel::kPoints, {1, 3});
    Drag(view, 2, kDragRotate, 180, 0);
    ExpectPoint(0, 1, 200, 100);
    ExpectPoint(0, 3, 200, -100);
}

TEST_F(CurvesDrag, ScaleByViewDirectionOrUniformlyWithADraggedNode) {
    SelectElements(0, CSel::kPoints, {1, 3});
    Drag(view, 3, kDragScale, 100, 0);
    ExpectPoint(0, 1, 70, 0);
    ExpectPoint(0, 3, 330, 0);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Scale");

    // Dragging the node: the axis constraint chooses, and the accumulated scale grows.
    SelectElements(2, CSel::kPoints, {0, 1, 2});
    const QorVector before[3] = {Point(2, 0), Point(2, 1), Point(2, 2)};
    global.GetEditingState()->SetAxisConstraint(3);
    global.GetEditingState()->scaleFactor = 1.0;
    view.draggedNode = Node()->GetId();
    listener->messages.clear();
    Drag(view, 3, kDragScale, 0, 100);
    view.draggedNode = -1;
    // n = -100: the factor is 1 / 1.3 on every axis about the centre (550, 100 / 3).
    const double f = 1.0 / 1.3;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(Point(2, i).x, 550.0 + (before[i].x - 550.0) * f, 1e-6);
        EXPECT_NEAR(Point(2, i).y, 100.0 / 3.0 + (before[i].y - 100.0 / 3.0) * f, 1e-6);
    }
    EXPECT_NEAR(global.GetEditingState()->scaleFactor, f, 1e-9);
    ASSERT_NE(Last(QOR_MESSAGE_STATUS_SCALE), nullptr);
    EXPECT_NEAR(Last(QOR_MESSAGE_STATUS_SCALE)->values[0], f, 1e-9);
}

TEST_F(CurvesDrag, AKnotDragRefitsTheControlPoints) {
    // A cubic of five points: its middle knot lies inside.
    Curve(0).SetDegree(3);
    QorControlPoint fifth;
    fifth.SetPosition(QorVector(400, 0, 0, 1));
    Curve(0).AddControlPoint(fifth);
    editor->UpdateAfterEdit(CQorEditEditorCurves::kPointsChanged);
    bridge->elementMode = CSel::kKnots;
    int inner = -1;
    for (int k = 0; k < Curve(0).GetKnotCount() && inner == -1; ++k)
        if (!Curve(0).IsEndKnot(k) && Curve(0).GetKnot(k).x > 1.0)
            inner = k;
    ASSERT_GE(inner, 0);
    SelectElements(0, CSel::kKnots, {inner});
    const QorControlPoint knot = Curve(0).GetKnot(inner);
    Drag(view, 1, kDragMove, 0, 10);
    // The curve passes through the moved knot: its record is put back on the refitted curve.
    const QorVector on = Curve(0).EvaluatePoint(knot.weight);
    EXPECT_NEAR(on.x, knot.x, 1e-6);
    EXPECT_NEAR(on.y, knot.y + 10.0, 1e-6);
    bool pointMoved = false;
    for (int i = 0; i < Curve(0).GetControlPointCount(); ++i)
        pointMoved |= std::abs(Point(0, i).y) > 1e-9;
    EXPECT_TRUE(pointMoved);
}

TEST_F(CurvesDrag, MoveTangentSlidesTheSingleSelectionAndCarriesALockedPivot) {
    SelectElements(0, CSel::kPoints, {1});
    global.GetEditingState()->pivotLock = 1;
    global.GetEditingState()->transformCentre = QorVector(0, 0, 0, 1);
    Drag(view, 6, kDragMoveTangent, 10, 0);
    // The slide runs from the next point to the previous: (-1, 0, 0) here.
    ExpectPoint(0, 1, 90, 0);
    EXPECT_NEAR(global.GetEditingState()->transformCentre.x, -10.0, 1e-9);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Move Tangent");
    global.GetEditingState()->pivotLock = 0;
    // Two points: no direction, nothing moves.
    SelectElements(0, CSel::kPoints, {1, 2});
    Drag(view, 6, kDragMoveTangent, 10, 0);
    ExpectPoint(0, 1, 90, 0);
    ExpectPoint(0, 2, 200, 0);
}

TEST_F(CurvesDrag, AddPointStartsACurveOrExtendsTheSelectedEnd) {
    SetTool(13);
    SelectCurve(-1);
    int undos = Undos();
    EXPECT_FALSE(Press(view, 50, 400));
    ASSERT_EQ(Curves()->GetCurveCount(), 4);
    EXPECT_EQ(Curve(3).GetDegree(), 1);
    EXPECT_EQ(Curve(3).GetKnotType(), QorCurve::kClampedKnots);
    EXPECT_EQ(editor->GetCurrentCurve(), 3);
    ExpectPoint(3, 0, 50, 400);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Add Point");
    // The drag that follows places the new point and records nothing more.
    Drag(view, 13, kDragAddPoint, 5, 5);
    ExpectPoint(3, 0, 55, 405);
    EXPECT_EQ(Undos(), undos + 1);
    // The second click appends after the selected last point.
    EXPECT_FALSE(Press(view, 150, 400));
    ASSERT_EQ(Curve(3).GetControlPointCount(), 2);
    ExpectPoint(3, 1, 150, 400);
    EXPECT_EQ(Selected(3, CSel::kPoints), std::vector<int>{1});

    // The first point selected: the new one goes before it and takes its hidden coordinate.
    Curve(0).GetControlPointPtr(0)->z = 7.0;
    SelectElements(0, CSel::kPoints, {0});
    Press(view, -100, 0);
    ASSERT_EQ(Curve(0).GetControlPointCount(), 5);
    ExpectPoint(0, 0, -100, 0, 7);
    EXPECT_EQ(Selected(0, CSel::kPoints), std::vector<int>{0});

    // Two points, or an inner one: the status text and nothing else.
    for (const std::vector<int>& selection : {std::vector<int>{0, 1}, std::vector<int>{2}}) {
        SelectElements(0, CSel::kPoints, selection);
        listener->messages.clear();
        undos = Undos();
        Press(view, 600, 600);
        EXPECT_EQ(Curve(0).GetControlPointCount(), 5);
        EXPECT_EQ(Undos(), undos);
        EXPECT_EQ(StatusTexts(), std::vector<std::string>{"Only a single end point can be selected!"});
        EXPECT_EQ(listener->messages.front().param, 1);
    }
}

TEST_F(CurvesDrag, AddAndInsertPointDragsMoveOnlyThePointTheirPressPlaced) {
    // Knots mode: the press places nothing, so the drag moves no selected knot without a record.
    for (int tool : {13, 14}) {
        SCOPED_TRACE(tool);
        SetTool(tool);
        bridge->elementMode = CSel::kSpans;
        SelectElements(0, CSel::kSpans, {1});
        const std::vector<uint8_t> before = Saved();
        const int undos = Undos();
        Press(view, 1000, 1000);
        Drag(view, tool, tool == 13 ? kDragAddPoint : kDragAddPoint + 1, 5, 5);
        EXPECT_EQ(Saved(), before);
        EXPECT_EQ(Undos(), undos);
    }
}

TEST_F(CurvesDrag, AddPointPutsTheNewPointUnderTheCursorOnAMovedNode) {
    MoveNode(5, 0, 0);
    SetTool(13);
    SelectCurve(-1);
    Press(view, 50, 400);
    ASSERT_EQ(Curves()->GetCurveCount(), 4);
    ExpectPoint(3, 0, 45, 400);
    const QorVector world = QorMatrix::Transform(Node()->GetWorldMatrix(), Point(3, 0));
    EXPECT_NEAR(world.x, 50.0, 1e-9);
    // A top view keeps y at 0 on a new curve.
    view.record.viewType = QorViewState::kTypeTop;
    SelectCurve(-1);
    Press(view, 50, 400);
    ExpectPoint(4, 0, 45, 0);
}

TEST_F(CurvesDrag, InsertPointSplitsTheClickedSpanAtTheClickedPlace) {
    SetTool(14);
    struct Case {
        int x;
        double expectedX;
    };
    // Midway inserts the midpoint; a quarter of the way the quarter point.
    for (const Case& c : {Case{150, 150.0}, Case{225, 225.0}}) {
        SelectCurve(-1);
        const int count = Curve(1).GetControlPointCount();
        Press(view, c.x, 200);
        EXPECT_EQ(editor->GetCurrentCurve(), 1);
        ASSERT_EQ(Curve(1).GetControlPointCount(), count + 1);
        const std::vector<int> selected = Selected(1, CSel::kPoints);
        ASSERT_EQ(selected.size(), 1u);
        ExpectPoint(1, selected[0], c.expectedX, 200);
        EXPECT_EQ(Point(1, selected[0] - 1).x < c.expectedX && c.expectedX < Point(1, selected[0] + 1).x, true);
        EXPECT_EQ(NewestUndo(), "Curves - Crv - Insert Point");
    }
    // No span under the click.
    listener->messages.clear();
    const int undos = Undos();
    Press(view, 1000, 1000);
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(StatusTexts(), std::vector<std::string>{"Please select a curve Span."});
}

TEST_F(CurvesDrag, InsertKnotTakesTheLastHitOverAllCurves) {
    SetTool(14);
    bridge->elementMode = CSel::kKnots;
    // Curve 1 lies on curve 0: both are hit, the later one wins.
    for (int i = 0; i < 4; ++i)
        Curve(1).GetControlPointPtr(i)->y = 0.0;
    editor->UpdateAfterEdit(CQorEditEditorCurves::kGeometryChanged);
    SelectCurve(-1);
    const int knots0 = Curve(0).GetKnotCount();
    const int knots1 = Curve(1).GetKnotCount();
    Press(view, 150, 0);
    EXPECT_EQ(editor->GetCurrentCurve(), 1);
    EXPECT_EQ(Curve(0).GetKnotCount(), knots0);
    EXPECT_EQ(Curve(1).GetKnotCount(), knots1 + 1);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Insert Knot");
    // Away from every curve: nothing.
    const int undos = Undos();
    Press(view, 1000, 1000);
    EXPECT_EQ(Undos(), undos);
}

} // namespace

namespace {

using namespace modelling_test;
namespace CSel = QorCurvesEditSelection;

// A drag step samples again only the curves it moved; the world copy follows them and takes the
// display words of the others.
TEST_F(CurvesDrag, ADragStepRefreshesOnlyTheMovedCurvesAndTheWorldCopyFollows) {
    Node()->GetTransform().SetTranslate(5.0, 0.0, 0.0, 0.0);
    global.GetWorld()->GetRoot()->UpdateTransform();
    editor->UpdateWorkingCopies();
    bridge->coordinateMode = 1;
    SelectElements(1, CSel::kPoints, {2});
    const int64_t tables = editor->GetTableBuildCount();
    Drag(view, 1, 50, 4, 0, 3);
    EXPECT_EQ(editor->GetTableBuildCount(), tables + 3);
    const QorCurves* copy = editor->GetWorkingCopy();
    ASSERT_NE(copy, nullptr);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < Curve(c).GetControlPointCount(); ++i) {
            const QorControlPoint& local = Curve(c).GetControlPoint(i);
            const QorControlPoint& world = copy->GetCurve(c)->ControlPointAt(i);
            EXPECT_NEAR(world.x, local.x + 5.0, 1e-9) << c << " " << i;
            EXPECT_NEAR(world.y, local.y, 1e-9);
            EXPECT_EQ(world.flags, local.flags) << c << " " << i;
        }
        EXPECT_EQ(copy->GetCurve(c)->GetFlags(), Curve(c).GetFlags());
    }
    ExpectPoint(1, 2, 212, 200);
    // The quality samples every curve again.
    bridge->state.displayQuality = 2;
    editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
    EXPECT_EQ(editor->GetTableBuildCount(), tables + 6);
}


// Curves mode moves whole curves: their tables move along instead of being sampled again, and the
// world copy of a turned node still matches.
TEST_F(CurvesDrag, AWholeCurveMoveCarriesItsTableAndTheWorldCopyAlong) {
    MoveNode(5, 0, 0, 90.0);
    bridge->coordinateMode = 1;
    bridge->elementMode = CSel::kCurves;
    SelectCurve(2);
    const int64_t tables = editor->GetTableBuildCount();
    Drag(view, 1, 50, 4, 2, 3);
    EXPECT_EQ(editor->GetTableBuildCount(), tables);
    std::unique_ptr<QorCurve> fresh(Curve(2).Clone());
    fresh->BuildLengthTable(bridge->state.displayQuality);
    ASSERT_EQ(fresh->GetLengthTableSize(), Curve(2).GetLengthTableSize());
    for (int i = 0; i < fresh->GetLengthTableSize(); ++i) {
        EXPECT_NEAR(fresh->GetLengthTablePoints()[static_cast<size_t>(i)].x,
                    Curve(2).GetLengthTablePoints()[static_cast<size_t>(i)].x, 1e-6);
        EXPECT_NEAR(fresh->GetLengthTablePoints()[static_cast<size_t>(i)].y,
                    Curve(2).GetLengthTablePoints()[static_cast<size_t>(i)].y, 1e-6);
    }
    const QorMatrix world = Node()->GetWorldMatrix();
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < Curve(c).GetControlPointCount(); ++i) {
            const QorVector expected = QorMatrix::Transform(world, Point(c, i));
            const QorControlPoint& got = editor->GetWorkingCopy()->GetCurve(c)->ControlPointAt(i);
            EXPECT_NEAR(got.x, expected.x, 1e-6) << c << " " << i;
            EXPECT_NEAR(got.y, expected.y, 1e-6) << c << " " << i;
        }
    // The world move of (12, 6) is (6, -12) in the turned node.
    EXPECT_NEAR(Point(2, 0).x, 506.0, 1e-6);
    EXPECT_NEAR(Point(2, 0).y, -12.0, 1e-6);
}

// A whole-curve drag carries its table along instead of sampling it, and the refresh after a redo
// samples it again, which also puts the knots on the curve: the gesture's knots must be there by its
// release, or the redo saves other bytes than the drag.
class WholeCurveDragKnotsAfterRedo : public CurvesDrag {
protected:
    void Refresh() { editor->UpdateAfterEdit(QorEditorHistory::GetRefreshFlags(QorEditorHistory::kCurves)); }
    void Release() { editor->ViewLButtonUp(&view, QorViewEvent{}); }
};

TEST_F(WholeCurveDragKnotsAfterRedo, UndoAndRedoGiveTheDragsBytes) {
    struct Case {
        const char* name;
        int tool;
        int dragState;
    };
    const Case cases[] = {{"move", 1, kDragMove}, {"rotate", 2, kDragRotate}, {"scale", 3, kDragScale}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCurves();
        global.GetHistory().Clear();
        bridge->elementMode = CSel::kCurves;
        CSel::SetCurveSelected(Curve(0), true);
        CSel::SetCurveSelected(Curve(2), true);
        SelectCurve(0);
        const std::vector<uint8_t> before = Saved();
        Drag(view, c.tool, c.dragState, 4, 0, 3);
        Release();
        const std::vector<uint8_t> done = Saved();
        ASSERT_NE(done, before);
        ASSERT_EQ(Undos(), 1);
        global.GetHistory().Undo();
        Refresh();
        EXPECT_EQ(Saved(), before);
        global.GetHistory().Redo();
        Refresh();
        EXPECT_EQ(Saved(), done);
    }
}

} // namespace
