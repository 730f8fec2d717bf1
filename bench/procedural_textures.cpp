// The noise functions and every procedural texture type, evaluated directly through their
// definitions (no filter). Items per second are evaluations per second on one thread.

#include "core/QorRandom.h"
#include "core/QorResourceManager.h"
#include "textures/QorNoise.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureChecker.h"
#include "textures/QorTextureColorMap.h"
#include "textures/QorTextureMarble3D.h"
#include "textures/QorTextureNoise.h"
#include "textures/QorTextureRamp.h"
#include "textures/QorTextureSources.h"
#include "textures/QorTextureTile.h"
#include "textures/QorTextureTurbulence.h"
#include "textures/QorTextureWaves.h"
#include "textures/QorTextureWood3D.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// Times the noise functions and the texture definitions by feeding one fixed table of
// pseudo-random points through a shared benchmark loop. The noise benchmarks hand Run a lambda
// that calls the noise directly, while the texture benchmarks go through Type, which builds a
// definition first and then lets Run evaluate it. Textures that draw on other textures refer to
// them by ids held in one process-wide Scene, so that scene has to exist before such a definition
// is made.
constexpr size_t kPoints = 4096;

// The fixed seed gives every benchmark the same points. Run fetches the table before its loop
// starts, so filling it on first use is not timed.
const std::vector<double>& Coordinates() {
    static const std::vector<double> values = [] {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<double> v(kPoints * 3);
        for (double& c : v)
            c = unit(random);
        return v;
    }();
    return values;
}

template <typename Function> void Run(benchmark::State& state, Function evaluate) {
    const std::vector<double>& c = Coordinates();
    size_t i = 0;
    for (auto _ : state) {
        // Scaling stretches each coordinate from 0..1 to 0..8, so a stored 0.25 is evaluated at
        // 2.0. DoNotOptimize keeps the otherwise unused result alive, or the compiler could drop
        // the call being measured.
        benchmark::DoNotOptimize(evaluate(c[3 * i] * 8.0, c[3 * i + 1] * 8.0, c[3 * i + 2] * 8.0));
        // Wraps from 4095 to 0, which keeps the highest index read, 3 * 4095 + 2 = 12287, at the
        // last of the 12288 table entries.
        i = (i + 1) % kPoints;
    }
    state.SetItemsProcessed(state.iterations());
}

void Noise3D(benchmark::State& state) {
    const bool smooth = state.range(0) != 0;
    Run(state, [smooth](double x, double y, double z) { return QorNoise::Noise3D(x, y, z, smooth); });
}
BENCHMARK(Noise3D)->Arg(0)->Arg(1)->ArgName("smooth");

void Noise2D(benchmark::State& state) {
    Run(state, [](double x, double y, double) { return QorNoise::Noise2D(x, y, false); });
}
BENCHMARK(Noise2D);

void Noise4D(benchmark::State& state) {
    // The table has only three coordinates per point, so the fourth is held at 0.5.
    Run(state, [](double x, double y, double z) { return QorNoise::Noise4D(x, y, z, 0.5, false); });
}
BENCHMARK(Noise4D);

void Fractal3DDepth4(benchmark::State& state) {
    // Built once and captured by reference, so its construction stays out of the timing.
    QorNoise noise;
    Run(state, [&noise](double x, double y, double z) { return noise.Fractal3D(x, y, z); });
}
BENCHMARK(Fractal3DDepth4);

// The textures a derived type shows live in a resource manager the lookups use.
struct Scene {
    QorResourceManager resources{nullptr};
    int32_t noise = -1;
    int32_t checker = -1;
    int32_t ramp = -1;
    Scene() {
        // The manager is registered by the address of a member, so the scene must stay in place
        // for as long as textures are looked up.
        QorTextureSources::SetResourceManager(&resources);
        noise = Add(new QorTextureNoise(nullptr));
        checker = Add(new QorTextureChecker(nullptr));
        ramp = Add(new QorTextureRamp(nullptr));
    }
    int32_t Add(QorTextureDefinition* definition) {
        auto* texture = new QorTexture();
        texture->SetDefinition(definition);
        return resources.Add(texture);
    }
};

Scene& SharedScene() {
    // Created on first use and never deleted, so the registered manager stays valid until the
    // process ends, static destruction included.
    static Scene* scene = new Scene();
    return *scene;
}

void Type(benchmark::State& state, const std::function<QorTextureDefinition*()>& make, bool solid) {
    SharedScene();
    // Reseeding right before make lets a definition that draws random numbers while it is built
    // start from the same state, whichever benchmarks ran earlier.
    QorRandom::Seed(QorRandom::kStartSeed);
    const std::unique_ptr<QorTextureDefinition> definition(make());
    // Dividing by 8 undoes the scaling in Run, so textures are evaluated between 0 and 1: 0.25
    // becomes 2.0 and then 0.25 again. The flat case ignores the third coordinate.
    if (solid)
        Run(state, [&](double x, double y, double z) { return definition->Evaluate3D(x / 8, y / 8, z / 8); });
    else
        Run(state, [&](double x, double y, double) { return definition->Evaluate(x / 8, y / 8); });
}

void Ramp(benchmark::State& s) {
    Type(
        s, [] { return new QorTextureRamp(nullptr); }, false);
}
void Waves(benchmark::State& s) {
    Type(
        s,
        [] {
            auto* waves = new QorTextureWaves(nullptr);
            waves->AddWave(new QorTextureWave());
            waves->AddWave(new QorTextureWave());
            return waves;
        },
        false);
}
void Noise2DTexture(benchmark::State& s) {
    Type(
        s, [] { return new QorTextureNoise(nullptr); }, false);
}
void Checker(benchmark::State& s) {
    Type(
        s, [] { return new QorTextureChecker(nullptr); }, false);
}
void ColorMap(benchmark::State& s) {
    Type(
        s,
        [] {
            auto* map = new QorTextureColorMap(nullptr);
            // The ids are set by the time this lambda runs, because Type calls SharedScene before
            // make.
            map->sourceTexture = SharedScene().noise;
            map->colourMapTexture = SharedScene().ramp;
            return map;
        },
        false);
}
void Turbulence(benchmark::State& s) {
    Type(
        s,
        [] {
            auto* turbulence = new QorTextureTurbulence(nullptr);
            turbulence->sourceTexture = SharedScene().checker;
            return turbulence;
        },
        false);
}
void Tile(benchmark::State& s) {
    Type(
        s,
        [] {
            auto* tile = new QorTextureTile(nullptr);
            tile->sourceTexture = SharedScene().checker;
            // Only the first scale component is changed; the others keep their defaults.
            tile->scale[0] = 3.0;
            return tile;
        },
        false);
}
void Noise3DTexture(benchmark::State& s) {
    Type(
        s, [] { return new QorTextureNoise3D(nullptr); }, true);
}
void Checker3D(benchmark::State& s) {
    Type(
        s, [] { return new QorTextureChecker3D(nullptr); }, true);
}
void Wood3D(benchmark::State& s) {
    Type(
        s, [] { return new QorTextureWood3D(nullptr); }, true);
}
void Marble3D(benchmark::State& s) {
    Type(
        s, [] { return new QorTextureMarble3D(nullptr); }, true);
}
void Granite3D(benchmark::State& s) {
    Type(
        s, [] { return new QorTextureGranite3D(nullptr); }, true);
}
BENCHMARK(Ramp);
BENCHMARK(Waves);
BENCHMARK(Noise2DTexture);
BENCHMARK(Checker);
BENCHMARK(ColorMap);
BENCHMARK(Turbulence);
BENCHMARK(Tile);
BENCHMARK(Noise3DTexture);
BENCHMARK(Checker3D);
BENCHMARK(Wood3D);
BENCHMARK(Marble3D);
BENCHMARK(Granite3D);

} // namespace
