// The software view picture: rasterised lines per second, and frames per second of a 1280 × 720 front
// view with its grid and a 100,000-triangle wireframe object on one core; and the CPU time of the overlay
// pass filling the command list for a scene of 10,000 nodes.

#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorRaster.h"
#include "raster/QorSoftwarePrimitives.h"
#include "raster/QorViewMath.h"
#include "scene/QorDisplayFilter.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/GridMesh.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Measures drawing at three depths: single lines straight into a pixel buffer, a whole software
// frame, and the overlay pass alone. Both pass benchmarks build a Scene, whose QorOverlayScene
// points at its own view state, grid, colours and world, then add nodes and run DrawOverlays once
// per iteration. They differ in the sink: QorSoftwarePrimitives works on a pixel buffer, while
// CountingCommands only adds to a counter. ShownObjectPass answers the pass's resource query for
// an object node with the one mesh object it was given.
class ShownObjectPass : public QorOverlayPass {
public:
    ShownObjectPass(QorViewPrimitives& out, const QorOverlayScene& scene, const QorResource* shown)
        : QorOverlayPass(out, scene), shown_(shown) {}

protected:
    const QorResource* FindDisplayedResource(const QorWorldNode& node) const override {
        return node.GetKind() == QorWorldNode::kKindObject ? shown_ : nullptr;
    }

private:
    const QorResource* shown_;
};

// Commands counted, not kept: the CPU cost of the pass itself.
class CountingCommands : public QorViewPrimitives {
public:
    bool IsCommandPath() const override { return true; }
    void DrawPoint(double, double, double, const QorColor&) override { ++count; }
    void DrawPointWorld(const QorVector&, double, const QorColor&) override { ++count; }
    void DrawLine(double, double, double, double, double, bool, const QorColor&) override { ++count; }
    void DrawLineWorld(const QorVector&, const QorVector&, double, bool, const QorColor&) override { ++count; }
    void AppendTransform(const QorMatrix&) override { ++count; }
    void AppendLineList(const std::vector<QorVector>& pairs, const QorColor&, bool, bool) override {
        // The points come in pairs, so a list of 10 points adds 5 lines, while the other counted
        // calls add one each.
        count += static_cast<int64_t>(pairs.size() / 2);
    }
    void PostStatus(const QorString&, int32_t) override {}
    int64_t count = 0;
};

// The scene member keeps plain pointers to its neighbours here, so a Scene must stay where it was
// built and outlive the passes run over it.
struct Scene {
    QorWorld world{nullptr};
    QorViewState state;
    QorViewEye eye;
    QorDisplayFilter filter;
    QorStructGrid grid;
    QorColorScheme scheme;
    QorOverlayScene scene;
    std::unique_ptr<QorViewMath> math;
    std::unique_ptr<QorObject> object;

    Scene(int width, int height) {
        math = std::make_unique<QorViewMath>(state, width, height, eye);
        scene.state = &state;
        scene.math = math.get();
        scene.showFilter = &filter;
        scene.grid = &grid;
        scene.scheme = &scheme;
        scene.world = &world;
    }
    // Hangs the node directly under the root, so 10,000 calls give a flat tree one level deep.
    QorWorldNode* Add(int32_t kind) {
        auto* node =
            new QorWorldNode(&world, world.GetRoot(), kind, QorWorldNode::kRoleLeaf, 3, new QorNodePropertiesObject());
        world.GetRoot()->AddChild(node);
        return node;
    }
};

} // namespace

static void BM_RasterLines(benchmark::State& state) {
    std::vector<uint32_t> pixels(1280 * 720, 0u);
    // The ends are filled in before timing starts, and the fixed seed gives every run the same
    // 4,096 lines.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(-1.2, 1.2);
    std::vector<double> ends(4096 * 4);
    for (double& e : ends)
        e = position(random);
    size_t i = 0;
    for (auto _ : state) {
        RasterLineCoverage(pixels.data(), 1280, 720, ends[i], ends[i + 1], ends[i + 2], ends[i + 3], 1.0, false, 1, 1,
                           1);
        // Steps over one line of four numbers and stays a multiple of 4: after 16,380 comes
        // 16,384, which wraps to 0, so i + 3 stays inside the array.
        i = (i + 4) % ends.size();
    }
    benchmark::DoNotOptimize(pixels.data());
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterLines);

static void BM_SoftwareFrontViewFrame(benchmark::State& state) {
    Scene s(1280, 720);
    s.state.zoom = QorVector(0.1, 0.1, 0.1, 0);
    QorWorldNode* node = s.Add(QorWorldNode::kKindObject);
    s.object = std::make_unique<QorObject>(nullptr, node->GetId());
    auto mesh = bench_support::MakeGridMesh(223); // 99,458 triangles
    // Edges are built once, outside the timed loop, before the object is given the mesh.
    mesh->BuildEdges();
    s.object->AddSurface(mesh.release());
    std::vector<uint32_t> pixels(1280 * 720, 0u);
    bool tooLarge = false;
    for (auto _ : state) {
        // Clearing the 921,600 pixels is timed as part of the frame; without it each frame would
        // be drawn over the last.
        std::fill(pixels.begin(), pixels.end(), 0u);
        QorSoftwarePrimitives out(pixels.data(), 1280, 720, *s.math);
        ShownObjectPass(out, s.scene, s.object.get()).DrawOverlays(tooLarge);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftwareFrontViewFrame)->Unit(benchmark::kMillisecond);

static void BM_OverlayPassCommands10000Nodes(benchmark::State& state) {
    Scene s(1280, 720);
    s.state.viewType = QorViewState::kTypeBall;
    for (int i = 0; i < 10000; ++i)
        s.Add(QorWorldNode::kKindHelper);
    bool tooLarge = false;
    int64_t commands = 0;
    for (auto _ : state) {
        // A new counter for each pass makes the reported figure that of one pass, not a sum over
        // the iterations.
        CountingCommands out;
        QorOverlayPass(out, s.scene).DrawOverlays(tooLarge);
        commands = out.count;
    }
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_OverlayPassCommands10000Nodes)->Unit(benchmark::kMillisecond);
