// Building the plane and the cube constructors' geometry through a node's stack: a 1000 x 1000
// segment plane (about a million vertices) and a cube of 300 segments on every side (six grids
// of 301 x 301 vertices). Each iteration evaluates the stack once, which files a new Object.

#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrPlane.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

template <typename T> void BuildThroughTheStack(benchmark::State& state, int32_t segments) {
    QorResourceManager resources(nullptr);
    QorWorld world(nullptr);
    world.SetResourceManager(&resources);
    auto* node =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
    world.GetRoot()->AddChild(node);
    QorModifierStack& stack = node->GetStack();
    auto* constructor = static_cast<T*>(T::Create(&stack, 0));
    constructor->widthSegments = segments;
    constructor->depthSegments = segments;
    if constexpr (requires { constructor->heightSegments; })
        constructor->heightSegments = segments;
    stack.Append(constructor, constructor->GetDescriptor(), -1);
    for (auto _ : state) {
        stack.Evaluate();
        benchmark::DoNotOptimize(stack.GetFinalResultId());
    }
    stack.Clear();
    world.GetRoot()->RemoveChildById(node->GetId(), true);
}

void Plane1000(benchmark::State& state) {
    BuildThroughTheStack<QorModifierCtrPlane>(state, 1000);
}
BENCHMARK(Plane1000)->Unit(benchmark::kMillisecond);

void Cube300(benchmark::State& state) {
    BuildThroughTheStack<QorModifierCtrCube>(state, 300);
}
BENCHMARK(Cube300)->Unit(benchmark::kMillisecond);

} // namespace
