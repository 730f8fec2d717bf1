/*
 * Checks that the editor bridges pass calls on to an attached editor, and how the engine opens and
 * closes editors on them. A table of bridge calls, each paired with the name and arguments the
 * recording editor should log, is run with an editor attached, with none, and after closing. The
 * fixture tests go through global, whose three bridges outlive the editors opened on them, and
 * through input, which turns view events into bridge calls. An editor has to be opened before its
 * bridge becomes the active one.
 */
#include "PickTestSupport.h"
#include "QorFakeEditorView.h"
#include "QorRecordingEditor.h"

#include "core/QorMessageClient.h"
#include "core/QorMessageIds.h"
#include "raster/QorPickList.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorStructGlobal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using pick_test::PickFixture;

struct Forward {
    // The name the editor logs, which can differ from the bridge method: RebuildWorkingCopies
    // arrives as UpdateWorkingCopies.
    const char* editorName;
    std::function<bool(QorEditorBridge&, QorEditorView*)> call;
    // Integers and vector components share one list of doubles, so a single comparison covers each
    // signature. Empty when there is nothing but the view or pointers to check.
    std::vector<double> args;
};

// The CollectPicks entry captures list and request by reference, so both must outlive the returned
// table.
std::vector<Forward> Forwards(QorPickList& list, QorPickRequest& request) {
    // Four different values, so two swapped fields would show up in the logged arguments.
    const QorViewEvent e{1, 4, 17, 23};
    const std::vector<double> ev{1, 4, 17, 23};
    return {
        {"UpdateWorkingCopies",
         [](QorEditorBridge& b, QorEditorView*) {
             // The lambda returns a fixed false here and in DrawOverlay, so these two entries say
             // nothing about the editor's answer.
             b.RebuildWorkingCopies();
             return false;
         },
         {}},
        {"DrawOverlay",
         [](QorEditorBridge& b, QorEditorView* v) {
             b.DrawInView(v);
             return false;
         },
         {}},
        {"CollectPicks", [&](QorEditorBridge& b, QorEditorView* v) { return b.PickElements(v, &list, &request); }, {}},
        {"FindSnapPoint",
         [](QorEditorBridge& b, QorEditorView* v) {
             // The output point is not among the expected arguments; the log should hold the
             // input's 1, 2, 3, 1 followed by the 7.
             QorVector out;
             return b.OnViewPointSnap(v, QorVector(1, 2, 3, 1), out, 7);
         },
         {1, 2, 3, 1, 7}},
        {"PickRect",
         [](QorEditorBridge& b, QorEditorView* v) { return b.OnViewSelectRect(v, 1, 2, 30, 40); },
         {1, 2, 30, 40}},
        {"ViewPickClick", [e](QorEditorBridge& b, QorEditorView* v) { return b.OnViewPick(v, e); }, ev},
        {"BeginDrag", [](QorEditorBridge& b, QorEditorView* v) { return b.OnViewToolDragStart(v, 17); }, {17}},
        {"ViewKeyDown", [](QorEditorBridge& b, QorEditorView* v) { return b.OnViewKeyDown(v, 65, 2, 8); }, {65, 2, 8}},
        {"ViewKeyUp", [](QorEditorBridge& b, QorEditorView* v) { return b.OnViewKeyUp(v, 66, 1, 4); }, {66, 1, 4}},
        {"ViewMouseMove",
         [e](QorEditorBridge& b, QorEditorView* v) { return b.OnViewMouseMove(v, e, 3, -4, 30, -40); },
         {1, 4, 17, 23, 3, -4, 30, -40}},
        {"ViewLButtonDblClk", [e](QorEditorBridge& b, QorEditorView* v) { return b.OnViewLButtonDblClk(v, e); }, ev},
        {"ViewLButtonDown", [e](QorEditorBridge& b, QorEditorView* v) { return b.OnViewLButtonDown(v, e); }, ev},
        {"ViewLButtonUp", [e](QorEditorBridge& b, QorEditorView* v) { return b.OnViewLButtonUp(v, e); }, ev},
        {"ViewMButtonDblClk", [e](QorEditorBridge& b, QorEditorView* v) { return b.OnViewMButtonDblClk(v, e); }, ev},
        {"ViewMButtonDown", [e](QorEditorBridge& b, QorEditorView* v) { return b.OnViewMButtonDown(v, e); }, ev},
        {"ViewMButtonUp", [e](QorEditorBridge& b, QorEditorView* v) { return b.OnViewMButtonUp(v, e); }, ev},
        {"ViewRButtonDblClk", [e](QorEditorBridge& b, QorEditorView* v) { return b.OnViewRButtonDblClk(v, e); }, ev},
        {"ViewRButtonDown", [e](QorEditorBridge& b, QorEditorView* v) { return b.OnViewRButtonDown(v, e); }, ev},
        {"ViewRButtonUp", [e](QorEditorBridge& b, QorEditorView* v) { return b.OnViewRButtonUp(v, e); }, ev},
    };
}

// Records the toolbar mode messages as (param, data) pairs in order of arrival and ignores all
// other ids, so unrelated bus traffic cannot disturb the comparison.
class BusRecorder : public QorMessageClient {
public:
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        if (id == QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE)
            modes.push_back({param, static_cast<int32_t>(data)});
        return 0;
    }
    QorString GetClientName() const override { return "BusRecorder"; }
    std::vector<std::pair<int32_t, int32_t>> modes;
};

} // namespace

TEST(QorEditorBridge, EveryForwardPassesItsArgumentsAndTheEditorsAnswer) {
    QorPickList list;
    QorPickRequest request;
    const std::vector<Forward> forwards = Forwards(list, request);
    // Guards the table itself: an entry added or dropped has to be matched here.
    ASSERT_EQ(forwards.size(), 19u);
    // Both answers are needed, since a bridge that returned a constant would pass with one of
    // them.
    for (const bool answer : {false, true}) {
        QorEditorBridgeNURBS bridge;
        QorRecordingEditor editor;
        editor.answer = answer;
        bridge.editor = &editor;
        QorFakeEditorView view;
        for (const Forward& f : forwards) {
            SCOPED_TRACE(f.editorName);
            // Emptied before each call so that entry 0 belongs to the forward under test.
            editor.calls.clear();
            const bool got = f.call(bridge, &view);
            // Fatal on failure, because the lines below index entry 0. It also catches a forward
            // that reaches the editor twice.
            ASSERT_EQ(editor.calls.size(), 1u);
            EXPECT_EQ(editor.calls[0].name, f.editorName);
            EXPECT_EQ(editor.calls[0].args, f.args);
            // The working copies have no view; the others get the view they were handed.
            const std::string name = f.editorName;
            if (name != "UpdateWorkingCopies") {
                EXPECT_EQ(editor.calls[0].view, &view);
            }
            // Those two lambdas return false whatever the editor says, so comparing them would
            // fail in the pass where answer is true.
            if (name != "UpdateWorkingCopies" && name != "DrawOverlay") {
                EXPECT_EQ(got, answer);
            }
        }
        // The pointers do not fit in the list of doubles, so they are compared here, after the
        // loop has run CollectPicks.
        EXPECT_EQ(editor.lastList, &list);
        EXPECT_EQ(editor.lastRequest, &request);
    }
}

TEST(QorEditorBridge, SnapHandsBackTheEditorsPoint) {
    QorEditorBridgePolygonal bridge;
    QorRecordingEditor editor;
    editor.answer = true;
    editor.snapAnswer = QorVector(4, 5, 6, 1);
    bridge.editor = &editor;
    QorVector out;
    // The return value carries the editor's answer, while the point comes back through out, which
    // starts as a default vector.
    EXPECT_TRUE(bridge.OnViewPointSnap(nullptr, QorVector(), out, 0));
    EXPECT_EQ(out.x, 4.0);
    EXPECT_EQ(out.z, 6.0);
}

TEST(QorEditorBridge, WithoutAnEditorEveryForwardAnswersFalse) {
    QorPickList list;
    QorPickRequest request;
    QorFakeEditorView view;
    QorEditorBridge none;
    QorEditorBridgePolygonal polygonal;
    QorEditorBridgeNURBS nurbs;
    QorEditorBridgeCurves curves;
    // The casts give the braced list a single element type; without them the four pointer types
    // differ and the loop would not compile.
    for (QorEditorBridge* bridge : {&none, static_cast<QorEditorBridge*>(&polygonal),
                                    static_cast<QorEditorBridge*>(&nurbs), static_cast<QorEditorBridge*>(&curves)})
        for (const Forward& f : Forwards(list, request))
            EXPECT_FALSE(f.call(*bridge, &view)) << f.editorName << " kind " << bridge->kind;
}

TEST(QorEditorBridge, KindsStartWithTheirEditorsDefaults) {
    QorEditorBridgePolygonal polygonal;
    EXPECT_EQ(polygonal.kind, 1);
    EXPECT_EQ(polygonal.nodeId, -1);
    EXPECT_EQ(polygonal.surfaceId, -1);
    EXPECT_EQ(polygonal.editor, nullptr);
    EXPECT_EQ(polygonal.coordinateMode, 0);
    EXPECT_EQ(polygonal.elementMode, 1);
    EXPECT_EQ(polygonal.selectionOperation, 0);
    // The outer parentheses keep the commas of the template arguments and braces from splitting
    // the macro's arguments.
    EXPECT_EQ(polygonal.state.pageExpanded, (std::array<uint8_t, 9>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(polygonal.state.showSelected, (std::array<uint8_t, 5>{1, 1, 1, 0, 1}));
    EXPECT_EQ(polygonal.state.showUnselected, (std::array<uint8_t, 5>{1, 1, 1, 0, 1}));
    // One sum checks three flags: as long as none is negative, it is 0 only when each of them is
    // 0.
    EXPECT_EQ(polygonal.state.useVertexColors + polygonal.state.transparent + polygonal.state.doubleSided, 0);

    QorEditorBridgeNURBS nurbs;
    EXPECT_EQ(nurbs.kind, 2);
    EXPECT_EQ(nurbs.state.pageExpanded, (std::array<uint8_t, 5>{0, 0, 1, 1, 0}));
    EXPECT_EQ(nurbs.state.showControlPoints, (std::array<uint8_t, 2>{1, 0}));
    EXPECT_EQ(nurbs.state.showControlNet, (std::array<uint8_t, 2>{1, 0}));
    EXPECT_EQ(nurbs.state.showWireframe, (std::array<uint8_t, 2>{0, 0}));
    EXPECT_EQ(nurbs.state.displayQuality, 1);

    QorEditorBridgeCurves curves;
    EXPECT_EQ(curves.kind, 3);
    EXPECT_EQ(curves.state.pageExpanded, (std::array<uint8_t, 7>{0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(curves.state.toolBarGroups.size(), 7u);
    EXPECT_EQ(curves.state.displayQuality, 1);
}

TEST_F(PickFixture, TheEngineOwnsThreeBridgesAndOpensAndClosesAnEditor) {
    ASSERT_NE(global.GetEditorBridge(1), nullptr);
    EXPECT_EQ(global.GetEditorBridge(1)->kind, 1);
    EXPECT_EQ(global.GetEditorBridge(2)->kind, 2);
    EXPECT_EQ(global.GetEditorBridge(3)->kind, 3);
    EXPECT_EQ(global.GetEditorBridge(0), nullptr);
    EXPECT_EQ(global.GetEditorBridge(4), nullptr);
    EXPECT_EQ(global.GetActiveBridge(), nullptr);

    BusRecorder bus;
    global.GetBus().AddClient(&bus);
    QorRecordingEditor editor;
    // Kind 4 has no bridge and the next call has no editor. Both are refused without a trace: no
    // bridge becomes active, and the recorder, already listening, logs no mode for them.
    EXPECT_FALSE(global.OpenEditor(4, &editor, 1, 2));
    EXPECT_FALSE(global.OpenEditor(2, nullptr, 1, 2));
    EXPECT_EQ(global.GetActiveBridge(), nullptr);

    ASSERT_TRUE(global.OpenEditor(2, &editor, 11, 12));
    // Kept so that the bridge can still be inspected after closing, when GetActiveBridge returns
    // null.
    QorEditorBridge* bridge = global.GetActiveBridge();
    ASSERT_EQ(bridge, global.GetEditorBridge(2));
    EXPECT_EQ(bridge->editor, &editor);
    EXPECT_EQ(bridge->nodeId, 11);
    EXPECT_EQ(bridge->surfaceId, 12);
    EXPECT_EQ(global.GetEditingState()->editingLevel, 1);

    global.CloseEditor();
    EXPECT_EQ(global.GetActiveBridge(), nullptr);
    EXPECT_EQ(bridge->editor, nullptr);
    EXPECT_EQ(global.GetEditingState()->editingLevel, 0);
    // The recorder is a local, so it is taken off the bus before its scope ends.
    global.GetBus().RemoveClient(&bus);
    // Exactly two messages: data 2 for opening kind 2, then 0 for closing.
    EXPECT_EQ(bus.modes, (std::vector<std::pair<int32_t, int32_t>>{{255, 2}, {255, 0}}));
}

TEST_F(PickFixture, OnlyTheEditedNodesMoveRebuildsTheWorkingCopies) {
    QorWorldNode* edited = Create("create polyCube", "Edited", 0, 0, 0);
    QorWorldNode* other = Create("create polyCube", "Other", 3, 0, 0);
    ASSERT_NE(edited, nullptr);
    ASSERT_NE(other, nullptr);
    QorRecordingEditor editor;
    ASSERT_TRUE(global.OpenEditor(3, &editor, edited->GetId(), -1));
    // The lookup is by node: only the node being edited finds the active bridge, any other gets
    // null.
    EXPECT_EQ(global.GetWorld()->GetServices().GetActiveEditor(other->GetId()), nullptr);
    EXPECT_EQ(global.GetWorld()->GetServices().GetActiveEditor(edited->GetId()), global.GetActiveBridge());

    other->GetTransform().SetTranslate(4, 0, 0, 0.0);
    other->UpdateTransform();
    // Zero also shows that opening the editor did not trigger a rebuild by itself.
    EXPECT_EQ(editor.Count("UpdateWorkingCopies"), 0);
    edited->GetTransform().SetTranslate(1, 0, 0, 0.0);
    edited->UpdateTransform();
    EXPECT_EQ(editor.Count("UpdateWorkingCopies"), 1);
    global.CloseEditor();
    // The same node moves the count no further once the editor is closed, so it stays at 1.
    edited->UpdateTransform();
    EXPECT_EQ(editor.Count("UpdateWorkingCopies"), 1);
}

TEST_F(PickFixture, ReopeningTheEditorShowsTheModesLeftAtClosing) {
    // The downcast holds because bridge 1 is the polygonal one; it gives access to that kind's
    // state.
    auto* bridge = static_cast<QorEditorBridgePolygonal*>(global.GetEditorBridge(1));
    {
        QorRecordingEditor editor;
        ASSERT_TRUE(global.OpenEditor(1, &editor, 5, 0));
        // Each value set here differs from the one the bridge starts with, for example 4 against
        // 1, so a reset on reopening would be noticed.
        bridge->elementMode = 4;
        bridge->selectionOperation = 3;
        bridge->coordinateMode = 1;
        bridge->state.showSelected[3] = 1;
        bridge->state.showUnselected[0] = 0;
        bridge->state.toolBarGroups[2] = 0;
        global.CloseEditor();
    }
    // A different editor object, the first being destroyed by now: the modes can only have
    // survived in the bridge.
    QorRecordingEditor again;
    ASSERT_TRUE(global.OpenEditor(1, &again, 6, 1));
    EXPECT_EQ(bridge->elementMode, 4);
    EXPECT_EQ(bridge->selectionOperation, 3);
    EXPECT_EQ(bridge->coordinateMode, 1);
    EXPECT_EQ(bridge->state.showSelected[3], 1);
    EXPECT_EQ(bridge->state.showUnselected[0], 0);
    EXPECT_EQ(bridge->state.toolBarGroups[2], 0);
    // Unlike the modes, the node id follows the new call, from 5 to 6.
    EXPECT_EQ(bridge->nodeId, 6);
    global.CloseEditor();
}

TEST_F(PickFixture, TheViewOffersItsEventsToTheOpenEditorButNotInTheRectangleCursorStates) {
    QorRecordingEditor editor;
    ASSERT_TRUE(global.OpenEditor(1, &editor, -5, 0));
    QorViewInputEngine engine = Engine();
    // The bridge is set on the engine before SetEngine hands it to the input.
    engine.bridge = global.GetActiveBridge();
    input.SetEngine(engine);

    host.cursor = 0;
    input.OnLButtonDown(0, 100, 100);
    EXPECT_EQ(editor.Count("ViewLButtonDown"), 1);
    input.OnLButtonUp(0, 100, 100);
    for (const int32_t cursor : {QorViewInput::kCursorCtrl, QorViewInput::kCursorCtrlNode}) {
        host.cursor = cursor;
        input.OnLButtonDown(0, 100, 100);
        input.OnLButtonUp(0, 100, 100);
    }
    host.cursor = 0;
    // The cursor is back at 0, so here the Ctrl flag alone has to keep the press from the editor.
    input.OnLButtonDown(QorViewInput::kCtrl, 100, 100);
    input.OnLButtonUp(QorViewInput::kCtrl, 100, 100);
    // Still 1 after three more presses, two under the Ctrl cursors and one with the Ctrl flag.
    EXPECT_EQ(editor.Count("ViewLButtonDown"), 1);
    input.OnKeyDown('A', 1, 0);
    EXPECT_EQ(editor.Count("ViewKeyDown"), 1);
    global.CloseEditor();
}

TEST_F(PickFixture, AnEventAfterClosingReachesNoEditor) {
    // Held by pointer so that the editor can be destroyed before the events are sent.
    auto editor = std::make_unique<QorRecordingEditor>();
    ASSERT_TRUE(global.OpenEditor(1, editor.get(), -5, 0));
    // Fetched while the editor is open, since afterwards there is no active bridge to ask for.
    QorEditorBridge* bridge = global.GetActiveBridge();
    global.CloseEditor();
    editor.reset();
    // Whatever still holds the bridge reaches nothing: the editor is gone.
    QorViewInputEngine engine = Engine();
    engine.bridge = bridge;
    input.SetEngine(engine);
    host.cursor = 0;
    // These four events have no expectation of their own; a bridge still pointing at the editor
    // would make them touch a destroyed object.
    input.OnLButtonDown(0, 100, 100);
    input.OnMouseMove(1, 120, 110);
    input.OnLButtonUp(0, 120, 110);
    input.OnKeyDown('A', 1, 0);
    QorPickList list;
    QorPickRequest request;
    QorFakeEditorView view;
    for (const Forward& f : Forwards(list, request))
        EXPECT_FALSE(f.call(*bridge, &view)) << f.editorName;
}
