// Paints of the main window's four OpenGL views under Xvfb (Mesa llvmpipe) over one curves node of
// 150 circles, with the curves editor closed (/0) and open on the node (/1). A paint is one pane's
// whole cycle up to the window's flush; the goal is the open editor within twice the closed one.

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "app/CQorEditView.h"
#include "constructors/QorModifierCtrCurves.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "modelling/curves/CQorEditEditorCurves.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "viewport/QorDrawingSystem.h"

#include "support/MainWindowProgram.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

constexpr int kCircles = 150;
constexpr int kCirclePoints = 8;

struct CurvesProgram : vantor_bench::MainWindowProgram {
    QorWorldNode* node = nullptr;
    QorCurves* curves = nullptr;
    std::unique_ptr<CQorEditEditorCurves> editor;

    ~CurvesProgram() override { CloseEditor(); }

    // 150 circles of 8 cubic control points on a 15 × 10 grid around the origin, sampled at the
    // editor's Normal quality so the closed node shows the same curves.
    void AddCircles() {
        QorWorld* world = Global().GetWorld();
        QorWorldNode* root = world->GetRoot();
        node = new QorWorldNode(world, root, QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf, 18,
                                QorNodeProperties::CreateForTag(QorNodeProperties::kTagCurves));
        node->SetName("Circles");
        root->AddChild(node);
        auto* ctr = static_cast<QorModifierCtrCurves*>(QorModifierCtrCurves::Create(&node->GetStack(), 0));
        node->GetStack().Append(ctr, ctr->GetDescriptor(), -1);
        curves = QorModifierCtrCurves::CreateCurves(node);
        Global().GetResourceManager().Add(curves);
        ctr->SetResource(curves);
        for (int c = 0; c < kCircles; ++c) {
            auto* curve = new QorCurve();
            curve->SetDegree(3);
            const double cx = 0.5 * (c % 15 - 7);
            const double cy = 0.5 * (c / 15 - 5);
            for (int i = 0; i < kCirclePoints; ++i) {
                const double a = 6.283185307179586 * i / kCirclePoints;
                QorControlPoint point;
                point.SetPosition(QorVector(cx + 0.2 * std::cos(a), cy + 0.2 * std::sin(a), 0.0, 1.0));
                curve->AddControlPoint(point);
            }
            curve->RebuildKnots();
            curve->RebuildSpans();
            curve->BuildLengthTable(1);
            curves->AddCurve(curve);
        }
        node->GetStack().Evaluate();
        root->UpdateTransform();
        curves->SetChanged(true);
        // Every view frames the circles.
        for (CQorEditView* view : app->GetMainFrame()->GetViews()) {
            QorViewState* state = view->GetViewState();
            state->centre = QorVector(0.0, 0.0, 0.0, 1.0);
            state->zoom = QorVector(0.02, 0.02, 0.02, 0.0);
        }
    }
    void OpenEditor() {
        auto* bridge = dynamic_cast<QorEditorBridgeCurves*>(Global().GetEditorBridge(QorEditorBridge::kKindCurves));
        bridge->state.displayQuality = 1;
        editor = std::make_unique<CQorEditEditorCurves>(*bridge, node, curves);
        Global().OpenEditor(QorEditorBridge::kKindCurves, editor.get(), node->GetId(), -1);
    }
    void CloseEditor() {
        if (editor == nullptr)
            return;
        Global().CloseEditor();
        editor.reset();
    }
};

} // namespace

static void BM_CurvesEditorFourViewsPaint(benchmark::State& state) {
    CurvesProgram program;
    if (!program.Start()) {
        state.SkipWithError("no OpenGL views");
        return;
    }
    program.AddCircles();
    if (state.range(0) != 0)
        program.OpenEditor();
    program.PaintAll();
    QorDrawingSystem* system = program.Global().GetDrawingSystem();
    const int64_t builds = system != nullptr ? system->GetMeshBuildCount() : 0;
    QElapsedTimer loop;
    loop.start();
    for (auto _ : state)
        program.PaintAll();
    const double elapsed = static_cast<double>(loop.nsecsElapsed()) * 1e-6;
    state.counters["per_view_ms"] = elapsed / (4.0 * static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
    // A steady frame rebuilds no display mesh.
    state.counters["mesh_builds"] = static_cast<double>(system != nullptr ? system->GetMeshBuildCount() - builds : 0);
}
BENCHMARK(BM_CurvesEditorFourViewsPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
