// The final gather and its irradiance cache on one core: gathers per second at a point above a
// floor whose global photon map holds 250,000 photons (samples 8: 200 rays a gather, each a
// photon estimate), and cache lookups per second over a cache of 20,000 samples on that floor
// (lookups that the cache covers: the weighing alone).

#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrPlane.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Both benchmarks measure against one shared scene, built on the first call of Scene() and kept
// until the program exits. Its constructor starts a frame, fills and balances the photon map, then
// fills the cache, all in render space, since ToRender goes through the context's camera matrix.
// Each benchmark checks Ok() and writes its own settings into the shared map before its timed
// loop, so a setting left there carries over to the next run.
class FloorScene {
public:
    FloorScene() : global_(engine_.GetGlobal()), handlers_(global_), host_(global_) {
        global_.CreateDefaultScene();
        global_.GetScriptManager().Execute(QorString("create polyplane \"Floor\""));
        QorWorldNode* floor = global_.GetWorld()->FindNodeByName(QorString("Floor"), false);
        auto* plane = dynamic_cast<QorModifierCtrPlane*>(floor->GetStack().GetEntry(0)->modifier);
        plane->width = 20.0;
        plane->depth = 20.0;
        floor->GetStack().Evaluate();
        context_ = std::make_unique<QorRenderContext>(nullptr, &host_);
        ok_ = context_->StartFrame(global_.GetRenderSettings(), global_.GetEnvironment(), global_.GetWorld(), 0.0);
        context_->PrepareFrame();

        map_.searchcount = 64;
        std::mt19937 random(9134u);
        // 250,000 photons over a 16 × 16 square give about 977 per unit of area; the fixed seed
        // repeats the same layout in every run.
        std::uniform_real_distribution<double> unit(-8.0, 8.0);
        // w = 0 makes this a direction, which the matrix's translation leaves alone; the points
        // below have w = 1 and are moved by it.
        const QorVector up = ToRender(QorVector(0.0, 1.0, 0.0, 0.0));
        map_.GetPhotons().Init(250001);
        for (int i = 0; i < 250000; ++i) {
            const QorVector p = ToRender(QorVector(unit(random), 0.0, unit(random), 1.0));
            const double position[3] = {p.x, p.y, p.z};
            const double normal[3] = {up.x, up.y, up.z};
            const double incidence[3] = {-up.x, -up.y, -up.z};
            const float power[3] = {0.001f, 0.001f, 0.001f};
            map_.StorePhoton(position, normal, incidence, power);
        }
        // Balanced once, after the last store and before a gather reads the photons.
        map_.GetPhotons().Balance();

        map_.ResetCache(20.0);
        // 20,000 samples over 10 × 10 are 200 per unit of area, all with one normal, value and
        // harmonic distance.
        std::uniform_real_distribution<double> spot(-5.0, 5.0);
        for (int i = 0; i < 20000; ++i) {
            auto* sample = new QorIrradianceSample();
            const QorVector p = ToRender(QorVector(spot(random), 0.0, spot(random), 1.0));
            sample->position[0] = p.x;
            sample->position[1] = p.y;
            sample->position[2] = p.z;
            sample->normal[0] = up.x;
            sample->normal[1] = up.y;
            sample->normal[2] = up.z;
            sample->value[0] = sample->value[1] = sample->value[2] = 0.5f;
            sample->harmonicDistance = 1.0;
            map_.InsertSample(sample);
        }
    }
    // The frame ends while the engine, host and context are still alive, as members are destroyed
    // only after this body.
    ~FloorScene() { context_->EndFrame(); }

    QorVector ToRender(const QorVector& v) const { return QorMatrix::Transform(context_->GetCameraMatrix(), v); }
    bool Ok() const { return ok_; }
    QorRenderContext& Context() { return *context_; }
    QorGlobalMap& Map() { return map_; }

private:
    // Members are built in this order: global_ refers into engine_, and handlers_ and host_ take
    // global_. Destruction runs backwards, so context_ goes before the host_ it points to.
    QorEngine engine_;
    QorGlobal& global_;
    QorCommandHandlers handlers_;
    QorEngineRenderHost host_;
    std::unique_ptr<QorRenderContext> context_;
    QorGlobalMap map_;
    bool ok_ = false;
};

FloorScene& Scene() {
    static FloorScene scene;
    return scene;
}

void BM_FinalGather(benchmark::State& state) {
    FloorScene& scene = Scene();
    if (!scene.Ok()) {
        state.SkipWithError("no frame");
        return;
    }
    scene.Map().samples = static_cast<int32_t>(state.range(0));
    scene.Map().gradients = state.range(1) != 0 ? 1 : 0;
    QorRenderContext& context = scene.Context();
    QorRay ray;
    ray.InitPrimary(context);
    const QorVector point = scene.ToRender(QorVector(0.3, 1.0, -0.2, 1.0));
    QorVector down = scene.ToRender(QorVector(0.0, -1.0, 0.0, 0.0)).Normalized();
    down.w = 0.0;
    QorIrradianceSample sample;
    bool tooClose = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            scene.Map().FinalGather(point, down, context, ray, scene.Map().gradients != 0, sample, tooClose));
    // m × n is the number of rays in a gather: 200 for samples 8, so 100 gathers a second show as
    // 20,000 rays/s.
    int32_t m = 0, n = 0;
    QorGlobalMap::GatherStrata(scene.Map().samples, m, n);
    state.SetItemsProcessed(state.iterations());
    state.counters["rays/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * m * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FinalGather)->Args({8, 0})->Args({8, 1})->Args({16, 1})->Unit(benchmark::kMillisecond);

void BM_CacheLookup(benchmark::State& state) {
    FloorScene& scene = Scene();
    if (!scene.Ok()) {
        state.SkipWithError("no frame");
        return;
    }
    QorGlobalMap& map = scene.Map();
    map.gradients = state.range(0) != 0 ? 1 : 0;
    map.gatherLock = 1; // covered points only: no gather is computed
    QorRenderContext& context = scene.Context();
    QorRay ray;
    ray.InitPrimary(context);
    const QorVector up = scene.ToRender(QorVector(0.0, 1.0, 0.0, 0.0));
    std::mt19937 random(31);
    // Half a unit inside the samples' ±5 square, so lookups near the edge still have samples all
    // round.
    std::uniform_real_distribution<double> spot(-4.5, 4.5);
    std::vector<QorVector> points;
    for (int i = 0; i < 4096; ++i)
        points.push_back(scene.ToRender(QorVector(spot(random), 0.0, spot(random), 1.0)));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ray.IrradianceCacheLookup(map, points[i], up, context, 1.0));
        // The mask wraps the index because 4096 is a power of two: 4095 + 1 = 4096, and 4096 &
        // 4095 = 0.
        i = (i + 1) & 4095;
    }
    // The map is shared, so the lock is lifted for benchmarks that run later.
    map.gatherLock = 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CacheLookup)->Arg(0)->Arg(1);

} // namespace
