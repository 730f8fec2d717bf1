// Picking on the CPU: a click and a rectangle over 1,000 objects of 10,000 triangles each, in a
// perspective (orbit) view of 1280 x 720. Layout "lattice": a 10 x 10 x 10 lattice filling the
// view, a click on one object; layout "stack": all 1,000 on top of each other under the cursor (the
// worst case: every object passes the quick reject). Counters: tests (point and segment tests per
// pick) and tests/s.
//
// The idle move: a pointer moved with no button held asks for the node under it (hover label, idle
// cursor) and its world position (status bar) at every step. BM_IdleMove walks the pointer across the
// view in 64 steps over the lattice of 1,000 objects (argument 0) and over one mesh of about a million
// triangles as wide as the lattice (argument 1); each iteration is one step. Goal: well within a frame.

#include "raster/QorNodePicking.h"
#include "raster/QorViewMath.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/GridMesh.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Every object node shows the one shared object.
class SharedObjectPicking : public QorNodePicking {
public:
    SharedObjectPicking(const QorPickScene& scene, const QorResource* shown) : QorNodePicking(scene), shown_(shown) {}

protected:
    const QorResource* FindResource(const QorWorldNode& node) const override {
        return node.GetKind() == QorWorldNode::kKindObject ? shown_ : nullptr;
    }

private:
    const QorResource* shown_;
};

struct Scene {
    QorWorld world{nullptr};
    QorViewState state;
    QorViewEye eye;
    std::unique_ptr<QorViewMath> math;
    std::unique_ptr<QorObject> object;
    QorPickScene scene;
    QorWorldNode* clicked = nullptr;

    // `big`: one node showing a grid of 708 x 708 quads (1,002,528 triangles) as wide as the lattice.
    explicit Scene(bool stacked, bool big = false) {
        // 71 x 71 quads: 10,082 triangles on a 4 x 4 square, shrunk to 0.8 x 0.8 to fit a lattice cell.
        object = std::make_unique<QorObject>(nullptr, 1);
        auto mesh = bench_support::MakeGridMesh(big ? 708 : 71);
        const double scale = big ? 3.0 : 0.2;
        for (auto& v : mesh->GetVertices())
            v.position = QorVector(v.position.x * scale, v.position.y * scale, v.position.z * scale, 1.0);
        mesh->UpdateMesh(0);
        object->AddSurface(mesh.release());
        for (int i = 0; i < (big ? 1 : 1000); ++i) {
            auto* node = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf,
                                          3, new QorNodePropertiesObject());
            world.GetRoot()->AddChild(node);
            if (stacked || big)
                node->GetTransform().SetTranslate(0, 0, 0, 0);
            else
                node->GetTransform().SetTranslate((i % 10 - 4.5) * 1.2, (i / 10 % 10 - 4.5) * 1.2,
                                                  (i / 100 - 4.5) * 1.2, 0);
            node->UpdateTransform();
            if (i == 555 || (stacked && i == 0))
                clicked = node;
        }
        state.viewType = QorViewState::kTypeOrbit;
        state.centre = QorVector(30.0, 0.0, 0.0, 1.0);
        state.direction = QorVector(0.3, -0.3, 0.9, 0.0).Normalized();
        state.up = QorVector(0.0, 1.0, 0.0, 0.0);
        QorViewMath::UpdateViewMatrices(state, eye, kWidth, kHeight);
        math = std::make_unique<QorViewMath>(state, kWidth, kHeight, eye);
        scene.state = &state;
        scene.math = math.get();
        scene.world = &world;
    }
    // A vertex of the clicked object on the screen.
    std::array<int, 2> Target() const {
        const QorVector corner = QorMatrix::Transform(clicked->GetWorldMatrix(), QorVector(0.2, 0.2, 0.0, 1.0));
        return math->WorldToScreen(corner);
    }
};

void Report(benchmark::State& state, int64_t tests) {
    state.counters["tests"] = static_cast<double>(tests) / static_cast<double>(state.iterations());
    state.counters["tests/s"] = benchmark::Counter(static_cast<double>(tests), benchmark::Counter::kIsRate);
}

void BM_PickClick(benchmark::State& state) {
    Scene s(state.range(0) != 0);
    const auto at = s.Target();
    int64_t tests = 0;
    QorWorldNode* hit = nullptr;
    for (auto _ : state) {
        SharedObjectPicking picking(s.scene, s.object.get());
        hit = picking.PickNode(at[0], at[1], false);
        benchmark::DoNotOptimize(hit);
        tests += picking.GetTests().GetTestCount();
    }
    if (hit == nullptr)
        state.SkipWithError("nothing picked");
    Report(state, tests);
}
BENCHMARK(BM_PickClick)->ArgName("stacked")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PickRectangleAll(benchmark::State& state) {
    Scene s(state.range(0) != 0);
    int64_t tests = 0;
    int32_t found = 0;
    for (auto _ : state) {
        SharedObjectPicking picking(s.scene, s.object.get());
        QorPickRequest request;
        request.InitRect(s.math->ScreenToWorld(0, 0), s.math->ScreenToWorld(kWidth, kHeight), 0, 0, kWidth, kHeight);
        QorPickList list;
        picking.PickAll(list, request);
        found = list.GetCount();
        benchmark::DoNotOptimize(found);
        tests += picking.GetTests().GetTestCount();
    }
    state.counters["candidates"] = found;
    Report(state, tests);
}
BENCHMARK(BM_PickRectangleAll)->ArgName("stacked")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IdleMove(benchmark::State& state) {
    const bool big = state.range(0) != 0;
    Scene s(false, big);
    constexpr int kSteps = 64;
    int step = 0;
    int64_t hits = 0;
    int64_t tests = 0;
    for (auto _ : state) {
        const int x = kWidth / 8 + step * (kWidth * 3 / 4) / kSteps;
        const int y = kHeight / 8 + step * (kHeight * 3 / 4) / kSteps;
        step = (step + 1) % kSteps;
        benchmark::DoNotOptimize(s.math->ScreenToWorld(x, y));
        SharedObjectPicking picking(s.scene, s.object.get());
        hits += picking.PickNode(x, y, false) != nullptr;
        tests += picking.GetTests().GetTestCount();
    }
    state.counters["over_a_node"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    Report(state, tests);
}
BENCHMARK(BM_IdleMove)->ArgName("million_triangles")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
