// The texture editor's thumbnails and frames. Thumbnails per second of a 256 x 256 "2D Bitmap"
// (goal: at least 10 per second on one core) and of a "3D Marble" drawn on the lit sphere. The
// longest wait of the interface thread on the thumbnail thread for a stop or a start while the
// thread draws "3D Marble" thumbnails without end (counter max_wait_ms; goal under 5 ms). Frames
// per second of the animated preview's drawing at 256 x 256 over a "2D Noise" texture, the time set
// before each frame as the dialog does.

#include "core/QorResourceManager.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"
#include "textures/QorTexturePreviewPixels.h"
#include "textures/QorTextureRegistry.h"
#include "textures/QorTextureThumbnailThread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

QorTexture* MakeTexture(const std::string& type) {
    auto* texture = new QorTexture();
    texture->AddRef();
    for (int i = 0; i < QorTextureRegistry::kBuiltInCount; ++i) {
        const QorTextureTypeDescriptor* d = QorTextureRegistry::GetBuiltInType(i);
        if (d != nullptr && d->GetName().ToStdString() == type)
            texture->SetDefinition(d->Create(texture));
    }
    if (auto bitmap = std::dynamic_pointer_cast<QorTextureBitmap>(texture->GetDefinition())) {
        QorPicture picture;
        picture.Allocate(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                picture.At(x, y) = 0xFF000000u | static_cast<uint32_t>(x << 16 | y << 8 | ((x ^ y) & 0xFF));
        texture->EditDefinition([&picture](QorTextureDefinition& copy) {
            static_cast<QorTextureBitmap&>(copy).SetPicture(picture);
            return true;
        });
    }
    return texture;
}

void Thumbnails(benchmark::State& state, const std::string& type) {
    QorTexture* texture = MakeTexture(type);
    std::vector<uint32_t> pixels(static_cast<size_t>(QorTexture::kPreviewSide) * QorTexture::kPreviewSide);
    for (auto _ : state) {
        QorTextureThumbnailThread::RenderThumbnail(*texture, pixels.data(), [] { return true; });
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["thumbnails_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    texture->Release();
}

void BM_ThumbnailBitmap(benchmark::State& state) {
    Thumbnails(state, "2D Bitmap");
}
BENCHMARK(BM_ThumbnailBitmap)->Unit(benchmark::kMillisecond);

void BM_ThumbnailMarble(benchmark::State& state) {
    Thumbnails(state, "3D Marble");
}
BENCHMARK(BM_ThumbnailMarble)->Unit(benchmark::kMillisecond);

void BM_InterfaceWaitOnThread(benchmark::State& state) {
    QorResourceManager resources(nullptr);
    QorTexture* texture = MakeTexture("3D Marble");
    resources.Add(texture);
    QorTextureThumbnailThread thread;
    thread.StartThumbnailThread(nullptr, &resources);
    double longest = 0.0;
    for (auto _ : state) {
        // Keeps the thread drawing: the texture is changed again and again.
        texture->MarkPreviewChanged();
        for (int32_t command : {QorTextureThumbnailJob::kCommandStop, QorTextureThumbnailJob::kCommandStart}) {
            const auto start = std::chrono::steady_clock::now();
            thread.SendThumbnailCommand(command);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, ms);
        }
    }
    thread.Quit();
    state.counters["max_wait_ms"] = longest;
    texture->Release();
}
BENCHMARK(BM_InterfaceWaitOnThread)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_AnimatedFrame256(benchmark::State& state) {
    QorTexture* texture = MakeTexture("2D Noise");
    constexpr int32_t side = 256;
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side);
    double time = 0.0;
    for (auto _ : state) {
        texture->ApplyAtTime(time);
        time += 1.0;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                pixels[static_cast<size_t>(y) * side + x] = QorTexturePreviewPixels::Pack(
                    texture->Evaluate(static_cast<double>(x) / side, static_cast<double>(y) / side));
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    texture->Release();
}
BENCHMARK(BM_AnimatedFrame256)->Unit(benchmark::kMillisecond);

} // namespace
