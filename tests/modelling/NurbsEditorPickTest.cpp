// Picking in the NURBS editor: clicks by mode, operation and tool with their undo records,
// rectangles, the front-most pick, hidden patches, snapping, and the overlay drawn in software or
// handed to a drawing view.

#include "NurbsEditorFixture.h"
#include "PolyEditorView.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorMessageIds.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "modelling/QorModellingEditors.h"
#include "raster/QorPickList.h"
#include "scene/QorNurbsSelectionUndo.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <map>

namespace {

using namespace modelling_test;
namespace NSel = QorNurbsEditSelection;

// Adds the view through which the picks are aimed. Its pixels coincide with the sheet's x and y,
// so a click at (100, 100) falls on point 6 and one at (100, 350) on patch 1.
class NurbsPick : public NurbsEditor {
protected:
    PolyEditorView view;
};

TEST_F(NurbsPick, AClickSelectsByModeOperationAndTool) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t operation;
        int32_t tool;
        int32_t x;
        int32_t y;
        std::set<int32_t> before;
        std::set<int32_t> after;
        // Whether the click adds an undo record. It does so only when the selection really
        // changes, so setting a point that is already the whole selection adds none.
        bool record;
    };
    // The click at (102, 98) is about 3 pixels from point 6 and still takes it, while (50, 50) is
    // some 70 pixels from the nearest points and takes none. A Set click on empty space clears the
    // selection with tool 0 but keeps it with Move, where the press is the start of a drag.
    const Case cases[] = {
        {"set on a point", NSel::kControlPoints, NSel::kSet, 0, 102, 98, {0}, {6}, true},
        {"set on the selected point", NSel::kControlPoints, NSel::kSet, 0, 100, 100, {6}, {6}, false},
        {"set on empty space clears", NSel::kControlPoints, NSel::kSet, 0, 50, 50, {0, 6}, {}, true},
        {"set on empty space with Move", NSel::kControlPoints, NSel::kSet, 1, 50, 50, {0}, {0}, false},
        {"add a new point", NSel::kControlPoints, NSel::kAdd, 0, 100, 100, {0}, {0, 6}, true},
        {"add a selected point", NSel::kControlPoints, NSel::kAdd, 0, 100, 100, {6}, {6}, false},
        {"remove an unselected point", NSel::kControlPoints, NSel::kRemove, 0, 100, 100, {0}, {0}, false},
        {"remove a selected point", NSel::kControlPoints, NSel::kRemove, 0, 100, 100, {0, 6}, {0}, true},
        {"toggle a selected point", NSel::kControlPoints, NSel::kToggle, 0, 100, 100, {6}, {}, true},
        {"add on empty space", NSel::kControlPoints, NSel::kAdd, 0, 50, 50, {0}, {0}, false},
        {"set on a patch sample", NSel::kPatches, NSel::kSet, 0, 100, 350, {0}, {1}, true},
        {"toggle a patch", NSel::kPatches, NSel::kToggle, 0, 100, 350, {0, 1}, {0}, true},
        {"set on empty space clears patches", NSel::kPatches, NSel::kSet, 0, 700, 700, {0}, {}, true},
    };
    for (const Case& c : cases) {
        SetModes(c.mode, c.operation, c.tool);
        // Preselect clears both kinds of element, so in control point mode the patches have to be
        // selected again afterwards, or the points would not be shown for the click.
        Preselect(c.mode, c.before);
        // Selected patches show their points: select the patches that hold the points asked for.
        if (c.mode == NSel::kControlPoints)
            NSel::ApplyToAll(*Surface(), NSel::kPatches, NSel::kSelectAll);
        editor->UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
        // The count and the empty message list are taken after the setup, so what is checked below
        // comes from the click alone.
        const int undos = Undos();
        listener->messages.clear();
        // The pick reports true in every case, even when it hits nothing and changes nothing.
        EXPECT_TRUE(editor->PickPoint(&view, c.x, c.y, true)) << c.name;
        EXPECT_EQ(Selected(c.mode), c.after) << c.name;
        EXPECT_EQ(Undos(), undos + (c.record ? 1 : 0)) << c.name;
        if (c.record) {
            EXPECT_NE(NewestUndo().find(" - Select"), std::string::npos) << NewestUndo();
            // A changed selection asks the views to redraw exactly once.
            EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 1) << c.name;
        }
    }
}

// The result of a press decides who goes on with the mouse: true keeps the press in the editor,
// false lets the view start a drag. The press at (50, 50) meets no point, so only the tool and the
// existing selection make the difference here.
TEST_F(NurbsPick, TheEditorTakesEveryPressWhileNothingIsSelected) {
    SetModes(NSel::kControlPoints, NSel::kSet, 1);
    Preselect(NSel::kControlPoints, {});
    const QorViewEvent press{0, 0, 50, 50};
    // Nothing selected: handled, so the view starts no drag of its own.
    EXPECT_TRUE(editor->ViewLButtonDown(&view, press));
    // Move Pivot always leaves the drag to the view; so does a selection.
    SetModes(NSel::kControlPoints, NSel::kSet, 4);
    EXPECT_FALSE(editor->ViewLButtonDown(&view, press));
    SetModes(NSel::kControlPoints, NSel::kSet, 1);
    // With Move and Set, a press on empty space keeps point 0 selected, so there is something to
    // drag and the view may start.
    Preselect(NSel::kControlPoints, {0});
    EXPECT_FALSE(editor->ViewLButtonDown(&view, press));
    // The view still lists nodes for its hover label.
    NSel::ApplyToAll(*Surface(), NSel::kPatches, NSel::kSelectAll);
    editor->UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
    QorPickList list;
    QorPickRequest request;
    request.InitPoint(QorVector(0.0, 0.0, 0.0, 1.0), 0, 0, 12.0, 1.0);
    // The editor adds its own candidates and still returns false, so the view carries on with its
    // own listing. A caller must not read false as an empty list.
    EXPECT_FALSE(editor->CollectPicks(&view, &list, &request));
    EXPECT_TRUE(list.HasCandidates());
}

TEST_F(NurbsPick, ShiftTakesTheFrontmostPoint) {
    SetModes(NSel::kControlPoints, NSel::kSet, 0);
    // Point 8 lies just beside point 6, in front of it.
    QorControlPoint& p8 = *Surface()->GetControlPoint(8);
    // Puts point 8 at 4 pixels from the click and point 6 at 0, with point 8 nearer to the camera.
    // The plain click then goes by distance on the screen and the Shift click by depth, so the two
    // must disagree.
    p8.x = 104.0;
    p8.y = 100.0;
    p8.z = -10.0;
    NSel::ApplyToAll(*Surface(), NSel::kPatches, NSel::kSelectAll);
    // The positions were written directly into the surface, so the editor needs the structural
    // refresh. The one for a changed selection takes no new samples.
    editor->UpdateAfterEdit(CQorEditEditorNURBS::kStructureChanged);
    editor->PickPoint(&view, 100, 100, true);
    EXPECT_EQ(Selected(NSel::kControlPoints), (std::set<int32_t>{6}));
    // The fixture installs this object as the input of the key state, so the flag acts as a held
    // key for the next pick.
    shift.down = true;
    editor->PickPoint(&view, 100, 100, true);
    // The operation is Set, so point 8 replaces point 6 instead of joining it.
    EXPECT_EQ(Selected(NSel::kControlPoints), (std::set<int32_t>{8}));
}

TEST_F(NurbsPick, HiddenUnselectedPatchesCanBeNeitherClickedNorEnclosed) {
    // One entry per patch: patch 1 is switched off and is not selected, so it is not shown at all.
    bridge->state.showPatches = {1, 0};
    SetModes(NSel::kPatches, NSel::kAdd, 0);
    Preselect(NSel::kPatches, {0});
    const int undos = Undos();
    editor->PickPoint(&view, 100, 350, true);
    // The rectangle spans y 190 to 410 and so surrounds all of patch 1, which runs from 200 to
    // 400. Only its hidden state can keep it out, and the rectangle still counts as handled.
    EXPECT_TRUE(editor->PickRect(&view, -10, 190, 210, 410));
    EXPECT_EQ(Selected(NSel::kPatches), (std::set<int32_t>{0}));
    EXPECT_EQ(Undos(), undos);
    // Shown again, the same rectangle takes it.
    bridge->state.showPatches = {1, 1};
    // No refresh comes between the change and this pick, so the pick itself reads the flags.
    editor->PickRect(&view, -10, 190, 210, 410);
    EXPECT_EQ(Selected(NSel::kPatches), (std::set<int32_t>{0, 1}));
    EXPECT_EQ(Undos(), undos + 1);
}

TEST_F(NurbsPick, ARectangleSelectsByModeAndOperation) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t operation;
        // Two opposite corners as x, y, x, y, in either order: the first case runs from the lower
        // right to the upper left.
        std::array<int32_t, 4> corners;
        std::set<int32_t> before;
        std::set<int32_t> after;
        bool record;
    };
    // The square from -10 to 110 holds the points 0, 1, 5 and 6. The strip with x up to 10 and y
    // up to 210 holds 0, 1 and 2, so Remove turns {0, 1, 6} into {6}, and the shorter strip up to
    // 110 toggles 0 off and 1 on. A patch need not lie wholly inside: the rectangle from y = 290
    // takes patch 1, which begins at 200.
    const Case cases[] = {
        {"set around four points", NSel::kControlPoints, NSel::kSet, {110, 110, -10, -10}, {12}, {0, 1, 5, 6}, true},
        {"set around nothing clears", NSel::kControlPoints, NSel::kSet, {500, 500, 600, 600}, {0}, {}, true},
        {"set around nothing, nothing selected", NSel::kControlPoints, NSel::kSet, {500, 500, 600, 600}, {}, {}, false},
        // Patch 1 is unselected: its own points are hidden and cannot be enclosed.
        {"add around hidden points", NSel::kControlPoints, NSel::kAdd, {-10, 290, 210, 410}, {0}, {0}, false},
        {"remove inside", NSel::kControlPoints, NSel::kRemove, {-10, -10, 10, 210}, {0, 1, 6}, {6}, true},
        {"toggle inside", NSel::kControlPoints, NSel::kToggle, {-10, -10, 10, 110}, {0}, {1}, true},
        {"set around patch 1", NSel::kPatches, NSel::kSet, {-10, 290, 210, 410}, {0}, {1}, true},
        {"toggle around both", NSel::kPatches, NSel::kToggle, {-10, -10, 210, 410}, {0}, {1}, true},
    };
    for (const Case& c : cases) {
        SetModes(c.mode, c.operation, 0);
        Preselect(c.mode, c.before);
        if (c.mode == NSel::kControlPoints) {
            // Leaves patch 0 alone selected, so the points with v 0 to 2 are shown and those that
            // only patch 1 holds are not.
            NSel::ApplyToAll(*Surface(), NSel::kPatches, NSel::kUnselectAll);
            NSel::ApplyToElement(*Surface(), NSel::kPatches, 0, NSel::kAdd);
            editor->UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
        }
        const int undos = Undos();
        EXPECT_TRUE(editor->PickRect(&view, c.corners[0], c.corners[1], c.corners[2], c.corners[3])) << c.name;
        EXPECT_EQ(Selected(c.mode), c.after) << c.name;
        EXPECT_EQ(Undos(), undos + (c.record ? 1 : 0)) << c.name;
        if (c.record) {
            // Rectangles carry a description of their own. The shorter text looked for after a
            // click would match this one too.
            EXPECT_NE(NewestUndo().find(" - Select Rect"), std::string::npos) << NewestUndo();
        }
    }
    // No mode: the rectangle is taken and nothing changes.
    SetModes(NSel::kNone, NSel::kSet, 0);
    const int undos = Undos();
    EXPECT_TRUE(editor->PickRect(&view, -10, -10, 500, 500));
    EXPECT_EQ(Undos(), undos);
}

// Snapping looks for a shown point near a given position and returns that point's place. The last
// argument names a point to leave out, with -1 for none, so that a dragged point does not snap to
// itself.
TEST_F(NurbsPick, SnappingFindsTheLastShownPointInLocalModeOnly) {
    NSel::ApplyToAll(*Surface(), NSel::kPatches, NSel::kSelectAll);
    // Point 1 sits beside point 6: both answer a position between them.
    Surface()->GetControlPoint(1)->x = 105.0;
    editor->UpdateAfterEdit(CQorEditEditorNURBS::kStructureChanged);
    QorVector snapped;
    // Point 6 at x = 100 is 2 away and point 1 at 105 is 3 away, so both are in reach. Leaving out
    // point 6 below makes point 1 the answer.
    EXPECT_TRUE(editor->FindSnapPoint(&view, QorVector(102.0, 100.0, 0.0, 1.0), snapped, -1));
    EXPECT_EQ(snapped.x, 100.0);
    // The point being moved is skipped.
    EXPECT_TRUE(editor->FindSnapPoint(&view, QorVector(102.0, 100.0, 0.0, 1.0), snapped, 6));
    EXPECT_EQ(snapped.x, 105.0);
    // The position (50, 50) lies in the middle of four points, too far from each of them.
    EXPECT_FALSE(editor->FindSnapPoint(&view, QorVector(50.0, 50.0, 0.0, 1.0), snapped, -1));
    bridge->coordinateMode = 1;
    EXPECT_FALSE(editor->FindSnapPoint(&view, QorVector(102.0, 100.0, 0.0, 1.0), snapped, -1));
}

TEST_F(NurbsPick, TheOverlayDrawsPointsNetsAndIsoparmsInTheirColours) {
    Preselect(NSel::kControlPoints, {0});
    // Selecting patch 0 shows its points and its net. Patch 1 stays unselected and contributes its
    // isoparms only.
    NSel::ApplyToElement(*Surface(), NSel::kPatches, 0, NSel::kAdd);
    editor->UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
    EXPECT_FALSE(editor->DrawOverlay(&view));
    const QorColorScheme& scheme = *global.GetColorScheme();
    std::map<int, int> lines;
    std::map<int, int> points;
    // Control net and control points may share a colour: lines and points are looked up apart.
    const auto find = [&](const QorColor& color, std::initializer_list<int> elements) {
        for (int e : elements) {
            const QorColor c = scheme.GetColor(e);
            if (c.r == color.r && c.g == color.g && c.b == color.b)
                return e;
        }
        return -1;
    };
    const auto element = [&](const QorColor& color) { return find(color, {35, 36, 37, 38, 39}); };
    for (const PolyEditorView::Painted& p : view.painted) {
        if (p.line) {
            EXPECT_EQ(p.size, 1.0);
            ++lines[element(p.color)];
        } else {
            EXPECT_EQ(p.size, 4.0);
            ++points[find(p.color, {34, 33})];
        }
    }
    // Patch 0's nine points, one selected; its net; both patches' isoparms, the first row and
    // column of each in the start colours.
    EXPECT_EQ(points[34], 1);
    EXPECT_EQ(points[33], 8);
    // A net of 3 × 3 points has 2 segments in each of 3 rows and as many in its 3 columns, 12 in
    // all.
    EXPECT_EQ(lines[35], 12);
    // Each patch draws 3 isoparms in each direction with 8 segments apiece. The first of each
    // direction has its own colour, which gives 2 × 8 = 16 for either start colour; the other 4
    // lines of each patch give 2 × 4 × 8 = 64.
    EXPECT_EQ(lines[37], 16);
    EXPECT_EQ(lines[38], 16);
    EXPECT_EQ(lines[36], 64);
    EXPECT_EQ(lines[39], 0);

    // The wireframe fills in between the isoparms.
    bridge->state.showWireframe = {1, 0};
    editor->UpdateAfterEdit(CQorEditEditorNURBS::kDisplayChanged);
    // The view collects what is painted, so it has to be emptied before each new drawing is
    // counted.
    view.painted.clear();
    editor->DrawOverlay(&view);
    int wire = 0;
    for (const PolyEditorView::Painted& p : view.painted)
        wire += p.line && element(p.color) == 39 ? 1 : 0;
    // A line of 8 segments passes 9 samples, so there are 9 lines in each direction. Three of them
    // are isoparms and the other 6 are wireframe: 2 directions × 6 lines × 8 segments = 96.
    EXPECT_EQ(wire, 2 * 6 * 8);

    // Behind the camera nothing is drawn.
    view.behindBelow = 1.0;
    view.painted.clear();
    editor->DrawOverlay(&view);
    EXPECT_TRUE(view.painted.empty());
}

// A click's record holds the selection words only; undone and redone through the history, the
// refresh it asks for (4) samples nothing again and leaves the world copy's words those of the
// surface, as a whole refresh would.
TEST_F(NurbsPick, AClickRecordsOnlyTheSelectionAndItsUndoSamplesNothing) {
    struct Case {
        const char* name;
        int32_t mode;
        // Run inside the loop, once the modes and the starting selection are in place. The lambdas
        // capture by reference and so use the test's editor and view.
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a click on a point", NSel::kControlPoints, [&] { editor->PickPoint(&view, 100, 100, true); }},
        {"a rectangle of patches", NSel::kPatches, [&] { editor->PickRect(&view, -10, 290, 210, 410); }},
        {"toggle all points", NSel::kControlPoints, [&] { editor->ToggleAllControlPoints(); }},
    };
    // True when the world copy carries the same flags as the edited surface: the editor word, two
    // words of each point and two of each patch. Positions are left out, as they may differ by the
    // node's transform.
    const auto sameWords = [&] {
        const QorSurfaceNURBS& surface = *Surface();
        const QorSurfaceNURBS& copy = *editor->GetWorldCopy();
        bool same = surface.GetEditorWord(0) == copy.GetEditorWord(0);
        for (int32_t i = 0; i < surface.GetControlPointCount(); ++i)
            same = same && surface.GetControlPoint(i)->flags == copy.GetControlPoint(i)->flags &&
                   surface.GetControlPoint(i)->reserved == copy.GetControlPoint(i)->reserved;
        for (int32_t i = 0; i < surface.GetPatchCount(); ++i)
            same = same && surface.GetPatch(i)->GetSelectionFlags() == copy.GetPatch(i)->GetSelectionFlags() &&
                   surface.GetPatch(i)->GetDisplayFlags() == copy.GetPatch(i)->GetDisplayFlags();
        return same;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetModes(c.mode, NSel::kSet, 0);
        Preselect(c.mode, {0});
        const std::vector<uint8_t> before = Saved();
        // Compared only at the end of the round, so the click, its undo and its redo together must
        // not sample a single patch.
        const int64_t samples = editor->GetTessellationCount();
        const int undos = Undos();
        c.act();
        ASSERT_EQ(Undos(), undos + 1);
        const QorHistoryRecord& record = *global.GetHistory().GetUndoAt(0);
        EXPECT_TRUE(QorNurbsSelectionUndo::IsRecord(record));
        // The record keeps no copy of the surface, which is what sets it apart from a record of
        // moved points.
        EXPECT_EQ(record.GetSurface(1), nullptr);
        EXPECT_TRUE(sameWords());
        const std::vector<uint8_t> after = Saved();
        // If the bytes were equal, the undo and redo checks below would hold without anything
        // having been restored.
        ASSERT_NE(after, before);

        global.GetHistory().Undo();
        // After an undo the record sits at the front of the redo list, so its refresh flags are
        // asked for there. After the redo it is back at the front of the undo list.
        const QorHistoryRecord* redo = global.GetHistory().GetRedoAt(0);
        ASSERT_NE(redo, nullptr);
        EXPECT_EQ(QorEditorHistory::GetRefreshFlags(*redo), CQorEditEditorNURBS::kSelectionChanged);
        editor->UpdateAfterEdit(QorEditorHistory::GetRefreshFlags(*redo));
        EXPECT_EQ(Saved(), before);
        EXPECT_TRUE(sameWords());
        global.GetHistory().Redo();
        editor->UpdateAfterEdit(QorEditorHistory::GetRefreshFlags(*global.GetHistory().GetUndoAt(0)));
        EXPECT_EQ(Saved(), after);
        EXPECT_TRUE(sameWords());
        EXPECT_EQ(editor->GetTessellationCount(), samples);
    }
}

// A view that can draw surfaces is handed the whole surface, and the editor paints no points or
// lines of its own. Which surface it gets follows the coordinate mode.
TEST_F(NurbsPick, ADrawingViewIsHandedTheSurfaceOfTheMode) {
    view.drawsSurfaces = true;
    editor->DrawOverlay(&view);
    ASSERT_EQ(view.handed.size(), 1u);
    EXPECT_EQ(view.handed[0].surface, Surface());
    EXPECT_TRUE(view.handed[0].model);
    EXPECT_TRUE(view.painted.empty());
    // Switches to World mode through the message the editor handles, not by writing to the bridge.
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_WORLD, 0, 0);
    view.handed.clear();
    editor->DrawOverlay(&view);
    ASSERT_EQ(view.handed.size(), 1u);
    EXPECT_EQ(view.handed[0].surface, editor->GetWorldCopy());
    // The world copy's points already include the node's transform, so the view must not apply the
    // model matrix again. The edited surface is in local coordinates and needs it.
    EXPECT_FALSE(view.handed[0].model);
}

} // namespace

namespace {

using namespace modelling_test;
namespace NSel = QorNurbsEditSelection;

TEST_F(NurbsEditor, TheFactoryMakesTheNURBSEditorOnlyForANURBSBridgeAndSurface) {
    // Frees the bridge from the fixture's editor, so that bridge->editor can be checked for the
    // panels made here. The fixture's destructor closes again, which does nothing once the editor
    // is gone.
    Close();
    QorQtEditPanelFactory factory(nullptr);
    RegisterModellingEditors(factory);
    QWidget page;
    QorSurface* polygonal = nullptr;
    // The object holds the box's surface beside the sheet, so any surface other than the sheet
    // serves as the one of the wrong kind.
    for (int i = 0; i < Object()->GetSurfaceCount(); ++i)
        if (Object()->GetSurface(i) != Surface())
            polygonal = Object()->GetSurface(i);
    struct Case {
        const char* name;
        QorEditorBridge* bridge;
        QorSurface* surface;
        bool made;
    };
    // The bridge and the surface must both be NURBS. Each of the first three cases breaks one of
    // these conditions and expects no window.
    const Case cases[] = {
        {"a polygonal bridge", global.GetEditorBridge(QorEditorBridge::kKindPolygonal), Surface(), false},
        {"a polygonal surface", bridge, polygonal, false},
        {"no bridge", nullptr, Surface(), false},
        {"NURBS", bridge, Surface(), true},
    };
    for (const Case& c : cases) {
        const QorEditorPanel panel =
            factory.CreateEditorPanel(QorEditorPanelKind::NURBS, c.bridge, Node(), Object(), c.surface, nullptr, &page);
        EXPECT_EQ(panel.window != nullptr, c.made) << c.name;
        if (!c.made)
            continue;
        auto* widget = static_cast<QWidget*>(panel.widget);
        EXPECT_EQ(widget->parentWidget(), &page);
        // Making the panel registers the editor with its bridge, and deleting it must clear that
        // pointer, or the views would go on calling a destroyed editor.
        EXPECT_EQ(bridge->editor, panel.window);
        // The page is the widget's parent. Qt takes a deleted child off its parent's list, so the
        // page does not delete it a second time at the end of the test.
        delete widget;
        EXPECT_EQ(bridge->editor, nullptr);
    }
}

// Follows one gesture through the bridge calls the views use: click, rectangle, start of a drag,
// one step and the drawing. No modes are set, so it works with those the bridge opens with, and
// the results show points being picked with Set.
TEST_F(NurbsEditor, TheViewsReachTheEditorThroughTheBridge) {
    PolyEditorView view;
    QorEditorBridge* current = global.GetActiveBridge();
    ASSERT_EQ(current, bridge);
    NSel::ApplyToAll(*Surface(), NSel::kPatches, NSel::kSelectAll);
    editor->UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
    QorViewEvent click;
    click.x = 100;
    click.y = 100;
    // A selection leaves the drag to the view.
    EXPECT_FALSE(current->OnViewLButtonDown(&view, click));
    EXPECT_EQ(Selected(NSel::kControlPoints), (std::set<int32_t>{6}));
    EXPECT_TRUE(current->OnViewSelectRect(&view, -10, -10, 10, 10));
    EXPECT_EQ(Selected(NSel::kControlPoints), (std::set<int32_t>{0}));
    view.dragState = CQorEditEditorNURBS::kDragMove;
    // The tool is set in the editing state as well as passed to the drag start, so both agree on
    // Move.
    global.GetEditingState()->SetTool(1);
    EXPECT_TRUE(current->OnViewToolDragStart(&view, 1));
    EXPECT_TRUE(current->OnViewMouseMove(&view, click, 4, 0, 4, 0));
    // Point 0 starts at x = 0, so a step of 4 pixels puts it at 4.
    EXPECT_EQ(Surface()->GetControlPoint(0)->x, 4.0);
    // Drawn while the drag is still open, as no release has been sent.
    current->DrawInView(&view);
    EXPECT_FALSE(view.painted.empty());
}

} // namespace
