// Evaluating a transformation stack on a mesh of about 100,000 vertices: the editable-resource
// constructor at entry 0 hands out a copy of its held Object, and each point deformer after it
// copies the surface, moves every vertex and rebuilds the normals. The entries argument gives the
// stack's length, the second the threads (0: the machine's); the difference between lengths is the
// share of one deformer stage.

#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorResourceManager.h"
#include "platform/QorParallelFor.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

// Sets up one node whose stack holds a mesh constructor followed by a chosen number of wave
// deformers, then times the evaluation of the whole stack. The grid is built once and held by an
// object in the resource manager, from which the constructor at entry 0 takes its surface. Thread
// count is a global setting, so the benchmark sets it before the loop and resets it afterwards.
constexpr int kSide = 316; // (316 + 1)^2 = 100,489 vertices

class WaveDeformer : public QorModifier {
public:
    explicit WaveDeformer(QorModifierStack* owner) : QorModifier(owner, nullptr, 0) {}
    // Only z changes, by at most 0.01. As x stays the same, the shifts of successive stages add
    // up: ten entries hold nine deformers and move a point by up to 0.09.
    QorVector DeformPoint(const QorVector& p) const override {
        return QorVector(p.x, p.y, p.z + 0.01 * std::sin(p.x * 0.1), p.w);
    }
    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override {
        return DeformPolygonalSurface(surface);
    }
};

// Builds a flat grid of side by side unit quads facing +z, each split into two triangles. A side
// of 316 gives 99,856 quads and 199,712 triangles. The caller owns the returned surface until it
// is added to an object.
QorSurfacePolygonal* Grid(QorSurfaceInfoList* list, int side) {
    auto* mesh = new QorSurfacePolygonal(list);
    mesh->AllocateMesh((side + 1) * (side + 1), 2 * side * side, side * side, 0, 0);
    for (int y = 0; y <= side; ++y) {
        for (int x = 0; x <= side; ++x)
            mesh->GetVertices()[static_cast<size_t>(y * (side + 1) + x)].Set(QorVector(x, y, 0), QorVector(0, 0, 1),
                                                                             0.0f, 0.0f, 0.0f);
    }
    int32_t t = 0;
    int32_t f = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Index of the quad's corner at (x, y); a row is side + 1 vertices long. With side 316
            // the first quad is 0, 1, 318, 317, split along 0 to 318 into triangles that wind the
            // same way.
            const int32_t a = y * (side + 1) + x;
            mesh->GetTriangles()[static_cast<size_t>(t)].Set(a, a + 1, a + side + 2);
            mesh->GetTriangles()[static_cast<size_t>(t + 1)].Set(a, a + side + 2, a + side + 1);
            mesh->GetFaces()[static_cast<size_t>(f++)].SetQuad(a, a + 1, a + side + 2, a + side + 1, t, t + 1);
            // Advanced only after the quad has recorded t and t + 1 as its own triangles.
            t += 2;
        }
    }
    mesh->UpdateMesh(0);
    return mesh;
}

void StackEvaluation(benchmark::State& state) {
    // Declared before the world, which keeps a pointer to it, so it is destroyed after the world.
    QorResourceManager resources(nullptr);
    QorWorld world(nullptr);
    world.SetResourceManager(&resources);
    auto* node =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
    world.GetRoot()->AddChild(node);
    QorModifierStack& stack = node->GetStack();

    auto* object = new QorObject(&world, node->GetId());
    auto* record = new QorSurfaceInfo(&node->GetSurfaceInfos(), QorSurface::kPolygonal, "Grid");
    QorSurfacePolygonal* grid = Grid(&node->GetSurfaceInfos(), kSide);
    grid->SetSurfaceInfoId(node->GetSurfaceInfos().Add(record));
    object->AddSurface(grid);
    resources.Add(object);
    auto* constructor = static_cast<QorModifierCtrCollapsed*>(QorModifierCtrCollapsed::Create(&stack, 0));
    constructor->SetResource(object);
    stack.Append(constructor, constructor->GetDescriptor(), -1);
    // Starts at 1 because the constructor already fills entry 0; an entries argument of 1
    // therefore times the constructor alone.
    for (int64_t i = 1; i < state.range(0); ++i)
        stack.Append(new WaveDeformer(&stack), nullptr, -1);
    // One evaluation outside the timing, so the loop measures repeated evaluations and not the
    // first.
    stack.Evaluate();

    QorParallel::SetThreadCount(static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        stack.Evaluate();
        benchmark::DoNotOptimize(stack.GetFinalResultId());
    }
    QorParallel::SetThreadCount(0);
    state.counters["vertices"] = (kSide + 1) * (kSide + 1);
    stack.Clear();
    world.GetRoot()->RemoveChildById(node->GetId(), true);
}
// Six runs, three lengths by two thread settings. The time for 10 entries less that for 2, divided
// by 8, is the cost of one deformer.
BENCHMARK(StackEvaluation)
    ->ArgsProduct({{1, 2, 10}, {1, 0}})
    ->ArgNames({"entries", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
