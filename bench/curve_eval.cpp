// Curve evaluation as the views, sweeps and constraints call it: points by parameter, points by
// length through the length table, tangents, and the table build itself, on clamped cubic curves
// of 8, 32 and 128 control points. Rates are points per second.

#include "scene/QorCurve.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<QorCurve> MakeCurve(int points) {
    auto curve = std::make_unique<QorCurve>();
    curve->SetDegree(3);
    curve->SetParametrization(QorCurve::kChordLength);
    for (int i = 0; i < points; ++i) {
        QorControlPoint point;
        point.SetPositionWeight(QorVector(i, std::sin(i * 0.7) * 3.0, std::cos(i * 0.3), 1.0), 1.0 + 0.25 * (i % 3));
        curve->AddControlPoint(point);
    }
    curve->RebuildKnots();
    curve->BuildLengthTable(1);
    return curve;
}

constexpr int kSamples = 256;

void EvaluatePoint(benchmark::State& state) {
    const auto curve = MakeCurve(static_cast<int>(state.range(0)));
    const double t0 = curve->GetParameterStart();
    const double step = (curve->GetParameterEnd() - t0) / (kSamples - 1);
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i)
            benchmark::DoNotOptimize(curve->EvaluatePoint(t0 + i * step));
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void EvaluatePointByLength(benchmark::State& state) {
    const auto curve = MakeCurve(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i)
            benchmark::DoNotOptimize(curve->EvaluatePointNormalized(i / double(kSamples - 1), true));
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void EvaluateTangent(benchmark::State& state) {
    const auto curve = MakeCurve(static_cast<int>(state.range(0)));
    const double t0 = curve->GetParameterStart();
    const double step = (curve->GetParameterEnd() - t0) / (kSamples - 1);
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i)
            benchmark::DoNotOptimize(curve->EvaluateTangent(t0 + i * step));
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// Each table build evaluates every knot and every sample.
void BuildLengthTable(benchmark::State& state) {
    const auto curve = MakeCurve(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        curve->BuildLengthTable(2);
        benchmark::DoNotOptimize(curve->GetLength());
    }
    state.SetItemsProcessed(state.iterations() * (curve->GetLengthTableSize() + curve->GetKnotCount()));
}

BENCHMARK(EvaluatePoint)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(EvaluatePointByLength)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(EvaluateTangent)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BuildLengthTable)->Arg(8)->Arg(32)->Arg(128);

} // namespace
