// The UV editor on a 316 × 316-vertex grid (99,856 vertices): one Move step of 1,000 selected vertices with
// a linear soft selection of range 0.1 (UV and 3D distances), the view's redraw at 800 × 600 included (the
// part the step changed, and beside it the whole view), with the nearest-selected search by k-d tree and,
// beside it, by comparing every pair; the background rebuild at 800 × 600 over a bitmap texture; and the
// 2048 × 2048 layout export.

#include "raster/QorUVEditor.h"
#include "scene/QorObject.h"
#include "support/GridMesh.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct UVBench {
    QorObject object{nullptr, -1};
    QorSurfacePolygonal* grid = nullptr;
    std::unique_ptr<QorUVEditor> editor;
    std::unique_ptr<QorTexture> texture;

    UVBench() {
        grid = bench_support::MakeGridMesh(315).release();
        grid->SetSurfaceInfoId(1);
        // The Object holds it from here.
        object.AddSurface(grid);
        editor = std::make_unique<QorUVEditor>(&object);
        editor->GetDisplays() = {QorUVSurfaceDisplay{1, {}, true}};
        editor->currentSurface = 1;
        editor->Resize(800, 600);
    }
    // 1,000 vertices in a 40 × 25 block in the middle of the grid.
    void SelectBlock() {
        for (int32_t j = 145; j < 170; ++j)
            for (int32_t i = 138; i < 178; ++i)
                grid->GetVertices()[static_cast<size_t>(j * 316 + i)].flags |= QorUVEditor::kElementSelected;
        editor->elementMode = QorUVEditor::kVertices;
        editor->falloff = QorUVEditor::kLinear;
        editor->range = 0.1;
    }
    void AddTexture() {
        texture = std::make_unique<QorTexture>();
        auto* bitmap = new QorTextureBitmap(texture.get());
        QorPicture picture;
        picture.Allocate(512, 512);
        for (int32_t y = 0; y < 512; ++y)
            for (int32_t x = 0; x < 512; ++x)
                picture.At(x, y) = 0xFF000000u | static_cast<uint32_t>(x / 2) << 16 | static_cast<uint32_t>(y / 2) << 8;
        bitmap->SetPicture(std::move(picture));
        texture->SetDefinition(bitmap);
        editor->SetTexture(1, texture.get());
    }
};

void MoveStep(benchmark::State& state, int32_t space, bool quadratic, bool wholeView = false) {
    UVBench bench;
    bench.SelectBlock();
    bench.editor->rangeSpace = space;
    bench.editor->useQuadraticSearch = quadratic;
    bench.editor->useChangedPart = !wholeView;
    bench.editor->tool = QorUVEditor::kMove;
    bench.editor->ResetDragAccumulators();
    double sign = 1;
    for (auto _ : state) {
        bench.editor->DragMove(sign, 0, sign, 0, false);
        bench.editor->Redraw();
        sign = -sign;
    }
}

void BM_MoveStepSoftUVTree(benchmark::State& state) {
    MoveStep(state, 1, false);
}
// The view drawn whole at every step, as before the changed part alone was drawn again.
void BM_MoveStepSoftUVTreeWholeView(benchmark::State& state) {
    MoveStep(state, 1, false, true);
}
void BM_MoveStepSoftUVQuadratic(benchmark::State& state) {
    MoveStep(state, 1, true);
}
void BM_MoveStepSoftXYZTree(benchmark::State& state) {
    MoveStep(state, 0, false);
}
void BM_MoveStepSoftXYZQuadratic(benchmark::State& state) {
    MoveStep(state, 0, true);
}

void BM_RebuildBackgroundWithBitmap(benchmark::State& state) {
    UVBench bench;
    bench.AddTexture();
    bench.editor->gridDisplay = QorUVEditor::kGridComplete;
    for (auto _ : state)
        bench.editor->RebuildBackground();
}

void BM_Export2048(benchmark::State& state) {
    UVBench bench;
    bench.AddTexture();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.editor->RenderBitmap(2048));
}

} // namespace

BENCHMARK(BM_MoveStepSoftUVTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveStepSoftUVTreeWholeView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveStepSoftUVQuadratic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveStepSoftXYZTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveStepSoftXYZQuadratic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RebuildBackgroundWithBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export2048)->Unit(benchmark::kMillisecond)->Iterations(2);
