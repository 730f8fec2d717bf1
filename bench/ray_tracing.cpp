// Camera samples through the plain camera-ray loop: one sphere covering about half of a 320 × 240
// image, the default shading without lights, gamma 1, statistics on; then with 99 and 9,999 more
// spheres that no camera ray meets, whose difference gives the cost of a leaf that is passed over.
// The stages of one sample are timed apart: the ray records, the node walk, the bounding volume,
// the sphere test and the shade. Then the torus and quadric intersections per second.

#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrSphereUniform.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorCameraRayLoop.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceQuadric.h"
#include "scene/QorSurfaceSphere.h"
#include "scene/QorSurfaceTorus.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace {

// The engine with its default camera, a sphere of radius 2.2 at the origin (about half the image)
// and count - 1 small spheres out of view.
class SphereScene {
public:
    // The initialisers depend on the member order: engine_ comes first, so that global_ can refer
    // to data inside it, and handlers_ and host_ are then built on global_. The body creates the
    // spheres by script command, adjusts each node directly and finally opens a frame, so a
    // benchmark can trace as soon as the constructor returns.
    explicit SphereScene(int64_t count) : global_(engine_.GetGlobal()), handlers_(global_), host_(global_) {
        global_.CreateDefaultScene();
        for (int64_t i = 0; i < count; ++i) {
            const std::string name = "S" + std::to_string(i);
            global_.GetScriptManager().Execute(QorString(("create sphere \"" + name + "\"").c_str()));
            QorWorldNode* node = global_.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
            // Relies on entry 0 of the new node's stack being the uniform sphere constructor,
            // whose radius is set below.
            auto* ctor = dynamic_cast<QorModifierCtrSphereUniform*>(node->GetStack().GetEntry(0)->modifier);
            // Behind the camera, where no camera ray goes.
            const double x = i == 0 ? 0.0 : static_cast<double>(i % 100) * 0.5;
            // Extra spheres form rows of 100, half a unit apart. Sphere 250 gets x = 50 * 0.5 = 25
            // and, because i / 100 is an integer division giving 2, z = -10 - 2 * 0.5 = -11. With
            // a radius of 0.2, neighbours keep a gap of 0.1.
            const double z = i == 0 ? 0.0 : -10.0 - static_cast<double>(i / 100) * 0.5;
            ctor->radius = i == 0 ? 2.2 : 0.2;
            // The radius was written straight into the modifier, so the stack has to be evaluated
            // afterwards for the new size to reach the object.
            node->GetStack().Evaluate();
            node->GetTransform().SetTranslate(x, 0.0, z, 0.0);
            node->GetTransform().SetPivot(x, 0.0, z, 0.0);
            node->UpdateTransform();
            if (i == 0)
                first_ = node;
        }
        context_ = std::make_unique<QorRenderContext>(nullptr, &host_);
        // A constructor has no benchmark state to report to, so the result is kept for Ok() and
        // the caller decides whether to skip.
        ok_ = context_->StartFrame(global_.GetRenderSettings(), global_.GetEnvironment(), global_.GetWorld(), 0.0);
        context_->PrepareFrame();
    }
    // The frame is ended while the world and the host still exist. The members then go in reverse
    // order, context_ before host_ and engine_.
    ~SphereScene() {
        context_->EndFrame();
        global_.GetHistory().Clear();
    }
    bool Ok() const { return ok_; }
    QorRenderContext& Context() { return *context_; }
    // The object is looked up in the render context, so this needs the frame opened by the
    // constructor. The caller does not own the returned surface.
    QorSurface* FirstSphere() {
        QorObject* object = context_->FindNodeObject(*first_);
        return object->GetSurface(0)->GetSurfaceInfo()->GetRenderSurface();
    }

private:
    QorEngine engine_;
    QorGlobal& global_;
    QorCommandHandlers handlers_;
    QorEngineRenderHost host_;
    // Held by pointer because it is created only after the spheres are in the world. Keep it
    // declared after host_ and engine_, so that it is destroyed before them.
    std::unique_ptr<QorRenderContext> context_;
    QorWorldNode* first_ = nullptr;
    bool ok_ = false;
};

void BM_CameraSamples(benchmark::State& state) {
    SphereScene scene(state.range(0));
    // After SkipWithError the benchmark loop below runs no iterations.
    if (!scene.Ok())
        state.SkipWithError("the frame did not start");
    QorRenderContext& context = scene.Context();
    const int32_t width = context.GetLimits().width;
    const int32_t height = context.GetLimits().height;
    int64_t samples = 0;
    for (auto _ : state) {
        for (int32_t row = 0; row < height; ++row) {
            for (int32_t column = 0; column < width; ++column) {
                QorColor glow;
                // Adding 0.5 samples the middle of a pixel, so column 0 and row 0 are traced at
                // (0.5, 0.5).
                benchmark::DoNotOptimize(QorCameraRayLoop::TracePixel(context, column + 0.5, row + 0.5, glow));
            }
        }
        samples += int64_t{width} * height;
    }
    state.SetItemsProcessed(samples);
    // The rate flag divides the samples by the measured time and the invert flag turns that over
    // into seconds per sample. One 320 × 240 image is 76,800 samples; in 0.0768 s that makes 1e-6,
    // which the console shows with an SI prefix.
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["spheres"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CameraSamples)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// --- The stages of one sample ---

QorVector CentreDirection(const QorRenderContext& context, double x, double y) {
    // Offsets are taken from the image centre, and y is subtracted the other way round because
    // rows count downwards while the y axis points up. With half sizes of 160 and 120, the point
    // (160.5, 120.5) lies half a pixel right of and below the centre, almost straight ahead.
    QorVector d = QorVector((x - context.GetHalfWidth()) * context.GetPixelScaleX(),
                            (context.GetHalfHeight() - y) * context.GetPixelScaleY(), 1.0, 0.0)
                      .Normalized();
    // Directions carry w = 0 and origins w = 1, so w is set here whatever the normalisation left
    // in it.
    d.w = 0.0;
    return d;
}

void BM_StageRayRecords(benchmark::State& state) {
    SphereScene scene(1);
    QorRenderContext& context = scene.Context();
    const QorVector d = CentreDirection(context, 100.5, 80.5);
    for (auto _ : state) {
        // Both rays are declared inside the loop so that constructing them counts towards the
        // stage; the direction is worked out beforehand.
        QorRay primary;
        primary.InitPrimary(context);
        primary.direction = d;
        QorRay child;
        child.InitChild(context, primary);
        child.origin = primary.origin;
        child.direction = primary.direction;
        child.hit.Reset(context.GetFarDistance());
        benchmark::DoNotOptimize(child);
    }
}
BENCHMARK(BM_StageRayRecords);

// The whole walk from the root to the nearest hit of one sample on the sphere.
void BM_StageNodeWalk(benchmark::State& state) {
    SphereScene scene(1);
    QorRenderContext& context = scene.Context();
    QorRay ray;
    ray.InitPrimary(context);
    ray.origin = QorVector(0, 0, 0, 1);
    ray.direction = CentreDirection(context, 160.5, 120.5);
    ray.maxDistance = context.GetFarDistance();
    const QorWorldNode* root = context.GetWorld()->GetRoot();
    for (auto _ : state) {
        // Without the reset, each walk would start with the hit left by the one before, not from
        // the far distance.
        ray.hit.Reset(context.GetFarDistance());
        benchmark::DoNotOptimize(ray.TraceNode(root, true));
    }
}
BENCHMARK(BM_StageNodeWalk);

void BM_StageBoundingVolume(benchmark::State& state) {
    QorBoundingVolume volume;
    volume.SetBox(QorBoundingVolume::kTypeSphereAndBox, QorVector(-1, -1, -1, 1), QorVector(1, 1, 1, 1));
    volume.Transform(MatrixTranslation(QorVector(0, 0, 5)));
    QorVolumeRay ray;
    ray.maxDistance = 1e4;
    // From a zero origin this ray reaches the near face of the moved box, at z = 4, with x = 0.2
    // and y = 0.08. That is well inside ±1, so the stage measures an accepted ray and not an early
    // rejection.
    ray.direction = QorVector(0.05, 0.02, 1, 0).Normalized();
    for (auto _ : state)
        benchmark::DoNotOptimize(volume.IntersectsRay(ray));
}
BENCHMARK(BM_StageBoundingVolume);

void BM_StageSphere(benchmark::State& state) {
    SphereScene scene(1);
    QorSurface* sphere = scene.FirstSphere();
    QorRay ray;
    ray.InitPrimary(scene.Context());
    ray.origin = QorVector(0, 0, 0, 1);
    ray.direction = CentreDirection(scene.Context(), 160.5, 120.5);
    for (auto _ : state) {
        ray.hit.Reset(1e4);
        // Calls the surface directly, leaving out the node walk and the bounding volume that
        // BM_StageNodeWalk goes through for the same ray direction.
        benchmark::DoNotOptimize(sphere->IntersectRay(0, ray, ray.hit, 1));
    }
}
BENCHMARK(BM_StageSphere);

void BM_StageShade(benchmark::State& state) {
    SphereScene scene(1);
    QorRenderContext& context = scene.Context();
    QorRay ray;
    ray.InitPrimary(context);
    ray.origin = QorVector(0, 0, 0, 1);
    ray.direction = CentreDirection(context, 160.5, 120.5);
    ray.hit.Reset(context.GetFarDistance());
    ray.maxDistance = context.GetFarDistance();
    // One trace before the loop fills ray.hit, and ShadeHit then works from that same hit each
    // time, so only shading is timed. A miss would leave nothing to shade.
    if (!ray.TraceNode(context.GetWorld()->GetRoot(), true))
        state.SkipWithError("the centre ray missed");
    QorColor glow;
    for (auto _ : state)
        benchmark::DoNotOptimize(ray.ShadeHit(1.0, glow));
}
BENCHMARK(BM_StageShade);

// --- Torus and quadric intersections ---

template <typename Make> void RandomRays(benchmark::State& state, Make make) {
    // Takes ownership of the surface. The object that built it is a local of the make lambda and
    // is already gone here, so the surface must not refer back to it.
    std::unique_ptr<QorSurface> surface(make());
    // The fixed seed gives the torus and the quadric the same 1024 rays within one build, which
    // makes their figures comparable.
    std::mt19937 random(29u);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<QorRenderRay> rays(1024);
    for (QorRenderRay& ray : rays) {
        ray.origin = QorVector(3 * unit(random), 3 * unit(random), -5.0, 1.0);
        // Origins spread over ±3 at z = -5, while targets stay within ±0.8, ±0.3 and ±0.8 around
        // the centre, so the rays arrive at many angles but head for the shape.
        QorVector target(0.8 * unit(random), 0.3 * unit(random), 0.8 * unit(random), 1.0);
        QorVector d = QorVector::Subtract(target, ray.origin).Normalized();
        d.w = 0.0;
        ray.direction = d;
    }
    int64_t count = 0, hits = 0;
    for (auto _ : state) {
        for (const QorRenderRay& ray : rays) {
            // A fresh record per ray keeps the distance of one hit from limiting the next ray.
            QorRenderHit hit;
            hits += surface->IntersectRay(0, ray, hit, 1) ? 1 : 0;
        }
        count += static_cast<int64_t>(rays.size());
    }
    state.SetItemsProcessed(count);
    // The share of hits puts the speed in context, as hits and misses can differ in cost. The
    // check avoids dividing by zero if no iteration ran.
    state.counters["hit_share"] = count > 0 ? static_cast<double>(hits) / static_cast<double>(count) : 0.0;
}

void BM_TorusIntersections(benchmark::State& state) {
    RandomRays(state, [] {
        QorSurfaceTorus torus(nullptr);
        torus.SetRadii(0.6, 0.2);
        return torus.BuildRenderSurface(MatrixRotationX(20), 1);
    });
}
BENCHMARK(BM_TorusIntersections);

void BM_QuadricIntersections(benchmark::State& state) {
    RandomRays(state, [] {
        QorSurfaceQuadric quadric(nullptr);
        // With the first three values as factors of x², y² and z² and the last as the constant,
        // this is x² + z² = 0.36, a cylinder of radius 0.6, cut at heights 0.5 and -0.5.
        quadric.SetCoefficients(1, 0, 1, 0, 0, 0, 0, 0, 0, -0.36);
        quadric.SetHeights(0.5, -0.5);
        quadric.SetCaps(true, true);
        return quadric.BuildRenderSurface(MatrixRotationX(20), 1);
    });
}
BENCHMARK(BM_QuadricIntersections);

} // namespace
