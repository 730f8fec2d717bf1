// Reading DejaVu Sans (every outline decoded at load) and building the outline curves of a
// 1,000-character text from it.

#include "geometry/QorFontLoader.h"
#include "geometry/QorTrueTypeFont.h"
#include "scene/QorCurve.h"
#include "scene/QorCurvesCtrText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Loading is timed with a fresh font object in each iteration, while the outline benchmark loads
// its font and sets its text once, before the loop, and times only the build and release of the
// curves.
void BM_LoadDejaVuSans(benchmark::State& state) {
    const QorString path = QorFontLoader::FindFontFile("DejaVu Sans", false, false);
    for (auto _ : state) {
        QorTrueTypeFont font;
        benchmark::DoNotOptimize(font.Load(path));
    }
}
BENCHMARK(BM_LoadDejaVuSans)->Unit(benchmark::kMillisecond);

void BM_TextOutlines1000(benchmark::State& state) {
    QorCurvesCtrText ctr;
    ctr.SetFont(QorFontLoader().LoadFont("DejaVu Sans", false, false));
    std::string text;
    while (text.size() < 1000)
        text += "The quick brown fox jumps over the lazy dog. ";
    // The sentence has 45 characters: 23 copies make 1,035, cut here to 1,000.
    text.resize(1000);
    ctr.SetText(QorString(text));
    for (auto _ : state) {
        QorList<QorCurve>* curves = ctr.Build();
        benchmark::DoNotOptimize(curves);
        // Build hands over the list, so each iteration frees it.
        curves->RemoveAll(true);
        delete curves;
    }
}
BENCHMARK(BM_TextOutlines1000)->Unit(benchmark::kMillisecond);

} // namespace
