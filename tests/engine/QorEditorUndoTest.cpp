// Undo and redo of the surface and curves editors' records (kinds 66 to 68) through the engine's
// history, headless: each record made as an editor makes it before its change, then undone and
// redone, with the scene compared byte for byte to before and after the change.

#include "engine/DeleteTestSupport.h"

#include "constructors/QorModifierCtrCollapsed.h"
#include "core/ChunkTestSupport.h"
#include "core/EngineTestSupport.h"
#include "core/QorEvent.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "engine/QorHistoryAgent.h"
#include "scene/QorEditorHistory.h"
#include "scene/NurbsTestSupport.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using engine_test::BusListener;
using engine_test::FirstDifference;
using engine_test::SaveScene;

class EditorUndo : public delete_test::EngineWords {
protected:
    EditorUndo() {
        // An editable object: a collapsed constructor holding a polygonal cube and a NURBS sheet.
        box = AddNode("Box", QorWorldNode::kKindObject, QorNodeProperties::kTagObject);
        auto* collapsed = Append<QorModifierCtrCollapsed>(*box);
        QorObject* object = collapsed->BuildQuickEditCube();
        mesh = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(0));
        sheet = new QorSurfaceNURBS(&box->GetSurfaceInfos());
        nurbs_test::AddGridPatch(*sheet, 3, 3, nurbs_test::FlatGrid);
        sheet->SetSurfaceInfoId(box->GetSurfaceInfos().Add(new QorSurfaceInfo(nullptr, QorSurface::kNURBS, "Sheet")));
        object->AddSurface(sheet);
        box->GetStack().Evaluate();
        path = AddCurves("Path", {delete_test::P(0, 0), delete_test::P(1, 2), delete_test::P(3, 1)});
        World().GetRoot()->UpdateTransform();
        global.GetHistory().Clear();
    }

    std::vector<int32_t> AgentMessages() {
        std::vector<int32_t> ids;
        for (const engine_test::Heard& h : listener.heard)
            if (h.sender == "QorHistoryAgent")
                ids.push_back(h.id);
        listener.heard.clear();
        return ids;
    }

    // record() pushes the editor's record, change() then changes what it saved. Undo gives back the
    // scene before, with the counter-record of the same kind described as expected on the redo
    // list; redo gives back the scene after.
    void Cycle(int32_t kind, const std::function<void()>& record, const std::function<void()>& change,
               const std::string& counterDescription) {
        const std::vector<uint8_t> before = SaveScene(global);
        record();
        ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
        ASSERT_EQ(global.GetHistory().GetUndoAt(0)->GetKind(), kind);
        change();
        const std::vector<uint8_t> after = SaveScene(global);
        ASSERT_NE(FirstDifference(after, before), -1);
        listener.heard.clear();

        global.GetHistory().Undo();
        EXPECT_EQ(FirstDifference(SaveScene(global), before), -1) << "after undo";
        ASSERT_EQ(global.GetHistory().GetRedoCount(), 1);
        const QorHistoryRecord* counter = global.GetHistory().GetRedoAt(0);
        EXPECT_EQ(counter->GetKind(), kind);
        EXPECT_EQ(counter->GetDescription().ToStdString(), counterDescription);
        // The pages refresh an open editor or the views; the agent sends nothing.
        EXPECT_EQ(AgentMessages(), std::vector<int32_t>{});

        global.GetHistory().Redo();
        EXPECT_EQ(FirstDifference(SaveScene(global), after), -1) << "after redo";
        ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
        EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetKind(), kind);
        EXPECT_EQ(AgentMessages(), std::vector<int32_t>{});

        global.GetHistory().Undo();
        EXPECT_EQ(FirstDifference(SaveScene(global), before), -1) << "after the second undo";
    }

    BusListener listener{global};
    QorWorldNode* box = nullptr;
    QorSurfacePolygonal* mesh = nullptr;
    QorSurfaceNURBS* sheet = nullptr;
    QorWorldNode* path = nullptr;
};

TEST_F(EditorUndo, TheAgentPerformsTheEditorKinds) {
    for (const int32_t kind :
         {QorHistoryKind::kCurveEditorChange, QorHistoryKind::kPolyEditorChange, QorHistoryKind::kNURBSEditorChange})
        EXPECT_TRUE(QorHistoryAgent::Performs(kind)) << kind;
}

TEST_F(EditorUndo, APolygonalEditRestoresTheSurfaceAndTheStacksResult) {
    const std::string name = mesh->GetSurfaceInfo()->GetName().ToStdString();
    Cycle(
        QorHistoryKind::kPolyEditorChange, [&] { mesh->RecordUndo("Move"); },
        [&] {
            mesh->GetVertices()[0].position.x += 5.0;
            box->GetStack().Evaluate();
        },
        "Surface - Box:" + name + " - Move");
    EXPECT_FALSE(mesh->IsHidden());
    EXPECT_TRUE(global.GetHistory().GetRedoAt(0)->GetSurface(1)->IsHidden());
    EXPECT_EQ(global.GetHistory().GetRedoAt(0)->GetString(0), QorString("Move"));
    EXPECT_EQ(QorEditorHistory::GetRefreshFlags(global.GetHistory().GetRedoAt(0)->GetKind()), 0x80);
    // The evaluated stack hands out the restored cube.
    const auto* result =
        dynamic_cast<const QorObject*>(global.GetResourceManager().Find(box->GetStack().GetFinalResultId(), false));
    ASSERT_NE(result, nullptr);
    const auto* evaluated = dynamic_cast<const QorSurfacePolygonal*>(result->GetSurface(0));
    ASSERT_NE(evaluated, nullptr);
    EXPECT_EQ(evaluated->GetVertices()[0].position.x, mesh->GetVertices()[0].position.x);
}

TEST_F(EditorUndo, ANURBSEditRestoresTheControlPoints) {
    Cycle(
        QorHistoryKind::kNURBSEditorChange, [&] { sheet->RecordUndo("Move Points"); },
        [&] {
            sheet->GetControlPoint(4)->z = 2.5;
            box->GetStack().Evaluate();
        },
        "Surface - Box:Sheet - Move Points");
    EXPECT_EQ(QorEditorHistory::GetRefreshFlags(global.GetHistory().GetRedoAt(0)->GetKind()), 1);
}

TEST_F(EditorUndo, ACurvesEditRestoresTheConstructorsCurves) {
    QorCurves* curves = dynamic_cast<QorModifierCtrCurves*>(path->GetStack().GetEntry(0)->modifier)->GetResource();
    ASSERT_NE(curves, nullptr);
    Cycle(
        QorHistoryKind::kCurveEditorChange, [&] { curves->RecordUndo("Move Points"); },
        [&] {
            curves->GetCurve(0)->GetControlPointPtr(1)->x = 7.0;
            curves->SetChanged(true);
            path->GetStack().Evaluate();
        },
        "Curves Change - Path - Move Points");
    EXPECT_FALSE(curves->IsHidden());
    EXPECT_TRUE(global.GetHistory().GetRedoAt(0)->GetResource(0)->IsHidden());
}

TEST_F(EditorUndo, RecordsThatCannotBeRestoredAreDroppedAndLogged) {
    // A curves record whose node has no editable Curves any more (its stack holds a cube now).
    QorCurves* curves = dynamic_cast<QorModifierCtrCurves*>(path->GetStack().GetEntry(0)->modifier)->GetResource();
    curves->RecordUndo("Move Points");
    QorWorldNode* cube = AddCube("Cube", 0.0);
    auto* record = new QorHistoryRecord(QorHistoryKind::kCurveEditorChange, "Curves - Cube - Move Points");
    record->SetTarget(cube);
    record->SetResource(0, curves->Clone(cube->GetId()));
    record->SetFirstString("Move Points");
    global.GetHistory().PushUndo(record);
    // A surface record without its saved copy.
    auto* bare = new QorHistoryRecord(QorHistoryKind::kPolyEditorChange, "Surface - Box:Cube - Move");
    bare->SetSurface(0, mesh);
    global.GetHistory().PushUndo(bare);
    const std::vector<uint8_t> before = SaveScene(global);
    const int32_t events = global.GetEventLog().GetCount();
    listener.heard.clear();

    global.GetHistory().Undo();
    global.GetHistory().Undo();
    EXPECT_EQ(FirstDifference(SaveScene(global), before), -1);
    EXPECT_EQ(global.GetHistory().GetRedoCount(), 0);
    EXPECT_EQ(AgentMessages(), std::vector<int32_t>{});
    // Both are logged, each with its description.
    std::vector<std::string> dropped;
    for (int i = events; i < global.GetEventLog().GetCount(); ++i) {
        const QorEvent event = global.GetEventLog().GetEvent(i);
        if (event.GetType() == QOR_EVENT_ERROR)
            dropped.push_back(event.GetDescription().ToStdString());
    }
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_NE(dropped[0].find("Surface - Box:Cube - Move"), std::string::npos);
    EXPECT_NE(dropped[1].find("Curves - Cube - Move Points"), std::string::npos);
}

} // namespace
