// The polygon tessellator on large contours (a convex disc, a spiral band, a comb whose teeth make
// the sweep quadratic) and the curve sweeps at high resolutions through a node's stack.

#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrExtrudePoly.h"
#include "constructors/QorModifierCtrLatheNURBS.h"
#include "constructors/QorModifierCtrLathePoly.h"
#include "core/QorResourceManager.h"
#include "geometry/QorPolygonTessellator.h"
#include "geometry/QorSegmentTessellator.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

std::vector<QorVector> Disc(int n) {
    std::vector<QorVector> c;
    for (int i = 0; i < n; ++i)
        c.emplace_back(std::cos(2 * kPi * i / n), std::sin(2 * kPi * i / n), 0.0, 1.0);
    return c;
}

std::vector<QorVector> Spiral(int n) {
    std::vector<QorVector> inner, c;
    for (int i = 0; i < n / 2; ++i) {
        const double a = 2 * kPi * 20 * i / (n / 2 - 1), r = 1 + a / kPi;
        c.emplace_back((r + 0.5) * std::cos(a), (r + 0.5) * std::sin(a), 0.0, 1.0);
        inner.emplace_back(r * std::cos(a), r * std::sin(a), 0.0, 1.0);
    }
    c.insert(c.end(), inner.rbegin(), inner.rend());
    return c;
}

std::vector<QorVector> Comb(int n) {
    const int teeth = n / 4;
    std::vector<QorVector> c = {QorVector(0, 0, 0, 1), QorVector(2.0 * teeth - 1, 0, 0, 1)};
    for (int t = teeth - 1; t >= 0; --t) {
        c.emplace_back(2.0 * t + 1, 6, 0, 1);
        c.emplace_back(2.0 * t, 6, 0, 1);
        if (t > 0) {
            c.emplace_back(2.0 * t, 1, 0, 1);
            c.emplace_back(2.0 * t - 1, 1, 0, 1);
        }
    }
    return c;
}

void Tessellate(benchmark::State& state, std::vector<QorVector> (*shape)(int)) {
    const std::vector<QorVector> points = shape(static_cast<int>(state.range(0)));
    const int32_t count = static_cast<int32_t>(points.size());
    for (auto _ : state) {
        QorTriangulation result;
        QorPolygonTessellator tessellator;
        benchmark::DoNotOptimize(tessellator.Triangulate(1, &count, points.data(), result));
    }
    state.SetComplexityN(state.range(0));
}

void PolygonDisc(benchmark::State& state) {
    Tessellate(state, Disc);
}
void PolygonSpiral(benchmark::State& state) {
    Tessellate(state, Spiral);
}
void PolygonComb(benchmark::State& state) {
    Tessellate(state, Comb);
}

void SegmentDisc(benchmark::State& state) {
    const std::vector<QorVector> points = Disc(100000);
    const int32_t count = static_cast<int32_t>(points.size());
    for (auto _ : state) {
        QorTriangulation result;
        std::vector<QorOutlineSegment> segments;
        benchmark::DoNotOptimize(QorSegmentTessellator().Triangulate(
            1, &count, points.data(), static_cast<int32_t>(state.range(0)), true, result, segments));
    }
}

// A world with a Curves node holding one profile and an Object node with the sweep on it.
class Scene {
public:
    Scene() : resources(nullptr), world(nullptr) {
        world.SetResourceManager(&resources);
        curvesNode = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf, 18,
                                      QorNodeProperties::CreateForTag(QorNodeProperties::kTagCurves));
        world.GetRoot()->AddChild(curvesNode);
        auto* ctor = static_cast<QorModifierCtrCurves*>(QorModifierCtrCurves::Create(&curvesNode->GetStack(), 0));
        curvesNode->GetStack().Append(ctor, ctor->GetDescriptor(), -1);
        QorCurves* curves = QorModifierCtrCurves::CreateCurves(curvesNode);
        resources.Add(curves);
        ctor->SetResource(curves);
        auto* curve = new QorCurve();
        curve->SetDegree(3);
        for (int i = 0; i < 8; ++i) {
            QorControlPoint p;
            p.SetPosition(QorVector(1.0 + 0.3 * std::sin(i), i * 0.5, 0.0, 1.0));
            curve->AddControlPoint(p);
        }
        curve->RebuildKnots();
        curves->AddCurve(curve);
        curvesNode->GetStack().Evaluate();
        objectNode =
            new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
        world.GetRoot()->AddChild(objectNode);
    }
    ~Scene() {
        objectNode->GetStack().Clear();
        world.GetRoot()->RemoveChildById(objectNode->GetId(), true);
        world.GetRoot()->RemoveChildById(curvesNode->GetId(), true);
    }
    template <typename T> T* Add() {
        auto* ctor = static_cast<T*>(T::Create(&objectNode->GetStack(), 0));
        objectNode->GetStack().Append(ctor, ctor->GetDescriptor(), -1);
        ctor->SetSourceNode(0, curvesNode->GetId());
        return ctor;
    }
    QorResourceManager resources;
    QorWorld world;
    QorWorldNode* curvesNode;
    QorWorldNode* objectNode;
};

void LathePoly512x100(benchmark::State& state) {
    Scene scene;
    auto* lathe = scene.Add<QorModifierCtrLathePoly>();
    lathe->GetSource(0)->SetUniformCount(512);
    lathe->sweepSegments = 100;
    for (auto _ : state)
        scene.objectNode->GetStack().Evaluate();
}

void LatheNURBS(benchmark::State& state) {
    Scene scene;
    auto* lathe = scene.Add<QorModifierCtrLatheNURBS>();
    lathe->GetSource(0)->SetUniformCount(static_cast<int32_t>(state.range(0)));
    lathe->sweepSegments = 100;
    for (auto _ : state)
        scene.objectNode->GetStack().Evaluate();
}

void ExtrudePoly512x512(benchmark::State& state) {
    Scene scene;
    auto* extrude = scene.Add<QorModifierCtrExtrudePoly>();
    extrude->GetSource(0)->SetUniformCount(512);
    extrude->extrudeSegments = 512;
    extrude->twist = 180;
    extrude->scale = 0.5;
    for (auto _ : state)
        scene.objectNode->GetStack().Evaluate();
}

} // namespace

BENCHMARK(PolygonDisc)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(PolygonSpiral)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(PolygonComb)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SegmentDisc)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(LathePoly512x100)->Unit(benchmark::kMillisecond);
BENCHMARK(LatheNURBS)->Arg(16)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ExtrudePoly512x512)->Unit(benchmark::kMillisecond);
