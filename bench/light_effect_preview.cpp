// The light-effect window's preview: one render of the effects at the window's default size with
// glow (star points and noise), halo and a 16-circle flare on, as every glider step with
// auto-update on draws it. Goal: 16 ms, so the preview follows a drag. Measured at each zoom of
// the list (the effects grow with it) and over the checker background. The preview paints bands of
// rows on helper threads, so the figure is the time the window waits (real time); "alone" is the
// calling thread without helpers, what a machine with one free processor gets.

#include "render/QorLightFXPreview.h"
#include "scene/QorLightFX.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

QorLightFX::Fields AllOn() {
    QorLightFX::Fields f;
    f.glowType = QorLightFX::kEffectExponential;
    f.glowSize = 0.1;
    f.starPoints = 6;
    f.starLevel = 1.0;
    f.noise = 0.3;
    f.radialNoise = 0.3;
    f.haloType = QorLightFX::kEffectRimHalo;
    f.haloSize = 0.2;
    f.flareEnabled = 1;
    f.circles = 16;
    return f;
}

void BM_PreviewRender(benchmark::State& state) {
    QorLightFX effects;
    effects.SetFields(AllOn());
    const auto zoom = static_cast<int32_t>(state.range(0));
    const bool checker = state.range(1) != 0;
    const auto helpers = static_cast<int32_t>(state.range(2));
    std::vector<float> image;
    for (auto _ : state) {
        QorLightFXPreview::Render(effects, QorLightFXPreview::ZoomFactor(zoom), checker,
                                  QorLightFXPreview::kDefaultWidth, QorLightFXPreview::kDefaultHeight, image, helpers);
        benchmark::DoNotOptimize(image.data());
    }
    state.SetLabel(std::string(QorLightFXPreview::kZoomTexts[zoom]) + (helpers == 0 ? " alone" : " with helpers"));
}
BENCHMARK(BM_PreviewRender)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0}, {-1}})
    ->Args({QorLightFXPreview::kDefaultZoom, 1, -1})
    ->Args({QorLightFXPreview::kDefaultZoom, 0, 0})
    ->Args({QorLightFXPreview::kDefaultZoom, 1, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
