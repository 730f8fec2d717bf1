// The polygonal editor's selection and drags on a 1000 × 1000 quad grid (a million vertices) seen
// whole in a front view of 1200 × 900 pixels: a click that selects a vertex and a rectangle over a
// quarter of the grid, each with its record and refresh, in vertex and face mode; the press and
// start of a Move drag of 100,000 selected vertices, and one step of it.
// The view answers the picks as the program's views do: the view's maths from its record, built once
// for each run of pick tests, and the raster's pick tests.

#include "core/QorHistoryManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "raster/QorEditorView.h"
#include "raster/QorPickTests.h"
#include "raster/QorViewMath.h"
#include "raster/tools/QorEditorTools.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorViewEvent.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/EditableNode.h"
#include "support/GridMesh.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

namespace S = QorPolyEditSelection;

constexpr int kWidth = 1200;
constexpr int kHeight = 900;

// A front view on the grid ([-2, 2]²) that tests its picks through the view maths, as a view does.
class MeasuredFrontView : public QorEditorView {
public:
    MeasuredFrontView() {
        record_.viewType = QorViewState::kTypeFront;
        record_.centre = QorVector(0.0, 0.0, 0.0, 1.0);
        record_.zoom = QorVector(0.005, 0.005, 0.005, 0.0);
        QorViewMath::UpdateViewMatrices(record_, eye_, kWidth, kHeight);
    }
    QorViewMath Math() const { return QorViewMath(record_, kWidth, kHeight, eye_); }
    double GetZoom() const override { return Math().GetZoom(); }
    double GetGizmoScale() const override { return Math().GetGizmoScale(); }
    const QorViewState& GetViewRecord() const override { return record_; }
    QorVector ScreenToWorld(int32_t x, int32_t y) const override { return Math().ScreenToWorld(x, y); }
    std::array<int32_t, 2> WorldToScreen(const QorVector& p) const override {
        const std::array<int, 2> s = Math().WorldToScreen(p);
        return {s[0], s[1]};
    }
    QorVector WorldToNormalized(const QorVector& p) const override { return Math().WorldToNormalized(p); }
    QorVector ScreenDeltaToWorld(double dx, double dy) const override { return Math().ScreenDeltaToWorld(dx, dy); }
    std::array<bool, 3> GetFreeAxes() const override { return Math().GetFreeAxes(); }
    bool PickTestPoint(QorPickRequest& request, const QorVector& p) override {
        if (run_ != nullptr)
            return run_->tests.PickTestPoint(request, p);
        const QorViewMath math = Math();
        return QorPickTests(record_, math).PickTestPoint(request, p);
    }
    bool PickTestSegment(QorPickRequest& request, const QorVector& a, const QorVector& b) override {
        if (run_ != nullptr)
            return run_->tests.PickTestSegment(request, a, b);
        const QorViewMath math = Math();
        return QorPickTests(record_, math).PickTestSegment(request, a, b);
    }
    void BeginPickRun() override {
        if (depth_++ == 0)
            run_ = std::make_unique<Run>(record_, Math());
    }
    void EndPickRun() override {
        if (depth_ > 0 && --depth_ == 0)
            run_.reset();
    }
    const QorPickTests* GetPickRunTests() const override { return run_ != nullptr ? &run_->tests : nullptr; }
    QorVector SnapTranslation(const QorVector&, const QorVector& delta) override { return delta; }
    double SnapAngle(double degrees) override { return degrees; }
    double SnapScale(double factor) override { return factor; }
    void DrawPoint(double, double, double, const QorColor&) override {}
    void DrawLine(const QorVector&, const QorVector&, double, const QorColor&) override {}
    void Redraw(bool) override {}
    bool IsAxisHandleDrag() const override { return false; }
    int32_t GetDragState() const override { return dragState; }
    double GetDragAngle() const override { return 0.0; }
    QorVector GetSnapRemainder() const override { return QorVector(); }
    int32_t GetDraggedNode() const override { return -1; }

    int32_t dragState = 0;

private:
    struct Run {
        Run(const QorViewState& state, const QorViewMath& viewMath) : math(viewMath), tests(state, math) {}
        const QorViewMath math;
        const QorPickTests tests;
    };
    QorViewState record_;
    QorViewEye eye_;
    std::unique_ptr<Run> run_;
    int depth_ = 0;
};

struct Scene {
    Scene() : global(engine.GetGlobal()) {
        bench_support::EditableNode made = bench_support::MakeEditableNode(global, "Grid");
        node = made.node;
        QorSurfaceInfoList& records = node->GetSurfaceInfos();
        grid = bench_support::MakeGridMesh(1000, &records).release();
        grid->SetSurfaceInfoId(records.Add(new QorSurfaceInfo(&records, QorSurface::kPolygonal, "Grid")));
        made.object->AddSurface(grid);
        made.Finish();
        global.GetWorld()->GetRoot()->UpdateTransform();
        global.GetHistory().SetDepth(16);
        QorEditorTools::Install(global);
        QorStructGlobal::Global()->SetTool(0);
        bridge = dynamic_cast<QorEditorBridgePolygonal*>(global.GetEditorBridge(QorEditorBridge::kKindPolygonal));
        editor = std::make_unique<CQorEditEditorPolygonal>(*bridge, node, made.object, grid);
        global.OpenEditor(QorEditorBridge::kKindPolygonal, editor.get(), node->GetId(), grid->GetSurfaceInfoId());
        bridge->selectionOperation = S::kSet;
    }
    ~Scene() {
        global.CloseEditor();
        editor.reset();
        global.GetHistory().Clear();
    }

    QorEngine engine;
    QorGlobal& global;
    QorWorldNode* node = nullptr;
    QorSurfacePolygonal* grid = nullptr;
    QorEditorBridgePolygonal* bridge = nullptr;
    std::unique_ptr<CQorEditEditorPolygonal> editor;
};

// Made on first use and gone before the application: the editor is a widget.
Scene* g_scene = nullptr;

Scene& World() {
    if (g_scene == nullptr)
        g_scene = new Scene;
    return *g_scene;
}

// A Set click alternating between two vertices near the middle, so each click selects anew.
void ClickPick(benchmark::State& state) {
    Scene& scene = World();
    scene.bridge->elementMode = static_cast<int32_t>(state.range(0));
    MeasuredFrontView view;
    const auto a = view.WorldToScreen(scene.grid->GetVertices()[500 * 1001 + 500].position);
    const auto b = view.WorldToScreen(scene.grid->GetVertices()[520 * 1001 + 520].position);
    bool first = true;
    for (auto _ : state) {
        const auto& at = first ? a : b;
        scene.editor->PickPoint(&view, at[0], at[1], true);
        first = !first;
    }
    state.counters["selected"] = S::Count(*scene.grid, scene.bridge->elementMode).selected;
}
BENCHMARK(ClickPick)->Arg(S::kVertices)->Arg(S::kFaces)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A Set rectangle over the grid's lower-left quarter and over its upper-right one, in turn.
void RectanglePick(benchmark::State& state) {
    Scene& scene = World();
    scene.bridge->elementMode = static_cast<int32_t>(state.range(0));
    MeasuredFrontView view;
    const auto low = view.WorldToScreen(QorVector(-2.05, -2.05, 0.0, 1.0));
    const auto mid = view.WorldToScreen(QorVector(0.0, 0.0, 0.0, 1.0));
    const auto high = view.WorldToScreen(QorVector(2.05, 2.05, 0.0, 1.0));
    bool first = true;
    for (auto _ : state) {
        if (first)
            scene.editor->PickRect(&view, low[0], low[1], mid[0], mid[1]);
        else
            scene.editor->PickRect(&view, mid[0], mid[1], high[0], high[1]);
        first = !first;
    }
    state.counters["selected"] = S::Count(*scene.grid, scene.bridge->elementMode).selected;
}
BENCHMARK(RectanglePick)->Arg(S::kVertices)->Arg(S::kFaces)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Every tenth vertex selected, whole-refreshed, with the Move tool and the Add operation: a press
// on a selected vertex keeps the selection and starts a drag of 100,000 vertices.
void SelectEveryTenth(Scene& scene) {
    scene.bridge->elementMode = S::kVertices;
    scene.bridge->selectionOperation = S::kAdd;
    auto& vertices = scene.grid->GetVertices();
    for (size_t v = 0; v < vertices.size(); ++v)
        S::SetSelected(vertices[v], v % 10 == 0);
    scene.editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
    QorStructGlobal::Global()->SetTool(1);
}

void Restore(Scene& scene) {
    QorStructGlobal::Global()->SetTool(0);
    scene.bridge->selectionOperation = S::kSet;
}

// A press on the grid's centre vertex, which the every-tenth selection holds.
QorViewEvent PressOnCentre(Scene& scene, const MeasuredFrontView& view) {
    const auto at = view.WorldToScreen(scene.grid->GetVertices()[500 * 1001 + 500].position);
    QorViewEvent press;
    press.x = at[0];
    press.y = at[1];
    return press;
}

// The press on a selected vertex (its click pick included) and the drag's start: the moved
// vertices, the local normal pass's incidence and the drag's element record. The release after
// it, which moved nothing, is not timed.
void DragStart(benchmark::State& state) {
    Scene& scene = World();
    SelectEveryTenth(scene);
    MeasuredFrontView view;
    const QorViewEvent press = PressOnCentre(scene, view);
    for (auto _ : state) {
        scene.editor->ViewLButtonDown(&view, press);
        scene.editor->BeginDrag(&view, 1);
        state.PauseTiming();
        scene.editor->ViewLButtonUp(&view, press);
        state.ResumeTiming();
    }
    state.counters["selected"] = S::Count(*scene.grid, S::kVertices).selected;
    Restore(scene);
}
BENCHMARK(DragStart)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One Move step of the 100,000 vertices, a pixel right or left in turn: the positions, the local
// normal pass and the world copy's moved vertices (the display mesh's rewrite is
// bench_poly_editor_tools' MoveStepWithDisplay100k).
void DragStep(benchmark::State& state) {
    Scene& scene = World();
    SelectEveryTenth(scene);
    MeasuredFrontView view;
    const QorViewEvent press = PressOnCentre(scene, view);
    scene.editor->ViewLButtonDown(&view, press);
    scene.editor->BeginDrag(&view, 1);
    view.dragState = 50;
    int32_t dx = 1;
    int32_t total = 0;
    for (auto _ : state) {
        total += dx;
        scene.editor->ViewMouseMove(&view, press, dx, 0, total, 0);
        dx = -dx;
    }
    view.dragState = 0;
    // After the timed loop.
    scene.editor->ViewLButtonUp(&view, press);
    Restore(scene);
}
BENCHMARK(DragStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
