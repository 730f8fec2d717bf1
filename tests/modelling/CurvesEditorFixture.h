/*
 * Gives editor tests a running curves editor and short helpers to set up state, act on it and read
 * the result back. The constructor builds the node, empties the undo history and opens the editor;
 * the destructor closes it. Selection and mode helpers write straight to the curves or the bridge
 * and then call the editor's UpdateAfterEdit, so a test that writes such state itself must refresh
 * the editor too. Read helpers look at the curves, the history and the messages recorded by the
 * listener. Mouse helpers feed the editor events through a view whose segment picking measures
 * real distances.
 */
#pragma once

// The curves editor open offscreen on a curves node over the real engine, its bus and its undo
// history. The node's Curves: two open curves of four points in rows 200 apart, and a closed curve
// of three points to their right.

#include "PolyEditorView.h"
#include "commands/CommandsTestSupport.h"
#include "constructors/QorEditableResource.h"
#include "constructors/QorModifierCtrCurves.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorResourceManager.h"
#include "modelling/curves/CQorEditEditorCurves.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/QtTestApp.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace modelling_test {

using commands_test::CommandsFixture;

// The editors' view with a true distance to a segment, so a click between two points hits their span.
class CurvesEditorView : public PolyEditorView {
public:
    using PolyEditorView::PolyEditorView;
    // Projects the pick point onto the segment and measures from the nearest place on it. With a =
    // (0, 0), b = (100, 0) and the point at (50, 3), t is 0.5 and the distance 3, so a radius of 5
    // hits and a radius of 3 does not. Distance and depth are written on a miss as well.
    bool PickTestSegment(QorPickRequest& request, const QorVector& a, const QorVector& b) override {
        // A rectangle pick has no single point to measure from, so the base view decides it.
        if (request.mode == QorPickRequest::kRectangle)
            return PolyEditorView::PickTestSegment(request, a, b);
        const double ex = b.x - a.x;
        const double ey = b.y - a.y;
        const double length2 = ex * ex + ey * ey;
        // A segment of zero length would divide by zero; t = 0 measures to point a instead.
        double t = length2 > 0.0 ? ((request.worldPoint.x - a.x) * ex + (request.worldPoint.y - a.y) * ey) / length2
                                 : 0.0;
        // Beyond either end the nearest place is the end point itself, not the endless line
        // through both.
        t = std::clamp(t, 0.0, 1.0);
        request.distance = std::hypot(a.x + t * ex - request.worldPoint.x, a.y + t * ey - request.worldPoint.y);
        request.depth = a.z + t * (b.z - a.z);
        return request.distance < request.radius;
    }
};

// The order in the constructor matters: Open dereferences the bridge and needs the node, and the
// messages are cleared last so that Count and StatusTexts start from the test's own actions.
class CurvesEditor : public CommandsFixture {
protected:
    CurvesEditor() {
        AddCurvesNode();
        // Cleared after the node is added, so nothing recorded while building it counts as an undo
        // step of the test.
        global.GetHistory().Clear();
        global.GetHistory().SetDepth(256);
        bridge = dynamic_cast<QorEditorBridgeCurves*>(global.GetEditorBridge(QorEditorBridge::kKindCurves));
        Open();
        listener->messages.clear();
    }
    ~CurvesEditor() override { Close(); }

    // Degree, knot type and points are set before the knots are rebuilt, because the knots follow
    // from them: four points at degree 2 with clamped knots give seven. The result is a raw
    // pointer that the caller passes on to AddCurve; nothing here deletes it.
    static QorCurve* MakeCurve(const std::vector<QorVector>& points, int32_t knotType, int32_t degree) {
        auto* curve = new QorCurve();
        curve->SetDegree(degree);
        curve->SetKnotType(knotType);
        for (const QorVector& p : points) {
            QorControlPoint point;
            point.SetPosition(p);
            curve->AddControlPoint(point);
        }
        curve->RebuildKnots();
        curve->RebuildSpans();
        return curve;
    }

    void AddCurvesNode() {
        QorWorld* world = global.GetWorld();
        QorWorldNode* root = world->GetRoot();
        auto* node = new QorWorldNode(world, root, QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf, 18,
                                      QorNodeProperties::CreateForTag(QorNodeProperties::kTagCurves));
        // Node() finds the node by this name, and the undo texts the tests expect contain it.
        node->SetName("Crv");
        root->AddChild(node);
        auto* ctr = static_cast<QorModifierCtrCurves*>(QorModifierCtrCurves::Create(&node->GetStack(), 0));
        node->GetStack().Append(ctr, ctr->GetDescriptor(), -1);
        QorCurves* curves = QorModifierCtrCurves::CreateCurves(node);
        global.GetResourceManager().Add(curves);
        ctr->SetResource(curves);
        // The curves go in before the stack is evaluated, so the first evaluation already sees
        // them.
        AddStartCurves(*curves);
        node->GetStack().Evaluate();
        root->UpdateTransform();
    }
    static void AddStartCurves(QorCurves& curves) {
        // Four points 100 apart along x at the given height: row(200.0) runs from (0, 200) to
        // (300, 200). Tests rely on these numbers, for instance x = 300 at the first point after a
        // reversal.
        const auto row = [](double y) {
            return std::vector<QorVector>{QorVector(0, y, 0, 1), QorVector(100, y, 0, 1), QorVector(200, y, 0, 1),
                                          QorVector(300, y, 0, 1)};
        };
        curves.AddCurve(MakeCurve(row(0.0), QorCurve::kClampedKnots, 2));
        curves.AddCurve(MakeCurve(row(200.0), QorCurve::kClampedKnots, 2));
        curves.AddCurve(MakeCurve({QorVector(500, 0, 0, 1), QorVector(600, 0, 0, 1), QorVector(550, 100, 0, 1)},
                                  QorCurve::kClosedKnots, 2));
    }
    // The editor opened again on the three curves the node starts with.
    void ResetCurves() {
        // The editor goes first so that it is not open on curves that are being removed. The
        // QorCurves object stays and just its contents are replaced. This function does not itself
        // clear the history or set the tool, so callers compare undo counts rather than expect
        // zero.
        Close();
        Curves()->ClearCurves();
        AddStartCurves(*Curves());
        bridge->elementMode = 0;
        bridge->coordinateMode = 0;
        bridge->selectionOperation = 0;
        bridge->state = QorEditorStateCurves{};
        Open();
        listener->messages.clear();
    }

    // Looked up on each call instead of being stored, so the helpers read what the world holds at
    // that moment.
    QorWorldNode* Node() const { return global.GetWorld()->FindNodeByName("Crv", false); }
    QorCurves* Curves() const { return QorEditableResource::FindCurves(*Node()); }
    QorCurve& Curve(int index) const { return *Curves()->GetCurve(index); }

    void Open() {
        // Checked before Curves(), which dereferences the node. A failed assertion leaves just
        // this function, with the editor still null.
        ASSERT_NE(Node(), nullptr);
        ASSERT_NE(Curves(), nullptr);
        editor = std::make_unique<CQorEditEditorCurves>(*bridge, Node(), Curves());
        editor->resize(220, 700);
        editor->show();
        QApplication::processEvents();
        global.OpenEditor(QorEditorBridge::kKindCurves, editor.get(), Node()->GetId(), -1);
    }
    // The global state is told to close before the editor is destroyed, since Open gave it a raw
    // pointer. A second call does nothing.
    void Close() {
        if (editor != nullptr)
            global.CloseEditor();
        editor.reset();
    }

    // Selection helpers on the edited curves, then the editor's refresh.
    void SelectCurve(int index) {
        // An index of -1 leaves no curve current.
        QorCurvesEditSelection::SetCurrentCurve(*Curves(), index);
        editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
    }
    // Sets or clears each element of the mode, so the given list replaces the old selection and an
    // empty list clears it. The editor's own element mode is not changed; set bridge->elementMode
    // first where it matters.
    void SelectElements(int curve, int mode, const std::vector<int>& indices) {
        QorCurvesEditSelection::SetCurrentCurve(*Curves(), curve);
        QorCurve& c = Curve(curve);
        for (int i = 0; i < QorCurvesEditSelection::ElementCount(c, mode); ++i)
            QorCurvesEditSelection::SetElementSelected(
                c, mode, i, std::find(indices.begin(), indices.end(), i) != indices.end());
        editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
    }
    // Indices come back in ascending order, so expected lists must be sorted.
    std::vector<int> Selected(int curve, int mode) const {
        std::vector<int> found;
        for (int i = 0; i < QorCurvesEditSelection::ElementCount(Curve(curve), mode); ++i)
            if (QorCurvesEditSelection::IsElementSelected(Curve(curve), mode, i))
                found.push_back(i);
        return found;
    }
    std::vector<int> SelectedCurves() const {
        std::vector<int> found;
        for (int i = 0; i < Curves()->GetCurveCount(); ++i)
            if (QorCurvesEditSelection::IsCurveSelected(Curve(i)))
                found.push_back(i);
        return found;
    }
    QorVector Point(int curve, int index) const { return Curve(curve).GetControlPoint(index).GetPosition(); }

    void SetMode(int32_t mode) {
        bridge->elementMode = mode;
        editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
    }
    void SetTool(int32_t tool) { global.GetEditingState()->SetTool(tool); }

    // The saved bytes serve as a snapshot: comparing two of them shows whether an action changed
    // the stored curves. Size and save take the same argument so that the buffer fits.
    std::vector<uint8_t> Saved() const {
        const QorCurves* curves = Curves();
        std::vector<uint8_t> bytes(static_cast<size_t>(curves->GetSaveSize(0)));
        curves->Save(bytes.data(), 0);
        return bytes;
    }
    int Undos() { return global.GetHistory().GetUndoCount(); }
    // Returns an empty string when there is nothing to undo.
    std::string NewestUndo() {
        const QorHistoryRecord* record = global.GetHistory().GetUndoAt(0);
        return record != nullptr ? record->GetDescription().ToStdString() : std::string();
    }
    int Count(int32_t id) const {
        int n = 0;
        for (const auto& m : listener->messages)
            n += m.id == id ? 1 : 0;
        return n;
    }
    std::vector<std::string> StatusTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : listener->messages)
            if (m.id == QOR_MESSAGE_STATUS_INFO)
                texts.push_back(m.text);
        return texts;
    }

    // One press, drag and release in the fake view: the view asks the editor to begin the drag
    // unless the press took the click, then hands it every step in the drag state of the tool.
    bool Press(CurvesEditorView& view, int x, int y) {
        QorViewEvent event;
        event.x = x;
        event.y = y;
        return editor->ViewLButtonDown(&view, event);
    }
    // Each step passes its own movement and the total so far: dx = 10 in three steps gives totals
    // of 10, 20 and 30. If the editor refuses the drag, no movement is sent.
    void Drag(CurvesEditorView& view, int tool, int dragState, int dx, int dy, int steps = 1) {
        if (!editor->BeginDrag(&view, tool))
            return;
        view.dragState = dragState;
        QorViewEvent event;
        for (int i = 1; i <= steps; ++i)
            editor->ViewMouseMove(&view, event, dx, dy, dx * i, dy * i);
        // Back to no drag, so later events are not taken as part of this one.
        view.dragState = 0;
    }

    // Not owned; it comes from the global state and is kept while editors are closed and reopened.
    QorEditorBridgeCurves* bridge = nullptr;
    std::unique_ptr<CQorEditEditorCurves> editor;
};

} // namespace modelling_test
