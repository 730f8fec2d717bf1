// The seam weld of a revolved sphere on its own: a sphere body of H horizontal segments and 3
// vertical, built as the sphere constructor builds it, then welded as the constructor welds it
// (link mode, linked positions averaged). Its two poles are H + 1 points each, the north one at one
// place, the south one spread by the rounding of sin(pi); the two rings between close their seams.
// "weld:0" is the build alone, the figure the weld is held against. The label is a hash of every
// vertex's ring successor, flags, position and normal after the weld, so a faster weld shows at once
// whether it still gives the same rings.

#include "constructors/QorConstructorRevolved.h"
#include "constructors/QorModifierCtrSphere.h"
#include "core/QorMath.h"
#include "scene/QorSurfacePolygonal.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The sphere constructor's body at radius 1, all the way round.
std::unique_ptr<QorSurfacePolygonal> SphereBody(int32_t m, int32_t n) {
    auto surface = std::make_unique<QorSurfacePolygonal>(nullptr);
    QorModifierCtrSphere::BuildBody(*surface, 1.0, m, n, 0.0, (2.0 * QorMath::kPi) / n);
    return surface;
}

uint64_t Hash(const QorSurfacePolygonal& surface) {
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t k = 0; k < size; ++k)
            hash = (hash ^ bytes[k]) * 1099511628211ull;
    };
    for (const QorPolyVertex& vertex : surface.GetVertices()) {
        mix(&vertex.next, sizeof vertex.next);
        mix(&vertex.flags, sizeof vertex.flags);
        const double c[6] = {vertex.position.x, vertex.position.y, vertex.position.z,
                             vertex.normal.x,   vertex.normal.y,   vertex.normal.z};
        mix(c, sizeof c);
    }
    return hash;
}

void SphereSeamWeld(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const bool weld = state.range(1) != 0;
    uint64_t hash = 0;
    for (auto _ : state) {
        auto body = SphereBody(3, n);
        if (weld)
            QorConstructorRevolved::WeldSeams(*body);
        state.PauseTiming();
        hash = Hash(*body);
        body.reset();
        state.ResumeTiming();
    }
    char label[32];
    std::snprintf(label, sizeof label, "%016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(label);
}
BENCHMARK(SphereSeamWeld)
    ->ArgsProduct({{65536, 196608, 1048575}, {0, 1}})
    ->ArgNames({"segments", "weld"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
