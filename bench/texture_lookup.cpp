// Bitmap texture lookups: the picture's own Evaluate and area filter, and the texture's entry point
// (which takes the published definition and filter settings for every lookup), with each filter
// type. Items per second are lookups per second.

#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"
#include "textures/QorTextureFilter.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSide = 1024;
constexpr size_t kCoordinates = 4096;

struct Fixture {
    std::unique_ptr<QorTextureBitmap> bitmap;
    QorTexture* texture = nullptr;
    std::vector<std::pair<double, double>> coordinates;

    Fixture() {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("vantor_bench_texture_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        QorPicture picture;
        picture.Allocate(kSide, kSide);
        std::mt19937 random(7);
        for (uint32_t& pixel : picture.pixels)
            pixel = 0xFF000000u | (random() & 0xFFFFFFu);
        QorImageIO::SaveImage((folder / "lookup.bmp").string(), picture);

        bitmap = std::make_unique<QorTextureBitmap>(nullptr);
        bitmap->LoadImage(QorImageIO::FORMAT_BMP, "lookup.bmp", QorString(folder.string() + "/"));
        texture = new QorTexture();
        texture->AddRef();
        texture->SetDefinition(bitmap->Duplicate(texture));
        std::filesystem::remove_all(folder);

        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (size_t i = 0; i < kCoordinates; ++i)
            coordinates.emplace_back(unit(random), unit(random));
    }
};

Fixture& Shared() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_BitmapEvaluate(benchmark::State& state) {
    const Fixture& f = Shared();
    size_t i = 0;
    for (auto _ : state) {
        const auto& [u, v] = f.coordinates[i++ % kCoordinates];
        benchmark::DoNotOptimize(f.bitmap->Evaluate(u, v));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BitmapEvaluate);

// The bitmap's own area filter at the default size 0.002 (a window of about 5 x 5 pixels here).
void BM_BitmapAreaFilter(benchmark::State& state) {
    const Fixture& f = Shared();
    const auto type = static_cast<int32_t>(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        const auto& [u, v] = f.coordinates[i++ % kCoordinates];
        benchmark::DoNotOptimize(f.bitmap->EvaluateFiltered(u, v, type, 0.002, 9, false, false));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(QorTextureFilter::GetTypeDisplayName(type));
}
BENCHMARK(BM_BitmapAreaFilter)->DenseRange(1, 4);

// Through the texture with its own settings: type 0 is an unfiltered lookup.
void BM_TextureEvaluate(benchmark::State& state) {
    Fixture& f = Shared();
    const auto type = static_cast<int32_t>(state.range(0));
    if (state.thread_index() == 0)
        f.texture->EditFilter([type](QorTextureFilter& filter) { filter.SetFilterType(type); });
    size_t i = static_cast<size_t>(state.thread_index()) * 997;
    for (auto _ : state) {
        const auto& [u, v] = f.coordinates[i++ % kCoordinates];
        benchmark::DoNotOptimize(f.texture->Evaluate(u, v));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(QorTextureFilter::GetTypeDisplayName(type));
}
BENCHMARK(BM_TextureEvaluate)->DenseRange(0, 4);
// Four render threads on one texture: the cost of sharing the published pair.
BENCHMARK(BM_TextureEvaluate)->Arg(0)->Arg(1)->Threads(4)->UseRealTime();

} // namespace
