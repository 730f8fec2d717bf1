// NURBS tessellation of a set of 64 bicubic patches (an 8 × 8 sheet of 4 × 4 patches over a wavy
// height field): the display sampling at the three display steps, the polygonal conversion at
// those levels and at the budget level 24, and the render build in each NURBS quality mode.
// Rates are mesh vertices (or samples) per second.

#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMesh.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kSide = 8;

std::unique_ptr<QorSurfaceNURBS> MakeSheet(QorSurfaceInfoList* list) {
    auto surface = std::make_unique<QorSurfaceNURBS>(list);
    for (int pu = 0; pu < kSide; ++pu) {
        for (int pv = 0; pv < kSide; ++pv) {
            const int first = surface->GetControlPointCount();
            for (int u = 0; u < 4; ++u) {
                for (int v = 0; v < 4; ++v) {
                    const double x = pu * 3 + u;
                    const double y = pv * 3 + v;
                    QorControlPoint point;
                    point.SetPositionWeight(QorVector(x, y, std::sin(x * 0.4) * std::cos(y * 0.3), 1.0),
                                            1.0 + 0.1 * ((u + v) % 2));
                    surface->GetControlPoints().push_back(point);
                }
            }
            auto* patch = new QorNURBSPatch(surface.get());
            patch->AllocateControlGrid(4, 4);
            for (int u = 0; u < 4; ++u)
                for (int v = 0; v < 4; ++v)
                    patch->SetControlIndex(u, v, first + u * 4 + v);
            patch->SetFlip(1);
            patch->BuildKnots();
            surface->AddPatch(patch);
            patch->Tessellate(1);
        }
    }
    return surface;
}

void DisplaySampling(benchmark::State& state) {
    const auto surface = MakeSheet(nullptr);
    const int level = static_cast<int>(state.range(0));
    int64_t samples = 0;
    for (auto _ : state) {
        for (int i = 0; i < surface->GetPatchCount(); ++i)
            surface->GetPatch(i)->Tessellate(level);
        samples +=
            int64_t{surface->GetPatch(0)->GetRows()} * surface->GetPatch(0)->GetColumns() * surface->GetPatchCount();
    }
    state.SetItemsProcessed(samples);
}

void ToPolygonal(benchmark::State& state) {
    const auto surface = MakeSheet(nullptr);
    const int level = static_cast<int>(state.range(0));
    int64_t vertices = 0;
    for (auto _ : state) {
        const std::unique_ptr<QorSurfacePolygonal> mesh(surface->ToPolygonal(level, level));
        vertices += mesh->GetVertexCount();
    }
    state.SetItemsProcessed(vertices);
}

// Mode 0 at the record's default levels (4), mode 1 at a budget of 100000 samples, mode 2 at an
// edge length of 0.1.
void RenderBuild(benchmark::State& state) {
    QorSurfaceInfoList list;
    auto* record = new QorSurfaceInfo(&list, QorSurface::kNURBS, "Sheet");
    const int32_t id = list.Add(record);
    record->SetNURBSQualityMode(static_cast<int32_t>(state.range(0)));
    record->SetNURBSBudget(100000);
    record->SetNURBSEdgeLength(0.1);
    const auto surface = MakeSheet(&list);
    surface->SetSurfaceInfoId(id);
    int32_t levelU = 0, levelV = 0;
    surface->GetRenderLevels(*record, levelU, levelV);
    state.SetLabel("level " + std::to_string(levelU));
    int64_t triangles = 0;
    for (auto _ : state) {
        const std::unique_ptr<QorSurface> mesh(surface->BuildRenderSurface(MatrixIdentity(), 0));
        triangles += mesh->GetTriangleCount();
    }
    state.SetItemsProcessed(triangles);
}

BENCHMARK(DisplaySampling)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(ToPolygonal)->Arg(1)->Arg(4)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderBuild)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
