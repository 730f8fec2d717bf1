// The curves editor on a text-like Curves of 500 cubic curves of 20 points each, at display quality
// Normal: one Move step of one curve's points (goal 5 ms) and of every curve (goal 16 ms), each the
// whole refresh a drag step makes (display bits, the changed curves' arc-length tables, the world
// copy).

#include "constructors/QorEditableResource.h"
#include "constructors/QorModifierCtrCurves.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "modelling/curves/CQorEditEditorCurves.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "raster/QorEditorView.h"
#include "raster/QorPickList.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kCurves = 500;
constexpr int kPoints = 20;

// A front view with an identity projection at zoom 1: all a drag step asks of it.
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
    bool PickTestPoint(QorPickRequest&, const QorVector&) override { return false; }
    bool PickTestSegment(QorPickRequest&, const QorVector&, const QorVector&) override { return false; }
    QorVector SnapTranslation(const QorVector&, const QorVector& delta) override { return delta; }
    double SnapAngle(double degrees) override { return degrees; }
    double SnapScale(double factor) override { return factor; }
    void DrawPoint(double, double, double, const QorColor&) override {}
    void DrawLine(const QorVector&, const QorVector&, double, const QorColor&) override {}
    void Redraw(bool) override {}
    bool IsAxisHandleDrag() const override { return false; }
    int32_t GetDragState() const override { return 50; }
    double GetDragAngle() const override { return 0.0; }
    QorVector GetSnapRemainder() const override { return QorVector(); }
    int32_t GetDraggedNode() const override { return -1; }

private:
    QorViewState record_;
};

struct Scene {
    Scene() : global(engine.GetGlobal()) {
        global.CreateDefaultScene();
        QorWorld* world = global.GetWorld();
        QorWorldNode* root = world->GetRoot();
        node = new QorWorldNode(world, root, QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf, 18,
                                QorNodeProperties::CreateForTag(QorNodeProperties::kTagCurves));
        node->SetName("Text");
        root->AddChild(node);
        auto* ctr = static_cast<QorModifierCtrCurves*>(QorModifierCtrCurves::Create(&node->GetStack(), 0));
        node->GetStack().Append(ctr, ctr->GetDescriptor(), -1);
        QorCurves* curves = QorModifierCtrCurves::CreateCurves(node);
        global.GetResourceManager().Add(curves);
        ctr->SetResource(curves);
        // Glyph outlines on a grid of 25 × 20 cells: a wobbly loop of 20 points in each.
        for (int c = 0; c < kCurves; ++c) {
            auto* curve = new QorCurve();
            curve->SetDegree(3);
            const double cx = 10.0 * (c % 25);
            const double cy = 12.0 * (c / 25);
            for (int i = 0; i < kPoints; ++i) {
                const double a = 6.283185307179586 * i / kPoints;
                const double r = 3.0 + std::sin(3.0 * a + c);
                QorControlPoint point;
                point.SetPosition(QorVector(cx + r * std::cos(a), cy + 1.3 * r * std::sin(a), 0.0, 1.0));
                curve->AddControlPoint(point);
            }
            curve->RebuildKnots();
            curve->RebuildSpans();
            curves->AddCurve(curve);
        }
        node->GetStack().Evaluate();
        root->UpdateTransform();
        bridge = dynamic_cast<QorEditorBridgeCurves*>(global.GetEditorBridge(QorEditorBridge::kKindCurves));
        bridge->state.displayQuality = 1;
        editor = std::make_unique<CQorEditEditorCurves>(*bridge, node, curves);
        global.OpenEditor(QorEditorBridge::kKindCurves, editor.get(), node->GetId(), -1);
    }
    ~Scene() {
        global.CloseEditor();
        editor.reset();
    }

    QorEngine engine;
    QorGlobal& global;
    QorWorldNode* node = nullptr;
    QorEditorBridgeCurves* bridge = nullptr;
    std::unique_ptr<CQorEditEditorCurves> editor;
};

// Made on first use and gone before the application: the editor is a widget.
Scene* g_scene = nullptr;

Scene& World() {
    if (g_scene == nullptr)
        g_scene = new Scene;
    return *g_scene;
}

// Steps of one pixel right and left, so the curves stay where they were.
void RunSteps(benchmark::State& state, Scene& scene) {
    FrontView view;
    scene.editor->BeginDrag(&view, 1);
    int direction = 1;
    for (auto _ : state) {
        scene.editor->DragTranslate(&view, direction, 0, direction, 0);
        direction = -direction;
    }
    state.counters["tables"] = static_cast<double>(scene.editor->GetTableBuildCount());
}

void MoveOneCurve(benchmark::State& state) {
    namespace S = QorCurvesEditSelection;
    Scene& scene = World();
    scene.bridge->elementMode = S::kPoints;
    QorCurves& curves = *scene.editor->GetCurves();
    S::SetCurrentCurve(curves, 0);
    scene.editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
    S::ApplyToAll(curves, 0, S::kPoints, S::kSelectAll);
    scene.editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
    RunSteps(state, scene);
}
BENCHMARK(MoveOneCurve)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void MoveAllCurves(benchmark::State& state) {
    namespace S = QorCurvesEditSelection;
    Scene& scene = World();
    scene.bridge->elementMode = S::kCurves;
    S::ApplyToAll(*scene.editor->GetCurves(), -1, S::kCurves, S::kSelectAll);
    scene.editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
    RunSteps(state, scene);
}
BENCHMARK(MoveAllCurves)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
