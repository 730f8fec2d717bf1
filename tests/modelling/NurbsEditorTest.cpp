// The NURBS editor window: what it opens with and keeps for the next opening, the display words
// it computes from the switches, the pivot and normal of the selection, the whole-kind selection
// commands with their undo records, and its bus table.

#include "NurbsEditorFixture.h"

#include "core/QorMessageIds.h"
#include "scene/QorEditorDisplayBits.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using namespace modelling_test;
namespace NSel = QorNurbsEditSelection;
namespace D = QorEditorDisplay;

// The bridge holds the modes, switches and page states, and the editor registers itself there on
// opening, so these checks read the defaults through the bridge and not through the window. The
// later tests start from these values: a change to a default shows up here first.
TEST_F(NurbsEditor, OpensWithTheDefaultModesPagesAndSwitches) {
    EXPECT_EQ(bridge->editor, editor.get());
    EXPECT_EQ(bridge->coordinateMode, 0);
    EXPECT_EQ(bridge->elementMode, NSel::kControlPoints);
    EXPECT_EQ(bridge->selectionOperation, NSel::kSet);
    const QorEditorStateNURBS& state = bridge->state;
    // In each two-element switch, index 0 is for selected patches and index 1 for unselected ones.
    // With {1, 0}, the control points and the net are shown just for a selected patch, while {1,
    // 1} shows patches and isoparms for both.
    EXPECT_EQ(state.showControlPoints, (std::array<uint8_t, 2>{1, 0}));
    EXPECT_EQ(state.showPatches, (std::array<uint8_t, 2>{1, 1}));
    EXPECT_EQ(state.showControlNet, (std::array<uint8_t, 2>{1, 0}));
    EXPECT_EQ(state.showIsoparms, (std::array<uint8_t, 2>{1, 1}));
    EXPECT_EQ(state.showWireframe, (std::array<uint8_t, 2>{0, 0}));
    EXPECT_EQ(state.transparent + state.doubleSided, 0);
    EXPECT_EQ(state.displayQuality, 1);
    // The quality setting is an index and the level it maps to is the number of samples taken, so
    // 0, 1 and 2 become 1, 4 and 8. The default index 1 therefore gives the level 4 that the next
    // test finds on each patch.
    EXPECT_EQ(CQorEditEditorNURBS::QualityLevel(0), 1);
    EXPECT_EQ(CQorEditEditorNURBS::QualityLevel(1), 4);
    EXPECT_EQ(CQorEditEditorNURBS::QualityLevel(2), 8);

    const std::vector<std::string> titles = {"Selection Parameters", "Control Points Parameters", "Patches Parameters",
                                             "Tools Settings", "Display Options"};
    CQorRollupControl* rollup = editor->GetRollup();
    ASSERT_EQ(rollup->GetPageCount(), 5);
    // The order is that of the titles: Select, Control Points, Patches, Tools and Display. Only
    // the Patches and Tools pages start open.
    const bool expanded[] = {false, false, true, true, false};
    for (int i = 0; i < 5; ++i) {
        // Calling rfind with position 0 tests a prefix, not the whole title, because the Tools
        // page may append the name of the current tool to its own title.
        EXPECT_EQ(rollup->GetPage(i)->title.toStdString().rfind(titles[static_cast<size_t>(i)], 0), 0u) << i;
        EXPECT_EQ(rollup->IsPageExpanded(i), expanded[i]) << i;
    }
    // The Select tool's tool is current from the start.
    EXPECT_NE(editor->GetCurrentTool(), nullptr);
}

// Opening has two side effects on the surface: it selects patch 0 when no patch is selected, and
// it tessellates each patch at the current quality. Neither may leave an undo record, since the
// user has not edited anything yet.
TEST_F(NurbsEditor, OpeningSelectsPatchZeroWithoutARecordAndBuildsTheSamples) {
    EXPECT_EQ(Selected(NSel::kPatches), (std::set<int32_t>{0}));
    EXPECT_EQ(Undos(), 0);
    for (int32_t i = 0; i < Surface()->GetPatchCount(); ++i) {
        const QorNURBSPatch& patch = *Surface()->GetPatch(i);
        EXPECT_EQ(patch.GetKnotCountU(), 6) << i;
        EXPECT_EQ(patch.GetLevel(), 4) << i;
        // Three control points in a direction leave two intervals. At level 4 this gives 2 × 4 + 1
        // = 9 samples, the extra one closing the far edge.
        EXPECT_EQ(patch.GetRows(), 9) << i;
        EXPECT_EQ(patch.GetColumns(), 9) << i;
    }
    ASSERT_NE(editor->GetWorldCopy(), nullptr);
    // Two grids of 3 × 3 share a column of three points: 9 + 9 - 3 = 15.
    EXPECT_EQ(editor->GetWorldCopy()->GetControlPointCount(), 15);

    // A selected patch stays the only one; a surface without patches gets none.
    Close();
    // The selection is changed while the window is closed, directly on the surface, so that the
    // next opening meets patch 1 already selected and has no reason to fall back to patch 0.
    NSel::ApplyToAll(*Surface(), NSel::kPatches, NSel::kUnselectAll);
    NSel::ApplyToElement(*Surface(), NSel::kPatches, 1, NSel::kAdd);
    Open();
    EXPECT_EQ(Selected(NSel::kPatches), (std::set<int32_t>{1}));
    Close();
    Surface()->ClearPatches();
    Open();
    EXPECT_EQ(Selected(NSel::kPatches), (std::set<int32_t>{}));
    // With no patches, the single selected patch is reported as -1, so a caller must test the
    // result before using it as an index.
    EXPECT_EQ(editor->GetSingleSelectedPatch(), -1);
    EXPECT_EQ(Undos(), 0);
}

// The bridge outlives the window. Each setting is changed by a message or by writing the state,
// the window is closed, and the new window must take over what the bridge kept.
TEST_F(NurbsEditor, ReopeningKeepsTheModesSwitchesAndOpenPages) {
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_WORLD, 0, 0);
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_PATCHES, 0, 0);
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_TOGGLE, 0, 0);
    bridge->state.showWireframe[1] = 1;
    // Writing the quality straight into the state does not tessellate anything here. The new level
    // takes effect on the next opening, where index 2 becomes level 8.
    bridge->state.displayQuality = 2;
    editor->GetRollup()->ExpandPage(CQorEditEditorNURBS::kPageSelect, true);
    editor->GetRollup()->ExpandPage(CQorEditEditorNURBS::kPageTools, false);
    Close();
    // The expected array mixes changed and untouched pages: Select was opened and Tools closed by
    // this test, while Patches is still open and the other two still closed by default.
    EXPECT_EQ(bridge->state.pageExpanded, (std::array<uint8_t, 5>{1, 0, 1, 0, 0}));
    Open();
    EXPECT_EQ(bridge->coordinateMode, 1);
    EXPECT_EQ(bridge->elementMode, NSel::kPatches);
    EXPECT_EQ(bridge->selectionOperation, NSel::kToggle);
    EXPECT_EQ(bridge->state.showWireframe[1], 1);
    EXPECT_TRUE(editor->GetRollup()->IsPageExpanded(CQorEditEditorNURBS::kPageSelect));
    EXPECT_FALSE(editor->GetRollup()->IsPageExpanded(CQorEditEditorNURBS::kPageTools));
    // High quality samples every span eight times.
    EXPECT_EQ(Surface()->GetPatch(0)->GetLevel(), 8);
}

// Each case sets the switches and the patch selection, calls RebuildDisplay and compares three
// results: which points are drawn, the word of each patch and the bits of the surface. Points 0
// and 3 are selected throughout, one belonging to patch 0 alone and the other to patch 1 alone.
TEST_F(NurbsEditor, RebuildDisplaySetsTheWordsFromSelectionAndSwitches) {
    // Point indices run as 5 × u + v, with u from 0 to 2 and v from 0 to 4. Patch 0 covers v = 0
    // to 2 and patch 1 covers v = 2 to 4, so points 2, 7 and 12 belong to both.
    const std::set<int32_t> patch0 = {0, 1, 2, 5, 6, 7, 10, 11, 12};
    const std::set<int32_t> patch1 = {2, 3, 4, 7, 8, 9, 12, 13, 14};
    std::set<int32_t> all;
    for (int32_t i = 0; i < 15; ++i)
        all.insert(i);
    struct Case {
        const char* name;
        std::function<void(QorEditorStateNURBS&)> switches;
        std::set<int32_t> patches;
        std::set<int32_t> drawn;
        std::set<int32_t> drawnSelected;
        std::array<int32_t, 2> patchWords;
        uint32_t surfaceBits;
    };
    const auto none = [](QorEditorStateNURBS&) {};
    // In a patch word, 1 stands for a drawn patch and 2 is added when it is also selected, so a
    // drawn selected patch has 3 and a hidden one 0 even if selected. The surface bits do not
    // depend on the point and patch switches or on the selection: the first five cases vary these
    // and keep the same value.
    const Case cases[] = {
        {"defaults, patch 0 selected", none, {0}, patch0, {0}, {3, 1}, 4 | 8 | 64},
        {"points of unselected patches shown",
         [](QorEditorStateNURBS& s) {
             s.showControlPoints = {1, 1};
         },
         {0},
         all,
         {0, 3},
         {3, 1},
         4 | 8 | 64},
        {"selected patches hidden",
         [](QorEditorStateNURBS& s) {
             s.showControlPoints = {1, 1};
             // Hiding patch 0 also hides the points that belong to it alone, although the point
             // switches are both on. Points 2, 7 and 12 stay because patch 1 draws them. Point 0
             // is selected but not drawn, which leaves just 3 in the drawn selection.
             s.showPatches = {0, 1};
         },
         {0},
         patch1,
         {3},
         {0, 1},
         4 | 8 | 64},
        {"no patch selected", none, {}, {}, {}, {1, 1}, 4 | 8 | 64},
        {"both selected", none, {0, 1}, all, {0, 3}, {3, 3}, 4 | 8 | 64},
        {"every switch on",
         [](QorEditorStateNURBS& s) {
             // The point switches keep their default {1, 0} in this case. With patch 1 selected,
             // its nine points are therefore the only ones drawn, and selected point 0 is absent
             // from the result.
             s.showControlNet = {1, 1};
             s.showIsoparms = {1, 1};
             s.showWireframe = {1, 1};
             s.transparent = 1;
             s.doubleSided = 1;
         },
         {1},
         patch1,
         {3},
         {1, 3},
         4 | 8 | 16 | 32 | 64 | 128 | 256 | 512},
        {"every switch off",
         [](QorEditorStateNURBS& s) {
             s.showControlPoints = {0, 0};
             s.showPatches = {0, 0};
             s.showControlNet = {0, 0};
             s.showIsoparms = {0, 0};
         },
         {0},
         {},
         {},
         {0, 0},
         0},
    };
    for (const Case& c : cases) {
        // Starting each case from a default state keeps the switches of one case from leaking into
        // the next, so a case needs to list only what differs from the defaults.
        bridge->state = QorEditorStateNURBS();
        c.switches(bridge->state);
        NSel::ApplyToAll(*Surface(), NSel::kPatches, NSel::kUnselectAll);
        NSel::ApplyToAll(*Surface(), NSel::kControlPoints, NSel::kUnselectAll);
        for (int32_t p : c.patches)
            NSel::ApplyToElement(*Surface(), NSel::kPatches, p, NSel::kAdd);
        for (int32_t p : {0, 3})
            NSel::ApplyToElement(*Surface(), NSel::kControlPoints, p, NSel::kAdd);
        // The selection above was applied directly to the surface, without the editor's commands,
        // so the display words are stale until this call.
        editor->RebuildDisplay();
        std::set<int32_t> drawn;
        std::set<int32_t> drawnSelected;
        for (int32_t i = 0; i < 15; ++i) {
            const QorControlPoint& point = *Surface()->GetControlPoint(i);
            if (D::IsDrawn(point))
                drawn.insert(i);
            if (D::IsDrawnSelected(point))
                drawnSelected.insert(i);
            // The editor's own answer must agree with the drawn bit for every point, not just for
            // the selected ones, or the two would disagree about which points are visible.
            EXPECT_EQ(editor->IsControlPointShown(i), D::IsDrawn(point)) << c.name << " " << i;
        }
        EXPECT_EQ(drawn, c.drawn) << c.name;
        EXPECT_EQ(drawnSelected, c.drawnSelected) << c.name;
        EXPECT_EQ(Surface()->GetPatch(0)->GetDisplayFlags(), c.patchWords[0]) << c.name;
        EXPECT_EQ(Surface()->GetPatch(1)->GetDisplayFlags(), c.patchWords[1]) << c.name;
        EXPECT_EQ(D::GetSurfaceBits(*Surface()), c.surfaceBits) << c.name;
        // The world copy carries the same words.
        ASSERT_NE(editor->GetWorldCopy(), nullptr);
        EXPECT_EQ(D::GetSurfaceBits(*editor->GetWorldCopy()), c.surfaceBits) << c.name;
    }
}

// In points mode the pivot is the mean of the selected points. In patches mode it is the mean over
// the grid entries of the selected patches, so a point on a shared column weighs twice when both
// patches are selected.
TEST_F(NurbsEditor, ThePivotAndNormalFollowTheSelection) {
    // The shared column rises: patches mode counts its points once per patch.
    BuildTwoPatches(*Surface(), [](int, int v) { return v == 2 ? 90.0 : 0.0; });
    // The surface was rebuilt without the editor's knowledge, so the editor must be told that the
    // structure changed before its pivot can be trusted to follow the new points.
    editor->UpdateAfterEdit(CQorEditEditorNURBS::kStructureChanged);
    QorStructGlobal& state = *QorStructGlobal::Global();
    struct Case {
        const char* name;
        int32_t mode;
        std::set<int32_t> selected;
        QorVector centre;
    };
    // For both patches, 6 of the 18 grid entries are at height 90, so z is 540 / 18 = 30. Counting
    // each shared point once would give 270 / 15 = 18. For points 0 and 6, the mean of (0, 0) and
    // (100, 100) is (50, 50).
    const Case cases[] = {
        {"two points", NSel::kControlPoints, {0, 6}, QorVector(50.0, 50.0, 0.0, 1.0)},
        {"patch 1", NSel::kPatches, {1}, QorVector(100.0, 300.0, 30.0, 1.0)},
        {"both patches, repeats counted", NSel::kPatches, {0, 1}, QorVector(100.0, 200.0, 30.0, 1.0)},
        {"nothing", NSel::kControlPoints, {}, QorVector(0.0, 0.0, 0.0, 1.0)},
        {"no mode", NSel::kNone, {0}, QorVector(0.0, 0.0, 0.0, 1.0)},
    };
    for (const Case& c : cases) {
        bridge->elementMode = c.mode;
        // Preselect needs a kind of element to select, and kNone has none, so the last case
        // selects a control point while the mode stays kNone. The pivot must then ignore that
        // selection.
        Preselect(c.mode == NSel::kNone ? NSel::kControlPoints : c.mode, c.selected);
        EXPECT_NEAR(state.transformCentre.x, c.centre.x, 1e-9) << c.name;
        EXPECT_NEAR(state.transformCentre.y, c.centre.y, 1e-9) << c.name;
        EXPECT_NEAR(state.transformCentre.z, c.centre.z, 1e-9) << c.name;
        EXPECT_EQ(state.transformCentre.w, 1.0) << c.name;
    }
    // Nothing selected: straight up.
    EXPECT_EQ(bridge->elementNormal.z, 1.0);
    // The normal is a direction, so its w is 0, while the pivot is a position and has w = 1.
    EXPECT_EQ(bridge->elementNormal.w, 0.0);

    // A locked pivot stays where it is.
    bridge->elementMode = NSel::kControlPoints;
    state.transformCentre = QorVector(7.0, 8.0, 9.0, 1.0);
    state.pivotLock = 1;
    // Without the lock, selecting point 14 alone would move the pivot to that point. The unchanged
    // x of 7 shows that the update left it alone.
    Preselect(NSel::kControlPoints, {14});
    EXPECT_EQ(state.transformCentre.x, 7.0);
    state.pivotLock = 0;
}

// The points cover a corner, an inner point, a point shared by both patches and the opposite
// corner, because edge and shared points have different neighbours to take their directions from.
TEST_F(NurbsEditor, ControlPointNormalsFollowTheGridDirections) {
    // On the flat sheet U runs along x and V along y: dV × dU points down.
    for (int32_t point : {0, 6, 7, 14}) {
        const QorVector n = editor->ControlPointNormal(point);
        EXPECT_NEAR(n.x, 0.0, 1e-12) << point;
        EXPECT_NEAR(n.y, 0.0, 1e-12) << point;
        EXPECT_NEAR(n.z, -1.0, 1e-12) << point;
    }
    // A point in no patch has none, and so does a grid folded flat onto itself.
    QorControlPoint loose;
    loose.SetPosition(QorVector(1.0, 2.0, 3.0, 1.0));
    // The new point gets index 15 without entering any patch grid, so no neighbours give it a
    // direction. It is removed again afterwards to restore the 15 points.
    Surface()->GetControlPoints().push_back(loose);
    const QorVector none = editor->ControlPointNormal(15);
    EXPECT_EQ(none.x * none.x + none.y * none.y + none.z * none.z, 0.0);
    Surface()->GetControlPoints().pop_back();
    BuildTwoPatches(*Surface());
    // Setting every y to 0 collapses the V direction to zero length. The cross product with U is
    // then zero, and the result must stay a zero vector and not become NaN through normalisation.
    for (QorControlPoint& p : Surface()->GetControlPoints())
        p.y = 0.0;
    const QorVector folded = NSel::ControlPointNormal(*Surface(), 6);
    EXPECT_EQ(folded.Length(), 0.0);
    // Selected points whose normals cancel give no turn, never a division by zero.
    const QorVector sum = NSel::SelectionNormal(*Surface(), *Surface(), NSel::kControlPoints);
    EXPECT_TRUE(std::isfinite(sum.x) && std::isfinite(sum.y) && std::isfinite(sum.z));
}

// The selection's normal is the unit sum of its points' normals (patches: once per grid entry),
// exactly as ControlPointNormal gives each, though it walks the grids once for all of them.
TEST_F(NurbsEditor, TheSelectionNormalSumsThePointNormals) {
    // The uneven height gives the points differing normals. On a flat sheet they would all be
    // equal, and a point left out or counted twice would not change the unit result.
    BuildTwoPatches(*Surface(), [](int u, int v) { return 40.0 * std::sin(u + 0.7 * v) + 5.0 * u * v; });
    struct Case {
        const char* name;
        int32_t mode;
        std::set<int32_t> selected;
    };
    const Case cases[] = {
        {"one point", NSel::kControlPoints, {4}},
        {"a shared point and others", NSel::kControlPoints, {0, 7, 9, 13}},
        {"every point", NSel::kControlPoints, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"patch 1", NSel::kPatches, {1}},
        {"both patches", NSel::kPatches, {0, 1}},
    };
    for (const Case& c : cases) {
        Preselect(c.mode, c.selected);
        QorVector sum(0.0, 0.0, 0.0, 0.0);
        if (c.mode == NSel::kControlPoints) {
            for (int32_t point : c.selected)
                sum.AddTo(NSel::ControlPointNormal(*Surface(), point));
        } else {
            // The patch sum visits grid entries, not distinct points, so with both patches
            // selected the normals of points 2, 7 and 12 are added twice.
            for (int32_t patch : c.selected)
                for (int32_t u = 0; u < 3; ++u)
                    for (int32_t v = 0; v < 3; ++v)
                        sum.AddTo(
                            NSel::ControlPointNormal(*Surface(), Surface()->GetPatch(patch)->GetControlIndex(u, v)));
        }
        const QorVector expected = sum.Normalized();
        const QorVector normal = NSel::SelectionNormal(*Surface(), *Surface(), c.mode);
        // The comparison is exact, and floating-point addition depends on order. Both sums must
        // therefore add up to the same rounded value: a change to the order in which
        // SelectionNormal adds its terms can fail here without being wrong by more than rounding.
        EXPECT_EQ(normal.x, expected.x) << c.name;
        EXPECT_EQ(normal.y, expected.y) << c.name;
        EXPECT_EQ(normal.z, expected.z) << c.name;
        EXPECT_EQ(normal.w, 0.0) << c.name;
        // A result tilted away from the z axis rules out the straight-up normal used for an empty
        // selection, which would otherwise hide a sum that was not taken.
        EXPECT_GT(std::abs(normal.x) + std::abs(normal.y), 0.01) << c.name;
    }
}

TEST_F(NurbsEditor, SelectionCommandsRecordTheirTexts) {
    struct Case {
        int32_t mode;
        int32_t message;
        const char* text;
        std::set<int32_t> after;
    };
    // The cases run in order and each starts from the selection that the one before it left.
    // Toggling the points selects all 15 because the previous case cleared them, and the two patch
    // toggles turn {0, 1} into nothing and back again.
    const Case cases[] = {
        {NSel::kControlPoints,
         QOR_MESSAGE_EDITNURBS_SET_SELECT_ALL,
         "Select All Control Points",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {NSel::kControlPoints, QOR_MESSAGE_EDITNURBS_SET_SELECT_NONE, "Unselect All Control Points", {}},
        {NSel::kControlPoints,
         QOR_MESSAGE_EDITNURBS_SET_SELECT_TOGGLE,
         "Toggle All Control Points",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {NSel::kPatches, QOR_MESSAGE_EDITNURBS_SET_SELECT_ALL, "Select All Patches", {0, 1}},
        {NSel::kPatches, QOR_MESSAGE_EDITNURBS_SET_SELECT_TOGGLE, "Toggle All Patches", {}},
        {NSel::kPatches, QOR_MESSAGE_EDITNURBS_SET_SELECT_TOGGLE, "Toggle All Patches", {0, 1}},
        {NSel::kPatches, QOR_MESSAGE_EDITNURBS_SET_SELECT_NONE, "Unselect All Patches", {}},
    };
    int undos = Undos();
    for (const Case& c : cases) {
        // The mode is written directly because the mode messages toggle: sending the message for
        // the current mode would switch it off.
        bridge->elementMode = c.mode;
        listener->messages.clear();
        EXPECT_EQ(editor->OnMessage(c.message, 0, 0), 1);
        EXPECT_EQ(Selected(c.mode), c.after) << c.text;
        // Each command must leave exactly one record, so the expected count rises by one per case.
        // A command that left two records would need two undo steps.
        ASSERT_EQ(Undos(), ++undos) << c.text;
        EXPECT_TRUE(EndsWith(NewestUndo(), std::string(" - ") + c.text)) << NewestUndo();
        EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 1) << c.text;
    }
    // None again changes nothing and keeps no record; with no mode All does nothing.
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_SELECT_NONE, 0, 0);
    EXPECT_EQ(Undos(), undos);
    bridge->elementMode = NSel::kNone;
    // Comparing the saved bytes covers the whole saved surface, so a change outside the selection
    // would also be noticed.
    const std::vector<uint8_t> before = Saved();
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_SELECT_ALL, 0, 0);
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(Saved(), before);
}

// OnMessage returns 1 for a message the editor takes and 0 for one it leaves to others. Tool
// messages set the global tool and ask the views to update, while the editor picks up its tool
// only on the mode change message.
TEST_F(NurbsEditor, TheBusChoosesModesAndToolsAndTakesItsMessages) {
    struct ToolCase {
        int32_t message;
        int32_t tool;
    };
    const ToolCase tools[] = {
        {QOR_MESSAGE_EDITNURBS_SET_MOVE_NORMAL, 5}, {QOR_MESSAGE_EDITNURBS_SET_BEND, 15},
        {QOR_MESSAGE_EDITNURBS_SET_SKEW, 16},       {QOR_MESSAGE_EDITNURBS_SET_SQUEEZE, 17},
        {QOR_MESSAGE_EDITNURBS_SET_STRETCH, 18},    {QOR_MESSAGE_EDITNURBS_SET_TAPER, 19},
        {QOR_MESSAGE_EDITNURBS_SET_TWIST, 20},      {QOR_MESSAGE_EDITNURBS_SET_NOISE, 21},
        {QOR_MESSAGE_EDITNURBS_SET_SMOOTH, 22},     {QOR_MESSAGE_EDITNURBS_SET_POLE, 23},
        {QOR_MESSAGE_EDITNURBS_SET_VORTEX, 24},
    };
    for (const ToolCase& t : tools) {
        listener->messages.clear();
        EXPECT_EQ(editor->OnMessage(t.message, 0, 0), 1) << t.tool;
        EXPECT_EQ(QorStructGlobal::Global()->GetTool(), t.tool);
        // The list must not be empty before back() is called on it, so this check stops the test
        // instead of continuing.
        ASSERT_FALSE(listener->messages.empty());
        EXPECT_EQ(listener->messages.back().id, QOR_MESSAGE_UI_VIEW_UPDATE) << t.tool;
        EXPECT_EQ(listener->messages.back().param, 255) << t.tool;
        // The view's tool change reaches the editor, which takes the tool of the mode.
        editor->OnMessage(QOR_MESSAGE_UI_VIEW_MODE_CHANGED, 0, 0);
        ASSERT_NE(editor->GetCurrentTool(), nullptr) << t.tool;
    }
    QorStructGlobal::Global()->SetTool(7);
    // This editor offers no tool for mode 7, so the current tool becomes null and does not stay at
    // the last one from the loop. Code that uses the current tool must allow for null.
    editor->OnMessage(QOR_MESSAGE_UI_VIEW_MODE_CHANGED, 0, 0);
    EXPECT_EQ(editor->GetCurrentTool(), nullptr);

    // Modes and operations through the Select page; the mode toggles.
    listener->messages.clear();
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_PATCHES, 0, 0), 1);
    EXPECT_EQ(bridge->elementMode, NSel::kPatches);
    EXPECT_EQ(Count(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_PATCHES), 1);
    // The second message for the same mode clears it, and elementModeShown follows so that the
    // page shows no mode as active.
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_PATCHES, 0, 0);
    EXPECT_EQ(bridge->elementMode, NSel::kNone);
    EXPECT_EQ(bridge->state.elementModeShown, 0);
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_POINTS, 0, 0);
    EXPECT_EQ(bridge->elementMode, NSel::kControlPoints);
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_REMOVE, 0, 0);
    EXPECT_EQ(bridge->selectionOperation, NSel::kRemove);
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_WORLD, 0, 0);
    EXPECT_EQ(bridge->coordinateMode, 1);
    EXPECT_EQ(bridge->state.localShown, 0);
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_LOCAL, 0, 0);
    EXPECT_EQ(bridge->coordinateMode, 0);

    // Delete with control points is taken and deletes nothing.
    const std::vector<uint8_t> before = Saved();
    // Taking the delete message still matters although nothing is deleted: the result 1 tells the
    // sender that it was handled, and neither the saved surface nor the undo count may change.
    const int undos = Undos();
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_UI_DELETE_ELEMENT, 0, 0), 1);
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Undos(), undos);
    // A message of another editor must be refused with 0, even though this editor has a World
    // command of its own.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_WORLD, 0, 0), 0);
}

} // namespace
