// The polygonal loft through a node's stack: 100 section Curves nodes of 1,000 control points each
// (wavy rings), every section sampled at 1,000 points, so each evaluation builds 100,000 vertices.
// Also the NURBS loft over 20 sections of 64 samples, whose interpolation dominates.

#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrLoftNURBS.h"
#include "constructors/QorModifierCtrLoftPoly.h"
#include "core/QorResourceManager.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

// Builds a world whose loft node takes its sections from separate curve nodes, then times
// evaluating the loft's stack again and again. Each section is a closed wavy ring with its own
// phase and height, evaluated once here so that its curve is ready when the loft reads it. The
// loft stores its sections by node id in the order they are added. Loft is a template because the
// polygonal and NURBS constructors offer the same Create, AddSource and curveSegments members.
QorWorldNode* AddSection(QorWorld& world, QorResourceManager& resources, int index, int points) {
    auto* node = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf, 18,
                                  QorNodeProperties::CreateForTag(QorNodeProperties::kTagCurves));
    world.GetRoot()->AddChild(node);
    QorModifierStack& stack = node->GetStack();
    auto* ctor = static_cast<QorModifierCtrCurves*>(QorModifierCtrCurves::Create(&stack, 0));
    stack.Append(ctor, ctor->GetDescriptor(), -1);
    QorCurves* curves = QorModifierCtrCurves::CreateCurves(node);
    resources.Add(curves);
    ctor->SetResource(curves);
    auto* curve = new QorCurve();
    // Degree 1 joins the control points with straight lines, and clamped knots make the curve
    // start and end exactly on the outer points.
    curve->SetDegree(1);
    curve->SetKnotType(QorCurve::kClampedKnots);
    for (int i = 0; i < points; ++i) {
        // Dividing by points - 1 puts the last point on the full circle, over the first: with
        // 1,000 points, i = 999 gives 2 pi. At least two points are needed, or this divides zero
        // by zero.
        const double a = 2 * 3.141592653589793 * i / (points - 1);
        // Seven waves swing the radius between 0.9 and 1.1, and a whole number of waves lets the
        // ring close. The index shifts the phase, so neighbouring sections differ.
        const double r = 1.0 + 0.1 * std::sin(7 * a + index);
        QorControlPoint point;
        point.SetPosition(QorVector(r * std::cos(a), r * std::sin(a), 0.1 * index, 1.0));
        curve->AddControlPoint(point);
    }
    // The knot vector depends on the number of control points, so it is rebuilt after the last one
    // is added.
    curve->RebuildKnots();
    curves->AddCurve(curve);
    stack.Evaluate();
    return node;
}

template <typename T> void Loft(benchmark::State& state, int sections, int points, int32_t segments) {
    QorResourceManager resources(nullptr);
    QorWorld world(nullptr);
    // The manager is declared before the world and therefore outlives it. The world receives it
    // before any node is made.
    world.SetResourceManager(&resources);
    auto* node =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
    world.GetRoot()->AddChild(node);
    QorModifierStack& stack = node->GetStack();
    auto* loft = static_cast<T*>(T::Create(&stack, 0));
    stack.Append(loft, loft->GetDescriptor(), -1);
    for (int i = 0; i < sections; ++i)
        loft->AddSource(AddSection(world, resources, i, points)->GetId());
    // Segments are one fewer than samples: 999 segments give 1,000 points per section.
    loft->curveSegments = segments;
    for (auto _ : state) {
        stack.Evaluate();
        benchmark::DoNotOptimize(stack.GetFinalResultId());
    }
    // Worked out from the arguments and not counted in the mesh: 100 * (999 + 1) = 100,000 for the
    // polygonal loft, 20 * (63 + 1) = 1,280 for the NURBS one.
    state.counters["vertices"] = static_cast<double>(sections) * (segments + 1);
    // The loft's stack is emptied and its node removed while the world and the resource manager
    // are both alive.
    stack.Clear();
    world.GetRoot()->RemoveChildById(node->GetId(), true);
}

void BM_PolygonalLoft100x1000(benchmark::State& state) {
    Loft<QorModifierCtrLoftPoly>(state, 100, 1000, 999);
}
BENCHMARK(BM_PolygonalLoft100x1000)->Unit(benchmark::kMillisecond);

void BM_NURBSLoft20x64(benchmark::State& state) {
    Loft<QorModifierCtrLoftNURBS>(state, 20, 1000, 63);
}
BENCHMARK(BM_NURBSLoft20x64)->Unit(benchmark::kMillisecond);

} // namespace
