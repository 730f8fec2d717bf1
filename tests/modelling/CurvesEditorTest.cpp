// The curves editor's window: opening with the state record, the display bits, the pivot and slide
// direction, the whole-kind selection commands and the bus.

#include "CurvesEditorFixture.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "modelling/QorModellingEditors.h"
#include "raster/QorCurveDisplayMesh.h"
#include "raster/QorDrawConversions.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/controls/CQorRollupControl.h"

#include <gtest/gtest.h>

namespace {

using namespace modelling_test;
namespace CSel = QorCurvesEditSelection;

// Checks the state behind the curves editor's window: what a reopened editor keeps, which flags,
// pivot and slide direction follow from the selection, what the software and OpenGL drawings show,
// and how commands, messages and the panel factory behave. Most tests set the bridge's mode and
// the selection flags, refresh the editor through UpdateAfterEdit, and then read the results from
// the curves, the bridge or the editing state. A flag written straight to a curve reaches the
// editor only with such a refresh or a reopening. The mask below keeps the two display flags and
// drops whatever else shares the same flags word, such as the selection.
constexpr uint32_t kBits = CSel::kShown | CSel::kHighlighted;

TEST_F(CurvesEditor, OpensWithTheStateRecordAndReopensWithWhatItWasLeft) {
    const QorEditorStateCurves& state = bridge->state;
    EXPECT_EQ(bridge->elementMode, 1);
    EXPECT_EQ(bridge->coordinateMode, 0);
    EXPECT_EQ(bridge->selectionOperation, 0);
    EXPECT_EQ(state.displayQuality, 1);
    // The entries are the element kinds' display switches, one array for the selected side and one
    // for the other; the fourth starts off in both.
    EXPECT_EQ(state.showSelected, (std::array<uint8_t, 5>{1, 1, 1, 0, 1}));
    EXPECT_EQ(state.showUnselected, (std::array<uint8_t, 5>{1, 1, 1, 0, 1}));
    CQorRollupControl* rollup = editor->GetRollup();
    ASSERT_EQ(rollup->GetPageCount(), CQorEditEditorCurves::kPageCount);
    const char* titles[] = {"Selection Parameters", "Control Points Parameters", "Knots Parameters",
                            "Spans Parameters",     "Curves Parameters",         "Curve Creator",
                            "Display Options"};
    for (int i = 0; i < CQorEditEditorCurves::kPageCount; ++i) {
        EXPECT_STREQ(CQorEditEditorCurves::GetPageTitle(i), titles[i]);
        // On the first opening the Curves page alone is expanded.
        EXPECT_EQ(rollup->IsPageExpanded(i), i == CQorEditEditorCurves::kPageCurves) << titles[i];
    }
    EXPECT_EQ(bridge->editor, editor.get());

    // Two selected curves: no current curve; one selected: that one.
    SelectCurve(1);
    EXPECT_EQ(editor->GetCurrentCurve(), 1);
    // Writes the flag directly, so the editor learns of it only from the refresh in the next line.
    // With curves 1 and 2 both selected, no single one can be current and the index becomes -1.
    CSel::SetCurveSelected(Curve(2), true);
    editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
    EXPECT_EQ(editor->GetCurrentCurve(), -1);

    rollup->ExpandPage(0, true);
    bridge->elementMode = 3;
    bridge->coordinateMode = 1;
    // Leaves curve 2 as the only selected one, without a refresh. The editor opened next has to
    // work out from the flags that curve 2 is current.
    CSel::SetCurveSelected(Curve(1), false);
    Close();
    // Closing has to clear the bridge's pointer, since the bridge outlives the editor and is used
    // again by Open.
    EXPECT_EQ(bridge->editor, nullptr);
    Open();
    EXPECT_EQ(bridge->elementMode, 3);
    EXPECT_EQ(bridge->coordinateMode, 1);
    EXPECT_TRUE(editor->GetRollup()->IsPageExpanded(0));
    EXPECT_TRUE(editor->GetRollup()->IsPageExpanded(CQorEditEditorCurves::kPageCurves));
    EXPECT_EQ(editor->GetCurrentCurve(), 2);
    // The working copy stands in world space for the views.
    ASSERT_NE(editor->GetWorkingCopy(), nullptr);
    EXPECT_EQ(editor->GetWorkingCopy()->GetCurveCount(), 3);
}

TEST_F(CurvesEditor, DisplayBitsFollowTheCurrentCurveTheModeTheSelectionAndTheSwitches) {
    struct Case {
        const char* name;
        int32_t mode;
        bool secondCurveSelected;
        // In points mode the selected switches govern the current curve with all its points, and
        // the unselected ones govern the other curves. Entry 0 is for points and entry 4 for the
        // curves themselves.
        std::array<uint8_t, 5> selected;
        std::array<uint8_t, 5> unselected;
        // Curve 0, its points 0 and 1, curve 1, its point 1.
        uint32_t curve0, point00, point01, curve1, point11;
    };
    const std::array<uint8_t, 5> on{1, 1, 1, 0, 1};
    // Hiding the current curve takes only the shown bit from the curve, which stays highlighted,
    // while its points lose both bits. Hiding selected points clears point 0 as well as point 1,
    // though only point 1 is selected, because the switch goes by the curve and not by the single
    // point.
    const Case cases[] = {
        {"points mode, curve 0 current", CSel::kPoints, false, on, on, kBits, CSel::kShown, kBits, CSel::kShown,
         CSel::kShown},
        {"curves mode, both selected", CSel::kCurves, true, on, on, kBits, kBits, kBits, kBits, kBits},
        {"points mode, both selected: none current", CSel::kPoints, true, on, on, CSel::kShown, CSel::kShown,
         CSel::kShown, CSel::kShown, CSel::kShown},
        {"selected points hidden", CSel::kPoints, false, {0, 1, 1, 0, 1}, on, kBits, 0, 0, CSel::kShown, CSel::kShown},
        {"other curves hidden", CSel::kPoints, false, on, {1, 1, 1, 0, 0}, kBits, CSel::kShown, kBits, 0, 0},
        {"current curve hidden",
         CSel::kPoints,
         false,
         {1, 1, 1, 0, 0},
         on,
         CSel::kHighlighted,
         0,
         0,
         CSel::kShown,
         CSel::kShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge->state.showSelected = c.selected;
        bridge->state.showUnselected = c.unselected;
        bridge->elementMode = c.mode;
        SelectElements(0, CSel::kPoints, {1});
        // Curve 1's own point flag counts only while it is current.
        CSel::SetElementSelected(Curve(1), CSel::kPoints, 1, true);
        // Written in each case, so a selection of curve 1 made by one case does not last into the
        // next.
        CSel::SetCurveSelected(Curve(1), c.secondCurveSelected);
        editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
        EXPECT_EQ(Curve(0).GetFlags() & kBits, c.curve0);
        EXPECT_EQ(Curve(0).GetControlPoint(0).flags & kBits, c.point00);
        EXPECT_EQ(Curve(0).GetControlPoint(1).flags & kBits, c.point01);
        EXPECT_EQ(Curve(1).GetFlags() & kBits, c.curve1);
        EXPECT_EQ(Curve(1).GetControlPoint(1).flags & kBits, c.point11);
        // End knots carry neither bit in any of the cases, whatever the mode and the switches say.
        for (int curve = 0; curve < 3; ++curve)
            for (int k = 0; k < Curve(curve).GetKnotCount(); ++k)
                if (Curve(curve).IsEndKnot(k)) {
                    EXPECT_EQ(Curve(curve).GetKnot(k).flags & kBits, 0u) << curve << " " << k;
                }
    }
}

TEST_F(CurvesEditor, TangentsAreDrawnOnlyForTheGroupWhoseSwitchIsOn) {
    // One inner knot of curve 0 selected: it is the selected group, every other shown knot the other.
    bridge->elementMode = CSel::kKnots;
    int inner = -1;
    // Stops at the first knot that is not an end knot, since end knots are never shown and could
    // not stand for the selected group.
    for (int k = 0; k < Curve(0).GetKnotCount() && inner == -1; ++k)
        if (!Curve(0).IsEndKnot(k))
            inner = k;
    ASSERT_GE(inner, 0);
    SelectElements(0, CSel::kKnots, {inner});
    // Only knots and their tangents: spans and points off, so every thin line drawn is a tangent.
    for (auto* show : {&bridge->state.showSelected, &bridge->state.showUnselected}) {
        (*show)[CSel::kShowSpans] = 0;
        (*show)[CSel::kShowPoints] = 0;
    }
    // Compares both bits exactly: a highlighted knot is not counted among the merely shown ones,
    // and a hidden end knot falls in neither group.
    const auto shownKnots = [&](bool highlighted) {
        int n = 0;
        for (int curve = 0; curve < 3; ++curve)
            for (int k = 0; k < Curve(curve).GetKnotCount(); ++k)
                n += (Curve(curve).GetKnot(k).flags & kBits) == (highlighted ? kBits : CSel::kShown) ? 1 : 0;
        return n;
    };
    struct Case {
        uint8_t selected, unselected;
        uint32_t flags;
    };
    const Case cases[] = {{0, 0, 0},
                          {1, 0, QorCurves::kDisplayExtra1},
                          {0, 1, QorCurves::kDisplayExtra2},
                          {1, 1, QorCurves::kDisplayExtra1 | QorCurves::kDisplayExtra2}};
    for (const Case& c : cases) {
        bridge->state.showSelected[CSel::kShowTangents] = c.selected;
        bridge->state.showUnselected[CSel::kShowTangents] = c.unselected;
        editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
        EXPECT_EQ(Curves()->GetDisplayFlags() & (QorCurves::kDisplayExtra1 | QorCurves::kDisplayExtra2), c.flags);
        // Guards the count below: with one knot in the selected group and several in the other, a
        // swap of the two switches would give a different number of lines.
        ASSERT_EQ(shownKnots(true), 1);
        ASSERT_GT(shownKnots(false), 1);
        CurvesEditorView view;
        editor->DrawOverlay(&view);
        int lines = 0;
        for (const auto& p : view.painted)
            lines += p.line && p.size == 1.0 ? 1 : 0;
        // With one highlighted knot and n others shown, the four cases expect 0, 1, n and n + 1
        // thin lines.
        EXPECT_EQ(lines, (c.selected != 0 ? shownKnots(true) : 0) + (c.unselected != 0 ? shownKnots(false) : 0))
            << int(c.selected) << int(c.unselected);
    }
}

// What one drawing shows of the edited curves: points and segments in the view's plane with their
// packed colours, rounded and sorted so two drawings compare as sets.
using DrawnCurvesElement = std::array<int64_t, 6>;

// Keeps two decimals, so the small floating-point differences between the two ways of drawing do
// not matter: 12.344 and 12.3441 both become 1234.
int64_t DrawnCoordinate(double v) {
    return static_cast<int64_t>(std::llround(v * 100.0));
}

// An element is its kind (1 for a line), the first end's x and y, the second end's x and y, and
// the colour. A point leaves the second end at 0. Depth, size and drawing order are dropped, and
// alpha is fixed at 1.
std::vector<DrawnCurvesElement> DrawnBySoftware(const CurvesEditorView& view) {
    std::vector<DrawnCurvesElement> drawn;
    for (const auto& p : view.painted)
        drawn.push_back({p.line ? 1 : 0, DrawnCoordinate(p.a.x), DrawnCoordinate(p.a.y),
                         DrawnCoordinate(p.line ? p.b.x : 0.0), DrawnCoordinate(p.line ? p.b.y : 0.0),
                         PackD3DColor(p.color.r, p.color.g, p.color.b, 1.0f)});
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

// Brings the mesh into the same form as DrawnBySoftware. The vertices are in the curves' own
// space, so each goes through the model matrix first.
std::vector<DrawnCurvesElement> DrawnByMesh(const QorCurves& curves, const QorMatrix& model,
                                            const QorColorScheme& scheme) {
    const QorCurveDisplay::QorEditedCurvesMeshData mesh =
        QorCurveDisplay::BuildEditedCurvesMesh(curves, curves.GetDisplayFlags(), scheme);
    const auto at = [&](const QorLineVertex& v) { return QorMatrix::Transform(model, QorVector(v.x, v.y, v.z, 1.0)); };
    std::vector<DrawnCurvesElement> drawn;
    for (const auto* points : {&mesh.controlPoints.vertices, &mesh.knots.vertices})
        for (const QorLineVertex& v : *points)
            drawn.push_back({0, DrawnCoordinate(at(v).x), DrawnCoordinate(at(v).y), 0, 0, v.color});
    // Line vertices come in pairs, one pair for each segment, and the segment takes the colour of
    // its first vertex. Testing i + 1 against the size also covers an empty stream, where size() -
    // 1 would wrap around.
    for (const auto* lines : {&mesh.spansAndTangents.vertices, &mesh.curves.vertices})
        for (size_t i = 0; i + 1 < lines->size(); i += 2) {
            const QorVector a = at((*lines)[i]);
            const QorVector b = at((*lines)[i + 1]);
            drawn.push_back({1, DrawnCoordinate(a.x), DrawnCoordinate(a.y), DrawnCoordinate(b.x), DrawnCoordinate(b.y),
                             (*lines)[i].color});
        }
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

// The software drawing and the one cached mesh the OpenGL views get show the same elements in the
// same colours, in both coordinate modes; tangents agree at the zoom where the software's 32 pixels
// are the mesh's 0.2 units.
TEST_F(CurvesEditor, TheOpenGLMeshShowsWhatTheSoftwareDrawingShows) {
    // A turned and moved node, so Local mode's matrix counts.
    Node()->GetTransform().SetTranslate(30.0, -20.0, 5.0, 0.0);
    Node()->GetTransform().SetRotate(0.0, 0.0, 30.0, 0.0);
    // The node's new position and rotation have to reach the world matrices before the working
    // copies are made from them.
    global.GetWorld()->GetRoot()->UpdateTransform();
    bridge->state.showSelected[CSel::kShowTangents] = 1;
    bridge->state.showUnselected[CSel::kShowTangents] = 1;
    SelectElements(0, CSel::kKnots, {1});
    SelectElements(2, CSel::kPoints, {0, 2});
    for (const int32_t coordinates : {0, 1}) {
        SCOPED_TRACE(coordinates);
        bridge->coordinateMode = coordinates;
        // The node was moved after the editor opened, so the world space copy is made again before
        // anything is drawn from it.
        editor->UpdateWorkingCopies();
        editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
        CurvesEditorView software;
        // At this zoom 32 pixels span 32 * (0.2 / 32) = 0.2 units, the tangent length of the mesh.
        software.zoom = QorCurveDisplay::kTangentLength / 32.0;
        editor->DrawOverlay(&software);
        CurvesEditorView commands;
        // This view takes the curves as one mesh with its matrix instead of single strokes, so
        // nothing may be painted and exactly one pair is handed over.
        commands.drawsSurfaces = true;
        editor->DrawOverlay(&commands);
        EXPECT_TRUE(commands.painted.empty());
        ASSERT_EQ(commands.handedCurves.size(), 1u);
        const auto& [curves, model] = commands.handedCurves.front();
        // World mode hands the world copy; Local mode the edited curves with the node's matrix.
        EXPECT_EQ(curves, coordinates == 1 ? editor->GetWorkingCopy() : Curves());
        const std::vector<DrawnCurvesElement> drawn = DrawnBySoftware(software);
        // Two empty drawings would compare equal, so the comparison counts only once a fair number
        // of elements is there.
        EXPECT_GT(drawn.size(), 20u);
        EXPECT_EQ(DrawnByMesh(*curves, model, *global.GetColorScheme()), drawn);
    }
}

TEST_F(CurvesEditor, PivotAndSlideDirectionFollowTheSelection) {
    struct Case {
        const char* name;
        int32_t mode;
        int curve;
        std::vector<int> elements;
        QorVector pivot;
        QorVector slide;
    };
    const double r = 1.0 / std::sqrt(5.0);
    // For a point the slide is the unit vector from the next neighbour to the previous one. Point
    // 1 of curve 0 gives (0 - 200, 0), hence (-1, 0). An end of an open curve uses itself for the
    // missing neighbour, while a closed curve wraps around: from (600, 0) to (550, 100) is (-50,
    // 100), hence (-r, 2r). A single span points from its start to its end. Several elements or
    // none give no direction.
    const Case cases[] = {
        {"inner point", CSel::kPoints, 0, {1}, {100, 0, 0, 1}, {-1, 0, 0, 0}},
        {"first point of an open curve", CSel::kPoints, 0, {0}, {0, 0, 0, 1}, {-1, 0, 0, 0}},
        {"last point of an open curve", CSel::kPoints, 0, {3}, {300, 0, 0, 1}, {-1, 0, 0, 0}},
        {"first point of a closed curve", CSel::kPoints, 2, {0}, {500, 0, 0, 1}, {-r, 2 * r, 0, 0}},
        {"last point of a closed curve", CSel::kPoints, 2, {2}, {550, 100, 0, 1}, {1, 0, 0, 0}},
        {"two points", CSel::kPoints, 0, {1, 2}, {150, 0, 0, 1}, {0, 0, 0, 0}},
        {"nothing", CSel::kPoints, 0, {}, {0, 0, 0, 1}, {0, 0, 0, 0}},
        {"a span", CSel::kSpans, 1, {1}, {150, 200, 0, 1}, {1, 0, 0, 0}},
        {"two spans sharing a point", CSel::kSpans, 0, {0, 1}, {100, 0, 0, 1}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge->elementMode = c.mode;
        SelectElements(c.curve, c.mode, c.elements);
        // The pivot is the middle of the selected points: points 1 and 2 at x 100 and 200 give
        // 150. With nothing selected it lies at the origin, still with w equal to 1.
        const QorVector pivot = global.GetEditingState()->transformCentre;
        EXPECT_NEAR(pivot.x, c.pivot.x, 1e-9);
        EXPECT_NEAR(pivot.y, c.pivot.y, 1e-9);
        EXPECT_EQ(pivot.w, 1.0);
        EXPECT_NEAR(bridge->tangent.x, c.slide.x, 1e-9);
        EXPECT_NEAR(bridge->tangent.y, c.slide.y, 1e-9);
        EXPECT_NEAR(bridge->tangent.z, 0.0, 1e-9);
    }
    // Curves mode: every point of every selected curve.
    bridge->elementMode = CSel::kCurves;
    SelectCurve(1);
    EXPECT_NEAR(global.GetEditingState()->transformCentre.x, 150.0, 1e-9);
    EXPECT_NEAR(global.GetEditingState()->transformCentre.y, 200.0, 1e-9);
    // Whole curves have no single tangent to slide along, so the direction is zero.
    EXPECT_EQ(bridge->tangent.Length(), 0.0);
    // A locked pivot stays where it is when the selection changes.
    global.GetEditingState()->pivotLock = 1;
    SelectCurve(0);
    // Curve 0 lies at y 0, so a pivot that had followed the selection would no longer be at 200.
    EXPECT_NEAR(global.GetEditingState()->transformCentre.y, 200.0, 1e-9);
    global.GetEditingState()->pivotLock = 0;
}

TEST_F(CurvesEditor, WholeKindCommandsRecordAndActOnTheCurrentCurveOrEveryCurve) {
    struct Case {
        // 0 selects all, 1 selects none and 2 toggles.
        int32_t mode;
        int32_t command;
        const char* record;
    };
    const Case cases[] = {
        {CSel::kPoints, 0, "Curves - Crv - Select All Points"},
        {CSel::kKnots, 1, "Curves - Crv - Unselect All Knots"},
        {CSel::kSpans, 2, "Curves - Crv - Toggle Select All Spans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        bridge->elementMode = c.mode;
        // Without a current curve nothing happens and nothing is recorded.
        SelectCurve(-1);
        int undos = Undos();
        editor->RunSelectCommand(c.command);
        EXPECT_EQ(Undos(), undos);
        // Makes curve 1 current with only element 0 selected, a start from which the three
        // commands give three different results.
        SelectElements(1, c.mode, {0});
        undos = Undos();
        editor->RunSelectCommand(c.command);
        EXPECT_EQ(Undos(), undos + 1);
        EXPECT_EQ(NewestUndo(), c.record);
        const int total = CSel::ElementCount(Curve(1), c.mode);
        // Built from that start: all gives every index, none gives an empty list, and toggle gives
        // every index but 0, so {1, 2} for three spans.
        std::vector<int> expected;
        for (int i = 0; i < total; ++i)
            if (c.command == 0 || (c.command == 2 && i != 0))
                expected.push_back(i);
        EXPECT_EQ(Selected(1, c.mode), expected);
        EXPECT_TRUE(Selected(0, c.mode).empty());
    }
    bridge->elementMode = CSel::kCurves;
    SelectCurve(-1);
    // In curves mode the command takes every curve and needs no current one, so it works straight
    // after the selection was cleared.
    editor->RunSelectCommand(0);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Select All Curves");
    EXPECT_EQ(SelectedCurves(), (std::vector<int>{0, 1, 2}));
    editor->RunSelectCommand(2);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Toggle Select All Curves");
    EXPECT_TRUE(SelectedCurves().empty());
    // Undoing the toggle alone brings back the full selection that the command before it made.
    global.GetHistory().Undo();
    EXPECT_EQ(SelectedCurves(), (std::vector<int>{0, 1, 2}));
}

TEST_F(CurvesEditor, TheBusSetsTheModesAndToolsAndAnswersWhatItTakes) {
    QorMessageManager& bus = global.GetBus();
    // Calls the editor directly, past the bus, to read its answer: 1 for a message it takes, 0 for
    // one it leaves to others.
    const auto send = [&](int32_t id) { return editor->OnMessage(id, 255, 0); };
    struct Case {
        int32_t id;
        int32_t elementMode, coordinateMode, operation;
    };
    // The rows build on each other, so their order matters: each expects the two settings it does
    // not touch as the rows before left them. Sending the knots message a second time switches the
    // mode off, from 2 to 0.
    const Case cases[] = {
        {QOR_MESSAGE_EDITCURVES_SET_WORLD, 1, 1, 0},  {QOR_MESSAGE_EDITCURVES_SET_KNOTS, 2, 1, 0},
        {QOR_MESSAGE_EDITCURVES_SET_KNOTS, 0, 1, 0},  {QOR_MESSAGE_EDITCURVES_SET_CURVES, 4, 1, 0},
        {QOR_MESSAGE_EDITCURVES_SET_TOGGLE, 4, 1, 3}, {QOR_MESSAGE_EDITCURVES_SET_LOCAL, 4, 0, 3},
        {QOR_MESSAGE_EDITCURVES_SET_SPANS, 3, 0, 3},  {QOR_MESSAGE_EDITCURVES_SET_SET, 3, 0, 0},
        {QOR_MESSAGE_EDITCURVES_SET_POINTS, 1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send(c.id), 1) << c.id;
        EXPECT_EQ(bridge->elementMode, c.elementMode) << c.id;
        EXPECT_EQ(bridge->coordinateMode, c.coordinateMode) << c.id;
        EXPECT_EQ(bridge->selectionOperation, c.operation) << c.id;
    }
    // The tool bar hears the mode it shows.
    listener->messages.clear();
    send(QOR_MESSAGE_EDITCURVES_SET_SPANS);
    bool spansShown = false;
    // Other messages may arrive with it, so the whole list is searched for the one that tells the
    // spans button to show as pressed.
    for (const auto& m : listener->messages)
        spansShown |= m.id == QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_SPANS && m.data == 1;
    EXPECT_TRUE(spansShown);

    const struct {
        int32_t id;
        int32_t tool;
    } tools[] = {{QOR_MESSAGE_EDITCURVES_SET_MOVE_TANGENT, 6},
                 {QOR_MESSAGE_EDITCURVES_SET_ADD_POINT, 13},
                 {QOR_MESSAGE_EDITCURVES_SET_INSERT_POINT, 14}};
    for (const auto& t : tools) {
        listener->messages.clear();
        EXPECT_EQ(send(t.id), 1);
        EXPECT_EQ(global.GetEditingState()->GetTool(), t.tool);
        bool update = false;
        // A change of tool must also ask the views to redraw, with 255 as the parameter.
        for (const auto& m : listener->messages)
            update |= m.id == QOR_MESSAGE_UI_VIEW_UPDATE && m.param == 255;
        EXPECT_TRUE(update) << t.tool;
    }

    // Deleting in spans mode is answered and deletes nothing.
    SelectElements(0, CSel::kSpans, {1});
    const std::vector<uint8_t> before = Saved();
    const int undos = Undos();
    EXPECT_EQ(send(QOR_MESSAGE_UI_DELETE_ELEMENT), 1);
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Undos(), undos);
    // All, None and Toggle of the mode; something else is not answered.
    EXPECT_EQ(send(QOR_MESSAGE_EDITCURVES_SET_SELECT_ALL), 1);
    // Curve 0 has four points and degree-wise three spans, so selecting all gives indices 0 to 2.
    EXPECT_EQ(Selected(0, CSel::kSpans), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(send(QOR_MESSAGE_EDITCURVES_SET_SELECT_NONE), 1);
    EXPECT_TRUE(Selected(0, CSel::kSpans).empty());
    // A message meant for the polygon editor has to come back unanswered.
    EXPECT_EQ(send(QOR_MESSAGE_EDITPOLY_SET_WORLD), 0);
    // Through the bus itself, as the tool bar sends.
    bus.Send("Test", QOR_MESSAGE_EDITCURVES_SET_CURVES, 255, 0);
    // The calls above went past the bus, so only this check shows that the open editor is also
    // listening on it.
    EXPECT_EQ(bridge->elementMode, CSel::kCurves);
}

TEST_F(CurvesEditor, TheFactoryMakesTheCurvesEditorOnlyForACurvesBridgeAndCurves) {
    // The fixture's own editor has to go first, so that the bridge's pointer can only come from a
    // panel made here.
    Close();
    QorQtEditPanelFactory factory;
    RegisterModellingEditors(factory);
    QWidget page;
    struct Case {
        const char* name;
        QorEditorBridge* bridge;
        QorCurves* curves;
        bool made;
    };
    // The requested panel kind is Curves in all three rows, so the refusals come from the bridge's
    // kind or the null curves alone.
    const Case cases[] = {
        {"a polygonal bridge", global.GetEditorBridge(QorEditorBridge::kKindPolygonal), Curves(), false},
        {"no curves", bridge, nullptr, false},
        {"curves", bridge, Curves(), true},
    };
    for (const Case& c : cases) {
        const QorEditorPanel panel =
            factory.CreateEditorPanel(QorEditorPanelKind::Curves, c.bridge, Node(), nullptr, nullptr, c.curves, &page);
        EXPECT_EQ(panel.window != nullptr, c.made) << c.name;
        if (!c.made)
            continue;
        auto* widget = static_cast<QWidget*>(panel.widget);
        EXPECT_EQ(widget->parentWidget(), &page);
        EXPECT_EQ(bridge->editor, panel.window);
        // Deleted here, before the parent page goes out of scope, to show that destroying the
        // widget also clears the bridge's pointer.
        delete widget;
        EXPECT_EQ(bridge->editor, nullptr);
    }
}

} // namespace
