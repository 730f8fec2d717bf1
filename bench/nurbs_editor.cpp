// The NURBS editor on a sheet of 400 bicubic patches (a 20 × 20 grid of 4 × 4-point patches
// sharing their borders) at display quality Normal: one Move step of one patch's points (goal
// 5 ms) and of every point (goal 33 ms), each the whole refresh a drag step makes (the touched
// patches tessellated again, the world copy, the pages) with the views' display mesh brought up
// to date as the next frame's draw command does it (without a GL context: no upload); a click that
// selects a control point (goal 10 ms) with its undo record and refresh; and a drag's start, which
// opens the drag's record.

#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorHistoryManager.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "modelling/nurbs/QorNurbsEditSelection.h"
#include "raster/QorEditorView.h"
#include "raster/QorPickList.h"
#include "raster/tools/QorEditorTools.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorObject.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorViewEvent.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/EditableNode.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLDrawCommands.h"
#include "viewport/QorGLEditedSurfaceMesh.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

namespace S = QorNurbsEditSelection;

constexpr int kPatchesPerSide = 20;
constexpr int kPointsPerSide = 3 * kPatchesPerSide + 1;
constexpr double kSpacing = 10.0;

// A front view with an identity projection at zoom 1; a point answers a click within its radius.
class FrontView : public QorEditorView {
public:
    double GetZoom() const override { return 1.0; }
    double GetGizmoScale() const override { return 96.0; }
    const QorViewState& GetViewRecord() const override { return record_; }
    QorVector ScreenToWorld(int32_t x, int32_t y) const override { return QorVector(x, y, 0.0, 1.0); }
    std::array<int32_t, 2> WorldToScreen(const QorVector& p) const override {
        return {static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
    }
    QorVector WorldToNormalized(const QorVector& p) const override { return QorVector(p.x, p.y, p.z, 1.0); }
    QorVector ScreenDeltaToWorld(double dx, double dy) const override { return QorVector(dx, -dy, 0.0, 0.0); }
    std::array<bool, 3> GetFreeAxes() const override { return {true, true, false}; }
    bool PickTestPoint(QorPickRequest& request, const QorVector& p) override {
        request.distance = std::hypot(p.x - request.worldPoint.x, p.y - request.worldPoint.y);
        request.depth = p.z;
        return request.distance < request.radius;
    }
    bool PickTestSegment(QorPickRequest&, const QorVector&, const QorVector&) override { return false; }
    QorVector SnapTranslation(const QorVector&, const QorVector& delta) override { return delta; }
    double SnapAngle(double degrees) override { return degrees; }
    double SnapScale(double factor) override { return factor; }
    void DrawPoint(double, double, double, const QorColor&) override {}
    void DrawLine(const QorVector&, const QorVector&, double, const QorColor&) override {}
    void Redraw(bool) override {}
    bool IsAxisHandleDrag() const override { return false; }
    int32_t GetDragState() const override { return CQorEditEditorNURBS::kDragMove; }
    double GetDragAngle() const override { return 0.0; }
    QorVector GetSnapRemainder() const override { return QorVector(); }
    int32_t GetDraggedNode() const override { return -1; }

private:
    QorViewState record_;
};

// Point (i, j) of the shared grid at (10 i, 10 j) with a gentle wave; patch (pi, pj) holds the
// points 3 pi .. 3 pi + 3 by 3 pj .. 3 pj + 3.
QorSurfaceNURBS* MakeSheet(QorSurfaceInfoList& records) {
    auto* sheet = new QorSurfaceNURBS(&records);
    for (int i = 0; i < kPointsPerSide; ++i) {
        for (int j = 0; j < kPointsPerSide; ++j) {
            QorControlPoint point;
            point.SetPosition(QorVector(kSpacing * i, kSpacing * j, 4.0 * std::sin(0.3 * i) * std::cos(0.2 * j), 1.0));
            sheet->GetControlPoints().push_back(point);
        }
    }
    for (int pi = 0; pi < kPatchesPerSide; ++pi) {
        for (int pj = 0; pj < kPatchesPerSide; ++pj) {
            auto* patch = new QorNURBSPatch(sheet);
            patch->SetDegreeU(3);
            patch->SetDegreeV(3);
            patch->AllocateControlGrid(4, 4);
            for (int u = 0; u < 4; ++u)
                for (int v = 0; v < 4; ++v)
                    patch->SetControlIndex(u, v, (3 * pi + u) * kPointsPerSide + 3 * pj + v);
            sheet->AddPatch(patch);
        }
    }
    sheet->SetSurfaceInfoId(records.Add(new QorSurfaceInfo(&records, QorSurface::kNURBS, "Sheet")));
    return sheet;
}

struct Scene {
    Scene() : global(engine.GetGlobal()) {
        bench_support::EditableNode made = bench_support::MakeEditableNode(global, "Sheet");
        node = made.node;
        sheet = MakeSheet(node->GetSurfaceInfos());
        made.object->AddSurface(sheet);
        made.Finish();
        global.GetWorld()->GetRoot()->UpdateTransform();
        global.GetHistory().SetDepth(16);
        QorEditorTools::Install(global);
        QorStructGlobal::Global()->SetTool(1);
        bridge = dynamic_cast<QorEditorBridgeNURBS*>(global.GetEditorBridge(QorEditorBridge::kKindNURBS));
        bridge->state.displayQuality = 1;
        editor = std::make_unique<CQorEditEditorNURBS>(*bridge, node, sheet);
        global.OpenEditor(QorEditorBridge::kKindNURBS, editor.get(), node->GetId(), sheet->GetSurfaceInfoId());
        Draw();
    }
    ~Scene() {
        global.CloseEditor();
        editor.reset();
        global.GetHistory().Clear();
        drawing.reset();
    }

    // What a view's frame does with the edited surface in Local mode: its mesh, kept or built.
    void Draw() {
        drawing->AddDrawCommand(new QorGLDrawEditedSurface(*drawing, sheet, 0));
        drawing->ClearDrawList();
    }

    // Only these patches selected, in patches mode, for a Move drag.
    void SelectPatches(int32_t first, int32_t count) {
        bridge->elementMode = S::kPatches;
        bridge->selectionOperation = S::kSet;
        S::ApplyToAll(*sheet, S::kControlPoints, S::kUnselectAll);
        S::ApplyToAll(*sheet, S::kPatches, S::kUnselectAll);
        for (int32_t i = first; i < first + count; ++i)
            S::ApplyToElement(*sheet, S::kPatches, i, S::kAdd);
        QorStructGlobal::Global()->SetTool(1);
        editor->SelectEditorTool();
        editor->UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
    }

    QorEngine engine;
    QorGlobal& global;
    std::unique_ptr<QorDrawingSystem> drawing = std::make_unique<QorDrawingSystem>();
    QorWorldNode* node = nullptr;
    QorSurfaceNURBS* sheet = nullptr;
    QorEditorBridgeNURBS* bridge = nullptr;
    std::unique_ptr<CQorEditEditorNURBS> editor;
};

// Made on first use and gone before the application: the editor is a widget.
Scene* g_scene = nullptr;

Scene& World() {
    if (g_scene == nullptr)
        g_scene = new Scene;
    return *g_scene;
}

// Steps of one pixel right and left, so the points stay where they were.
void RunSteps(benchmark::State& state, Scene& scene) {
    FrontView view;
    scene.editor->BeginDrag(&view, 1);
    const QorViewEvent event{};
    int direction = 1;
    scene.Draw();
    const int64_t before = scene.editor->GetTessellationCount();
    const int64_t builds = scene.drawing->GetMeshBuildCount();
    for (auto _ : state) {
        scene.editor->ViewMouseMove(&view, event, direction, 0, direction, 0);
        scene.Draw();
        direction = -direction;
    }
    const auto steps = static_cast<double>(state.iterations());
    state.counters["patches/step"] = static_cast<double>(scene.editor->GetTessellationCount() - before) / steps;
    state.counters["builds/step"] = static_cast<double>(scene.drawing->GetMeshBuildCount() - builds) / steps;
    scene.editor->ViewLButtonUp(&view, event);
}

// The middle patch: its points are shared with its eight neighbours.
void MoveOnePatch(benchmark::State& state) {
    Scene& scene = World();
    scene.SelectPatches(kPatchesPerSide * (kPatchesPerSide / 2) + kPatchesPerSide / 2, 1);
    RunSteps(state, scene);
}
BENCHMARK(MoveOnePatch)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void MoveAllPoints(benchmark::State& state) {
    Scene& scene = World();
    scene.SelectPatches(0, kPatchesPerSide * kPatchesPerSide);
    RunSteps(state, scene);
}
BENCHMARK(MoveAllPoints)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A Set click on a control point, alternating between two so each click selects anew: the pick,
// the record and the refresh.
void ClickControlPoint(benchmark::State& state) {
    Scene& scene = World();
    scene.bridge->elementMode = S::kControlPoints;
    scene.bridge->selectionOperation = S::kSet;
    QorStructGlobal::Global()->SetTool(0);
    scene.editor->SelectEditorTool();
    FrontView view;
    const int32_t a = static_cast<int32_t>(kSpacing * 30);
    const int32_t b = static_cast<int32_t>(kSpacing * 31);
    bool first = true;
    for (auto _ : state) {
        scene.editor->PickPoint(&view, first ? a : b, a, true);
        first = !first;
    }
    state.counters["records"] = static_cast<double>(scene.global.GetHistory().GetUndoCount());
}
BENCHMARK(ClickControlPoint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The press of a Move drag of one patch: the record of the points the drag can move.
void DragStart(benchmark::State& state) {
    Scene& scene = World();
    scene.SelectPatches(0, 1);
    FrontView view;
    const QorViewEvent event{};
    for (auto _ : state) {
        scene.editor->BeginDrag(&view, 1);
        state.PauseTiming();
        scene.editor->ViewLButtonUp(&view, event);
        state.ResumeTiming();
    }
}
BENCHMARK(DragStart)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_scene;
    return 0;
}
