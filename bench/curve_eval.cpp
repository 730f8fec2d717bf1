// Curve evaluation as the views, sweeps and constraints call it: points by parameter, points by
// length through the length table, tangents, and the table build itself, on clamped cubic curves
// of 8, 32 and 128 control points. Rates are points per second.

#include "scene/QorCurve.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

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

// The plain implementation the evaluation is measured against: rational de Boor on flat arrays of
// homogeneous points, copied out of the curve once.
struct PlainCurve {
    int p = 0;
    std::vector<double> knots;
    std::vector<double> hx, hy, hz, hw;

    explicit PlainCurve(const QorCurve& curve) : p(curve.GetDegree()) {
        for (int j = 0; j < curve.GetKnotCount(); ++j)
            knots.push_back(curve.GetKnot(j).weight);
        for (int i = 0; i < curve.GetControlPointCount(); ++i) {
            const QorControlPoint point = curve.GetControlPoint(i);
            hx.push_back(point.x * point.weight);
            hy.push_back(point.y * point.weight);
            hz.push_back(point.z * point.weight);
            hw.push_back(point.weight);
        }
    }

    QorVector Evaluate(double t) const {
        const int n = static_cast<int>(hw.size());
        int s = p;
        while (s < n - 1 && knots[static_cast<size_t>(s + 1)] <= t)
            ++s;
        double dx[16], dy[16], dz[16], dw[16];
        for (int j = 0; j <= p; ++j) {
            const size_t i = static_cast<size_t>(j + s - p);
            dx[j] = hx[i];
            dy[j] = hy[i];
            dz[j] = hz[i];
            dw[j] = hw[i];
        }
        for (int r = 1; r <= p; ++r) {
            for (int j = p; j >= r; --j) {
                const double a0 = knots[static_cast<size_t>(j + s - p)];
                const double a1 = knots[static_cast<size_t>(j + 1 + s - r)];
                const double alpha = a1 > a0 ? (t - a0) / (a1 - a0) : 0.0;
                dx[j] = (1.0 - alpha) * dx[j - 1] + alpha * dx[j];
                dy[j] = (1.0 - alpha) * dy[j - 1] + alpha * dy[j];
                dz[j] = (1.0 - alpha) * dz[j - 1] + alpha * dz[j];
                dw[j] = (1.0 - alpha) * dw[j - 1] + alpha * dw[j];
            }
        }
        return QorVector(dx[p] / dw[p], dy[p] / dw[p], dz[p] / dw[p], 1.0);
    }
};

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Points by parameter; the counter ratio_to_plain is the time against plain de Boor in this run.
void EvaluatePoint(benchmark::State& state) {
    const auto curve = MakeCurve(static_cast<int>(state.range(0)));
    const double t0 = curve->GetParameterStart();
    const double step = (curve->GetParameterEnd() - t0) / (kSamples - 1);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i)
            benchmark::DoNotOptimize(curve->EvaluatePoint(t0 + i * step));
    }
    const double ours = Seconds(start);
    const PlainCurve plain(*curve);
    const auto plainStart = std::chrono::steady_clock::now();
    for (benchmark::IterationCount n = 0; n < state.iterations(); ++n) {
        for (int i = 0; i < kSamples; ++i)
            benchmark::DoNotOptimize(plain.Evaluate(t0 + i * step));
    }
    state.counters["ratio_to_plain"] = ours / Seconds(plainStart);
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
