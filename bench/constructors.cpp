// Building the constructors' geometry through a node's stack: a 1000 x 1000 segment plane (about a
// million vertices), a cube of 300 segments on every side (six grids of 301 x 301 vertices) and the
// primitives at 1000 x 1000 segments. Each iteration evaluates the stack once, which files a new
// Object.

#include "constructors/QorModifierCtrCone.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrCylinder.h"
#include "constructors/QorModifierCtrNURBSSphere.h"
#include "constructors/QorModifierCtrPlane.h"
#include "constructors/QorModifierCtrSphere.h"
#include "constructors/QorModifierCtrTorus.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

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

// The primitives at a high segment count, seams welded (the default) or not; the counter is the
// triangles built per second.
template <typename T> void BuildPrimitive(benchmark::State& state, const std::function<void(T&)>& set) {
    QorResourceManager resources(nullptr);
    QorWorld world(nullptr);
    world.SetResourceManager(&resources);
    auto* node =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
    world.GetRoot()->AddChild(node);
    QorModifierStack& stack = node->GetStack();
    auto* constructor = static_cast<T*>(T::Create(&stack, 0));
    set(*constructor);
    if constexpr (requires { constructor->weldSeams; })
        constructor->weldSeams = static_cast<uint8_t>(state.range(0));
    stack.Append(constructor, constructor->GetDescriptor(), -1);
    int64_t triangles = 0;
    for (auto _ : state) {
        stack.Evaluate();
        auto* object = dynamic_cast<QorObject*>(stack.GetConstructorResource());
        triangles += object != nullptr ? object->GetTriangleCount() : 0;
    }
    state.counters["triangles/s"] = benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
    stack.Clear();
    world.GetRoot()->RemoveChildById(node->GetId(), true);
}

void Sphere1000(benchmark::State& state) {
    BuildPrimitive<QorModifierCtrSphere>(state, [](QorModifierCtrSphere& s) {
        s.verticalSegments = 1000;
        s.horizontalSegments = 1000;
    });
}
BENCHMARK(Sphere1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Torus1000(benchmark::State& state) {
    BuildPrimitive<QorModifierCtrTorus>(state, [](QorModifierCtrTorus& t) {
        t.majorSegments = 1000;
        t.minorSegments = 1000;
    });
}
BENCHMARK(Torus1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Cylinder1000(benchmark::State& state) {
    BuildPrimitive<QorModifierCtrCylinder>(state, [](QorModifierCtrCylinder& c) {
        c.radiusSegments = 1000;
        c.heightSegments = 1000;
        c.capsSegments = 1000;
    });
}
BENCHMARK(Cylinder1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Cone1000(benchmark::State& state) {
    BuildPrimitive<QorModifierCtrCone>(state, [](QorModifierCtrCone& c) {
        c.radiusSegments = 1000;
        c.heightSegments = 1000;
        c.capSegments = 1000;
    });
}
BENCHMARK(Cone1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The largest NURBS sphere the panel allows: the interpolation's dense solves dominate.
void NURBSSphere128(benchmark::State& state) {
    BuildPrimitive<QorModifierCtrNURBSSphere>(state, [](QorModifierCtrNURBSSphere& s) {
        s.verticalControlPoints = 128;
        s.horizontalControlPoints = 128;
    });
}
BENCHMARK(NURBSSphere128)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
