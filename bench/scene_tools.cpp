// The copying tools on a polyCube, as their dialogs drive them: re-placing 1,000 circular copies (a
// spinner drag on the radius), a count change that makes 1,000 new copies, a 10 × 10 × 10 cubic
// array, and spacing 1,000 copies along a curve. memory_per_copy is the heap a copy takes (the
// node, its stack and its result), measured once by the heap's allocated bytes.

#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrCurves.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorControlPoint.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorToolArrayCircular.h"
#include "scenetools/QorToolArrayCubic.h"
#include "scenetools/QorToolSpacing.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// Times the copying tools by building a Scene for each benchmark, giving the tool a context of
// pointers into it, setting the tool's public fields and calling Compute. The Scene is declared
// before the tool, so the tool is destroyed first, while those pointers still hold. Revert stays
// outside the timed work: after the loop, or in a paused stretch of it.
constexpr int kCopies = 1000;

// A started engine with a polyCube selected.
struct Scene {
    // The handlers are constructed before this body runs, since the body already executes script
    // commands. The name Box matters later: BM_Spacing finds the node by it.
    Scene() : global(engine.GetGlobal()), handlers(global) {
        global.CreateDefaultScene();
        global.GetScriptManager().Execute(QorString("create polyCube Box"));
        global.GetScriptManager().Execute(QorString("select Box"));
    }
    // Runs while the engine and the handlers still exist; the members are destroyed after it, in
    // reverse order of declaration.
    ~Scene() { global.GetHistory().Clear(); }
    QorSceneToolContext Context() {
        return {global.GetWorld(), &global.GetSelection(), &global.GetHistory(), &global.GetBus()};
    }
    // A Curves node with one straight curve of 100 units along x.
    int32_t AddLine() {
        QorWorld& world = *global.GetWorld();
        auto* node = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf, 18,
                                      QorNodeProperties::CreateForTag(QorNodeProperties::kTagCurves));
        world.GetRoot()->AddChild(node);
        const QorModifierDescriptor* descriptor =
            QorModifierStack::GetRegistry().FindByClassId(QorModifierCtrCurves::kClassId);
        auto* ctor = static_cast<QorModifierCtrCurves*>(descriptor->Create(&node->GetStack(), 0));
        node->GetStack().Append(ctor, descriptor, -1);
        QorCurves* curves = QorModifierCtrCurves::CreateCurves(node);
        global.GetResourceManager().Add(curves);
        ctor->SetResource(curves);
        auto* curve = new QorCurve();
        curve->SetDegree(1);
        curve->SetKnotType(QorCurve::kClampedKnots);
        // The middle point is at z = 20, so at degree 1 the curve is two legs of sqrt(50² + 20²),
        // about 53.9 units each and 107.7 in all.
        for (double x : {0.0, 50.0, 100.0}) {
            QorControlPoint point;
            point.SetPosition(QorVector(x, 0.0, x == 50.0 ? 20.0 : 0.0, 1.0));
            curve->AddControlPoint(point);
        }
        // A knot vector depends on the degree and the number of points, so it is rebuilt once all
        // three points are in.
        curve->RebuildKnots();
        curves->AddCurve(curve);
        node->GetStack().Evaluate();
        return node->GetId();
    }

    QorEngine engine;
    QorGlobal& global;
    QorCommandHandlers handlers;
};

// The bytes the heap has handed out.
double HeapBytes() {
    // uordblks leaves out blocks that malloc serves through mmap. The fields of mallinfo2 are
    // size_t, so large heaps do not wrap.
    return static_cast<double>(mallinfo2().uordblks);
}

void BM_CircularReplace(benchmark::State& state) {
    Scene scene;
    QorToolArrayCircular tool(scene.Context());
    tool.count = kCopies + 1;
    const double before = HeapBytes();
    // The first Compute makes the copies, between the two heap readings and before the loop, so
    // the loop times only moving them.
    tool.Compute();
    const double after = HeapBytes();
    double radius = 1.0;
    for (auto _ : state) {
        radius += 0.01;
        tool.radius = radius;
        tool.Compute();
    }
    state.counters["memory_per_copy_KiB"] = (after - before) / 1024.0 / kCopies;
    tool.Revert();
}
BENCHMARK(BM_CircularReplace)->Unit(benchmark::kMillisecond);

void BM_CircularCountChange(benchmark::State& state) {
    Scene scene;
    QorToolArrayCircular tool(scene.Context());
    bool more = false;
    for (auto _ : state) {
        // The count alternates between 1001 and 1002, so no Compute sees the count of the one
        // before.
        more = !more;
        tool.count = kCopies + (more ? 1 : 2);
        tool.Compute();
    }
    tool.Revert();
}
BENCHMARK(BM_CircularCountChange)->Unit(benchmark::kMillisecond);

void BM_Cubic10x10x10(benchmark::State& state) {
    Scene scene;
    QorToolArrayCubic tool(scene.Context());
    for (auto _ : state) {
        tool.count = {10, 10, 10};
        tool.Compute();
        // Taking the array away is untimed, and each timed Compute starts again from the lone
        // cube.
        state.PauseTiming();
        tool.Revert();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Cubic10x10x10)->Unit(benchmark::kMillisecond);

void BM_Spacing(benchmark::State& state) {
    Scene scene;
    const int32_t line = scene.AddLine();
    scene.global.GetSelection().SelectOnly(scene.global.GetWorld()->FindNodeByName("Box", false)->GetId());
    QorToolSpacing tool(scene.Context());
    tool.curveNodeId = line;
    tool.count = kCopies + 1;
    tool.Compute();
    double offset = 0.0;
    for (auto _ : state) {
        // Sweeps from 0.1 to about 10.1, then drops to 0, so the offset differs from the previous
        // one on every pass.
        offset = offset > 10.0 ? 0.0 : offset + 0.1;
        tool.startOffset = offset;
        tool.Compute();
    }
    tool.Revert();
}
BENCHMARK(BM_Spacing)->Unit(benchmark::kMillisecond);

} // namespace
