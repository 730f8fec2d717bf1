// Drags in the NURBS editor: the steps of each drag state on control points and patches, the
// pivot, the accumulated scale, the tools' steps from the press, the patches sampled again, one
// undo record per gesture, and a seeded run of clicks, rectangles and drags undone and redone.

#include "EditedMeshViews.h"
#include "NurbsEditorFixture.h"
#include "PolyEditorView.h"

#include "core/QorMessageIds.h"
#include "raster/tools/QorEditorTool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using namespace modelling_test;
namespace NSel = QorNurbsEditSelection;

// Runs whole drags on the fixture's sheet through a stand-alone view. In these tests one pixel of
// mouse travel moves a point by one world unit, so the expected coordinates can be read straight
// from the steps.
class NurbsDrag : public NurbsEditor {
protected:
    std::vector<QorVector> Positions() const {
        std::vector<QorVector> positions;
        for (const QorControlPoint& p : Surface()->GetControlPoints())
            positions.push_back(p.GetPosition());
        return positions;
    }
    // A press (without a pick), the steps (each dx, dy) and the release, in the drag state.
    void Drag(int32_t toolMode, int32_t dragState, const std::vector<std::array<int32_t, 2>>& steps) {
        view.dragState = dragState;
        // A failed ASSERT returns from this helper only, so the calling test goes on and its own
        // checks fail as well.
        ASSERT_TRUE(editor->BeginDrag(&view, toolMode));
        int32_t tx = 0;
        int32_t ty = 0;
        for (const auto& step : steps) {
            // The editor receives both the step and the total since the press. Steps {10, 0} and
            // {5, 0} arrive as dx 10 with total 10, then dx 5 with total 15.
            tx += step[0];
            ty += step[1];
            EXPECT_TRUE(editor->ViewMouseMove(&view, QorViewEvent{0, 0, tx, ty}, step[0], step[1], tx, ty));
        }
        EXPECT_FALSE(editor->ViewLButtonUp(&view, QorViewEvent{0, 0, tx, ty}));
    }
    // Compares the surface's samples with those of a clone sampled from scratch, so a patch that a
    // drag step failed to sample again shows up as stale. The comparison is exact: both sides must
    // run the same arithmetic on the same points.
    void ExpectFreshSamples() {
        std::unique_ptr<QorSurfaceNURBS> fresh(Surface()->Clone());
        for (int32_t i = 0; i < fresh->GetPatchCount(); ++i) {
            QorNURBSPatch* patch = fresh->GetPatch(i);
            patch->BuildKnots();
            // The density must be the one the editor samples with, or the sizes below differ
            // before any coordinate is compared.
            patch->Tessellate(4);
            const auto& expected = patch->GetSamplePoints();
            const auto& actual = Surface()->GetPatch(i)->GetSamplePoints();
            ASSERT_EQ(actual.size(), expected.size()) << i;
            for (size_t k = 0; k < expected.size(); ++k) {
                EXPECT_EQ(actual[k].x, expected[k].x) << i << " " << k;
                EXPECT_EQ(actual[k].y, expected[k].y) << i << " " << k;
                EXPECT_EQ(actual[k].z, expected[k].z) << i << " " << k;
            }
        }
    }

    PolyEditorView view;
};

TEST_F(NurbsDrag, ScaleStepsTurnPixelsIntoFactors) {
    // Growth is linear and shrinking is its reciprocal, with 0.003 per pixel: 100 gives 1 + 0.3 =
    // 1.3, and -400 gives 1 / (1 + 1.2) = 1 / 2.2.
    EXPECT_DOUBLE_EQ(CQorEditEditorNURBS::ScaleFactor(100), 1.3);
    EXPECT_DOUBLE_EQ(CQorEditEditorNURBS::ScaleFactor(-400), 1.0 / 2.2);
    EXPECT_DOUBLE_EQ(CQorEditEditorNURBS::ScaleFactor(0), 1.0);
    // The reciprocal would be 1 / 13, about 0.077, so the floor of 0.1 applies. It keeps a long
    // drag from collapsing the selection to a point.
    EXPECT_DOUBLE_EQ(CQorEditEditorNURBS::ScaleFactor(-4000), 0.1);
    EXPECT_DOUBLE_EQ(CQorEditEditorNURBS::ScaleFactor(-1000000), 0.1);
}

// Both patches hold the points 2, 7 and 12. A drag that walked the patches without remembering the
// points already moved would shift those three by 30 instead of 15.
TEST_F(NurbsDrag, AMoveCarriesEveryPointOfTheSelectedPatchesOnceInOneRecord) {
    SetModes(NSel::kPatches, NSel::kSet, 1);
    Preselect(NSel::kPatches, {0, 1});
    const std::vector<QorVector> before = Positions();
    const int undos = Undos();
    // Emptied here so that the status message found below can only come from this drag.
    listener->messages.clear();
    Drag(1, CQorEditEditorNURBS::kDragMove, {{10, 0}, {5, 0}});
    const std::vector<QorVector> after = Positions();
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_DOUBLE_EQ(after[i].x, before[i].x + 15.0) << i;
        EXPECT_DOUBLE_EQ(after[i].y, before[i].y) << i;
    }
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_NE(NewestUndo().find(" - Move"), std::string::npos) << NewestUndo();
    // The status shows the total since the press.
    bool status = false;
    // The steps are 10 and 5, so a first value of 15 can only be the running total, not the last
    // step.
    for (const auto& m : listener->messages)
        if (m.id == QOR_MESSAGE_STATUS_XYZ && m.values.size() == 4 && m.values[0] == 15.0)
            status = true;
    EXPECT_TRUE(status);
    ExpectFreshSamples();
    global.GetHistory().Undo();
    // The history changes the surface but not the open editor, so the refresh has to follow each
    // undo or redo.
    RefreshAfterHistory();
    EXPECT_EQ(Positions()[0].x, before[0].x);
}

TEST_F(NurbsDrag, OnlyThePatchesOfTheMovedPointsAreSampledAgain) {
    SetModes(NSel::kControlPoints, NSel::kSet, 1);
    struct Case {
        int32_t point;
        int64_t patches;
    };
    // Point 0 lies in patch 0 only, point 14 in patch 1 only, and point 7 in the shared column, so
    // it touches both patches.
    for (const Case c : {Case{0, 1}, Case{14, 1}, Case{7, 2}}) {
        Preselect(NSel::kControlPoints, {c.point});
        const int64_t before = editor->GetTessellationCount();
        Drag(1, CQorEditEditorNURBS::kDragMove, {{3, 0}, {0, -4}});
        // Each of the two steps samples each touched patch once and the release samples nothing: 2
        // for a point of one patch, 4 for point 7. The count is taken after Preselect, so its
        // refresh is not included.
        EXPECT_EQ(editor->GetTessellationCount() - before, 2 * c.patches) << c.point;
        ExpectFreshSamples();
        // The world copy's points moved with the surface.
        EXPECT_EQ(editor->GetWorldCopy()->GetControlPoint(c.point)->x, Surface()->GetControlPoint(c.point)->x);
    }
}

// The views keep a display mesh of the surface they draw (the edited surface in Local mode, the
// world copy in World mode): a drag step rewrites the patches of the moved points in place, no
// frame builds it again, and what it holds is what a fresh build makes.
TEST_F(NurbsDrag, AStepRewritesTheViewsMeshAsAFreshBuildWould) {
    // The drawing system must exist before the first draw and registers itself as the instance,
    // which the next line confirms.
    QorDrawingSystem system;
    ASSERT_EQ(QorDrawingSystem::GetInstance(), &system);
    struct Case {
        const char* name;
        int32_t coordinates;
        int32_t mode;
        std::set<int32_t> selected;
    };
    const Case cases[] = {
        {"a shared point, Local", 0, NSel::kControlPoints, {7}},
        {"a corner point, World", 1, NSel::kControlPoints, {0}},
        {"one patch, Local", 0, NSel::kPatches, {1}},
        {"both patches, World", 1, NSel::kPatches, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge->coordinateMode = c.coordinates;
        SetModes(c.mode, NSel::kSet, 1);
        Preselect(c.mode, c.selected);
        // Looked up anew for each case, after the modes are set. The editor gives out its world
        // copy as const, but drawing needs a mutable surface.
        QorSurfaceNURBS* drawn = c.coordinates == 1 ? const_cast<QorSurfaceNURBS*>(editor->GetWorldCopy()) : Surface();
        ASSERT_NE(drawn, nullptr);
        ASSERT_NE(DrawEditedSurface(system, drawn), nullptr);
        // Read after the first draw, which may build the mesh. From here on the count must stand
        // still, so every later draw has to reuse that mesh.
        const int64_t builds = system.GetMeshBuildCount();
        view.dragState = CQorEditEditorNURBS::kDragMove;
        ASSERT_TRUE(editor->BeginDrag(&view, 1));
        int32_t tx = 0;
        // The totals are 7, 4 and 16. The step back checks that the mesh also follows a reversed
        // drag.
        for (int32_t step : {7, -3, 12}) {
            tx += step;
            EXPECT_TRUE(editor->ViewMouseMove(&view, QorViewEvent{0, 0, tx, 0}, step, 0, tx, 0));
            // Checked before the draw: the step itself must not ask for a rebuild, only for the
            // moved patches to be rewritten.
            EXPECT_EQ(drawn->GetEditedDisplayChanges() & QorSurface::kEditedRebuild, 0);
            const QorGLEditedSurfaceMesh* mesh = DrawEditedSurface(system, drawn);
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(system.GetMeshBuildCount(), builds);
            ExpectAFreshBuild(*mesh, *drawn);
        }
        EXPECT_FALSE(editor->ViewLButtonUp(&view, QorViewEvent{0, 0, tx, 0}));
    }
}

TEST_F(NurbsDrag, TheScaleStepScalesAboutThePivotAndAccumulatesOnlyAlongAnAxis) {
    SetModes(NSel::kControlPoints, NSel::kSet, 3);
    Preselect(NSel::kControlPoints, {0, 10});
    QorStructGlobal& state = *QorStructGlobal::Global();
    // The pivot is the selection's centre (100, 0).
    EXPECT_EQ(state.transformCentre.x, 100.0);
    // Set to a known value, since the factor lives in the global state and an axis drag multiplies
    // into it.
    state.scaleFactor = 1.0;
    // A step of 100 pixels gives the factor 1.3. Points 0 and 10 lie 100 either side of the pivot
    // at x = 100, so they land 130 either side, at -30 and 230.
    Drag(3, CQorEditEditorNURBS::kDragScale, {{100, 0}});
    EXPECT_DOUBLE_EQ(Surface()->GetControlPoint(0)->x, 100.0 - 130.0);
    EXPECT_DOUBLE_EQ(Surface()->GetControlPoint(10)->x, 100.0 + 130.0);
    // Without an axis handle the points are scaled but the accumulated factor stays as it was.
    EXPECT_EQ(state.scaleFactor, 1.0);
    // Along the Y axis handle: y only, and the drag's total grows.
    Preselect(NSel::kControlPoints, {1, 11});
    view.axisHandle = true;
    state.SetAxisConstraint(1);
    // Dragging down shrinks: dy = 400 counts as -400 pixels, which gives 1 / 2.2.
    Drag(3, CQorEditEditorNURBS::kDragScale, {{0, 400}});
    EXPECT_DOUBLE_EQ(state.scaleFactor, 1.0 / 2.2);
    // Both selected points have y = 100, so the pivot does too and y stays put at any factor. The
    // x of 0 on the next line is what shows that the constraint holds, because a free scale about
    // x = 100 would have changed it.
    EXPECT_DOUBLE_EQ(Surface()->GetControlPoint(1)->y, 100.0);
    EXPECT_DOUBLE_EQ(Surface()->GetControlPoint(1)->x, 0.0);
}

TEST_F(NurbsDrag, ALockedPivotStillFollowsAMove) {
    SetModes(NSel::kControlPoints, NSel::kSet, 1);
    Preselect(NSel::kControlPoints, {6});
    QorStructGlobal& state = *QorStructGlobal::Global();
    state.pivotLock = 1;
    // A position away from the selection's centre, so that a pivot computed again from the points
    // cannot be mistaken for one that was carried along: 1 + 7 = 8.
    state.transformCentre = QorVector(1.0, 2.0, 3.0, 1.0);
    Drag(1, CQorEditEditorNURBS::kDragMove, {{7, 0}});
    EXPECT_DOUBLE_EQ(state.transformCentre.x, 8.0);
    EXPECT_DOUBLE_EQ(Surface()->GetControlPoint(6)->x, 107.0);
    // Move Normal too: the flat sheet's normal points down.
    SetModes(NSel::kControlPoints, NSel::kSet, 5);
    // Six pixels along a normal that points to negative z take the point from 0 to -6 and the
    // pivot from 3 to -3.
    Drag(5, CQorEditEditorNURBS::kDragMoveNormal, {{6, 0}});
    EXPECT_DOUBLE_EQ(Surface()->GetControlPoint(6)->z, -6.0);
    EXPECT_DOUBLE_EQ(state.transformCentre.z, -3.0);
    // The lock sits in the global state, so it is released before the test ends. The fatal checks
    // inside Drag return from Drag alone, so this line is still reached.
    state.pivotLock = 0;
}

TEST_F(NurbsDrag, MovingThePivotChangesNoPointAndKeepsNoRecord) {
    SetModes(NSel::kControlPoints, NSel::kSet, 4);
    Preselect(NSel::kControlPoints, {6});
    // The saved bytes cover the selection as well as the positions, so they also catch a drag that
    // touches only flags.
    const std::vector<uint8_t> before = Saved();
    const int undos = Undos();
    QorStructGlobal& state = *QorStructGlobal::Global();
    const double x = state.transformCentre.x;
    Drag(4, CQorEditEditorNURBS::kDragPivot, {{9, 0}});
    EXPECT_DOUBLE_EQ(state.transformCentre.x, x + 9.0);
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Undos(), undos);
}

TEST_F(NurbsDrag, ToolModesWithoutANURBSDragChangeNothing) {
    SetModes(NSel::kControlPoints, NSel::kSet, 1);
    Preselect(NSel::kControlPoints, {6});
    const std::vector<uint8_t> before = Saved();
    const int undos = Undos();
    // For these tools the editor still accepts the press and the steps, as Drag checks, but
    // neither the surface nor the history may change.
    for (int32_t mode = 6; mode <= 14; ++mode) {
        QorStructGlobal::Global()->SetTool(mode);
        editor->SelectEditorTool();
        Drag(mode, CQorEditEditorNURBS::kDragMove, {{10, 3}});
        // The second drag uses a state that depends on the tool, from 64 for mode 6 to 72 for mode
        // 14.
        Drag(mode, 63 + mode - 5, {{10, 3}});
        EXPECT_EQ(Saved(), before) << mode;
        EXPECT_EQ(Undos(), undos) << mode;
    }
    // Nothing selected with Add: the drag is taken and does nothing.
    SetModes(NSel::kControlPoints, NSel::kAdd, 1);
    Preselect(NSel::kControlPoints, {});
    Drag(1, CQorEditEditorNURBS::kDragMove, {{10, 3}});
    EXPECT_EQ(Undos(), undos);
    // No mode: the view drags itself.
    bridge->elementMode = NSel::kNone;
    // A false return hands the drag back to the view. This differs from the cases above, where the
    // editor takes the drag and ignores it.
    EXPECT_FALSE(editor->BeginDrag(&view, 1));
}

// A tool step is computed from the points as they were at the press and the total travel. If each
// step worked on the result of the one before, a skew of 20 followed by one of 35 would compound,
// and two steps would not end where a single one of 35 does.
TEST_F(NurbsDrag, AToolStepWorksFromThePressNotTheLastStep) {
    SetModes(NSel::kControlPoints, NSel::kSet, 16);
    // The first two rows of patch 0, with u 0 and 1 and v 0 to 2. The points with u = 2 or v above
    // 2 stay unselected and act as the control.
    Preselect(NSel::kControlPoints, {0, 1, 2, 5, 6, 7});
    const std::vector<uint8_t> start = Saved();
    const auto gesture = [&](const std::vector<std::array<int32_t, 2>>& steps) {
        // The press lands far outside the sheet, which ends at (200, 400), so it picks nothing and
        // leaves the selection to the tool. A false return means that the view goes on to start
        // the drag.
        ASSERT_FALSE(editor->ViewLButtonDown(&view, QorViewEvent{0, 0, 900, 900}));
        Drag(16, CQorEditEditorNURBS::kDragFirstTool + 1, steps);
    };
    const int undos = Undos();
    gesture({{20, 0}, {15, 0}});
    const std::vector<QorVector> twoSteps = Positions();
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_NE(NewestUndo().find(" - Skew Tool"), std::string::npos) << NewestUndo();
    global.GetHistory().Undo();
    RefreshAfterHistory();
    // The second gesture has to begin from exactly the same points, or the comparison of the two
    // results would mean nothing.
    EXPECT_EQ(Saved(), start);
    gesture({{35, 0}});
    const std::vector<QorVector> oneStep = Positions();
    for (size_t i = 0; i < oneStep.size(); ++i) {
        EXPECT_NEAR(oneStep[i].x, twoSteps[i].x, 1e-9) << i;
        EXPECT_NEAR(oneStep[i].y, twoSteps[i].y, 1e-9) << i;
        EXPECT_NEAR(oneStep[i].z, twoSteps[i].z, 1e-9) << i;
    }
    // The skew moved the selected points and left the others.
    bool moved = false;
    // The integer division i / 5 gives u, so 100 * (i / 5) is the x a point had before the skew.
    // One changed point is enough.
    for (int32_t i : {0, 1, 2, 5, 6, 7})
        moved = moved || oneStep[static_cast<size_t>(i)].x != 100.0 * (i / 5);
    EXPECT_TRUE(moved);
    EXPECT_EQ(oneStep[14].x, 200.0);
    ExpectFreshSamples();
}

TEST_F(NurbsDrag, SeededClicksRectanglesAndDragsUndoAndRedoToTheSavedBytes) {
    // The run makes at most 100 records, one per round, so a depth of 128 never drops the oldest
    // and every round can be undone.
    global.GetHistory().SetDepth(128);
    std::mt19937 random(94);
    // The range reaches beyond the sheet on every side, so some clicks and rectangles meet nothing
    // and exercise the rounds without a record.
    std::uniform_int_distribution<int32_t> coordinate(-50, 450);
    std::uniform_int_distribution<int32_t> pick(0, 3);
    std::uniform_int_distribution<int32_t> step(-20, 20);
    std::vector<std::vector<uint8_t>> before;
    std::vector<std::vector<uint8_t>> after;
    int dragRecords = 0;
    for (int i = 0; i < 100; ++i) {
        const int32_t mode = pick(random) % 2 == 0 ? NSel::kControlPoints : NSel::kPatches;
        const std::vector<uint8_t> saved = Saved();
        const int undos = Undos();
        switch (pick(random)) {
        case 0:
            SetModes(mode, pick(random), 0);
            editor->PickPoint(&view, coordinate(random), coordinate(random), true);
            break;
        case 1:
            SetModes(mode, pick(random), 0);
            editor->PickRect(&view, coordinate(random), coordinate(random), coordinate(random), coordinate(random));
            break;
        default: {
            // Each row holds a tool mode and the drag state that goes with it, passed to Drag in
            // that order.
            constexpr int32_t kTools[][2] = {{1, 50}, {2, 53}, {3, 57}, {5, 63}};
            const auto& tool = kTools[pick(random)];
            SetModes(mode, NSel::kSet, tool[0]);
            const int undosBefore = Undos();
            Drag(tool[0], tool[1], {{step(random), step(random)}, {step(random), step(random)}});
            dragRecords += Undos() - undosBefore;
            break;
        }
        }
        ASSERT_LE(Undos(), undos + 1) << i;
        // A round with a record keeps the bytes on both sides of it; one without must leave the
        // bytes untouched. Together these rules make after[k] equal before[k + 1], so the records
        // form an unbroken chain.
        if (Undos() == undos + 1) {
            before.push_back(saved);
            after.push_back(Saved());
        } else {
            ASSERT_EQ(Saved(), saved) << i;
        }
    }
    // These floors keep the run from passing with gestures that hit nothing. They are lower bounds
    // because the standard does not fix which numbers a distribution draws from a seed.
    ASSERT_GE(before.size(), 20u);
    EXPECT_GE(dragRecords, 5);
    // The test comes before the decrement, so the unsigned index visits size - 1 down to 0 without
    // wrapping round.
    for (size_t k = before.size(); k-- > 0;) {
        ASSERT_GT(global.GetHistory().GetUndoCount(), 0) << k;
        global.GetHistory().Undo();
        RefreshAfterHistory();
        ASSERT_EQ(Saved(), before[k]) << k;
    }
    // Nothing was edited since the undos, so the redo list is still whole and replays the records
    // in their first order.
    for (size_t k = 0; k < after.size(); ++k) {
        ASSERT_GT(global.GetHistory().GetRedoCount(), 0) << k;
        global.GetHistory().Redo();
        RefreshAfterHistory();
        ASSERT_EQ(Saved(), after[k]) << k;
    }
}

} // namespace

namespace {

using namespace modelling_test;
namespace NSel = QorNurbsEditSelection;

// The node moved away from the origin: both modes pick and drag where the views show the points.
TEST_F(NurbsEditor, AMovedNodeIsPickedAndDraggedWhereTheViewsShowIt) {
    QorWorldNode* node = Node();
    node->GetTransform().SetTranslate(1000.0, 0.0, 0.0, 0);
    node->UpdateTransform();
    // The editor's world copy was made for the old transform and has to be brought up to date
    // before the first pick.
    editor->UpdateWorkingCopies();
    PolyEditorView view;
    for (int32_t coordinateMode : {0, 1}) {
        SCOPED_TRACE(coordinateMode);
        bridge->coordinateMode = coordinateMode;
        SetModes(NSel::kControlPoints, NSel::kSet, 0);
        // Control points can be picked only while a patch that holds them is selected or otherwise
        // shown.
        NSel::ApplyToAll(*Surface(), NSel::kPatches, NSel::kSelectAll);
        editor->UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
        // Point 6 is drawn at 1000 + 100. In the second round it has already been dragged to 1105,
        // and the click at 1100 still reaches it from 5 pixels away.
        editor->PickPoint(&view, 1100, 100, true);
        EXPECT_EQ(Selected(NSel::kControlPoints), (std::set<int32_t>{6}));
        // The pivot is the world point of the selection.
        EXPECT_DOUBLE_EQ(QorStructGlobal::Global()->transformCentre.x, 1000.0 + Surface()->GetControlPoint(6)->x);
        SetModes(NSel::kControlPoints, NSel::kSet, 1);
        // Read in each round, because the first drag is not undone: x is 100 in Local mode and 105
        // in World mode.
        const double x = Surface()->GetControlPoint(6)->x;
        view.dragState = CQorEditEditorNURBS::kDragMove;
        ASSERT_TRUE(editor->BeginDrag(&view, 1));
        editor->ViewMouseMove(&view, QorViewEvent{0, 0, 5, 0}, 5, 0, 5, 0);
        editor->ViewLButtonUp(&view, QorViewEvent{0, 0, 5, 0});
        EXPECT_DOUBLE_EQ(Surface()->GetControlPoint(6)->x, x + 5.0);
        // The world copy holds the local x plus the node's 1000 plus the step of 5.
        EXPECT_DOUBLE_EQ(editor->GetWorldCopy()->GetControlPoint(6)->x, x + 1005.0);
        // The local origin is empty in the view: a rectangle there takes nothing.
        editor->PickRect(&view, -10, -10, 10, 10);
        EXPECT_EQ(Selected(NSel::kControlPoints), (std::set<int32_t>{}));
        // Point 0 is drawn at x = 1000, inside this rectangle. The one before cleared the
        // selection although the Move tool was active, which a click on empty space would not have
        // done.
        editor->PickRect(&view, 990, -10, 1010, 10);
        EXPECT_EQ(Selected(NSel::kControlPoints), (std::set<int32_t>{0}));
    }
}

} // namespace
