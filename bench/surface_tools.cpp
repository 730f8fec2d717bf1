// The surface tools on an editable node of 10,000 polygonal surfaces that together hold 1,000,000
// triangles: a 1,000 x 500 grid of quads split into 100 x 100 patches of 10 x 5 quads, each patch a
// surface of its own whose border vertices repeat its neighbours' (as an import split by groups
// gives). Attach joins them all (weld 0 and weld 2, which merges the repeated borders), delete and
// detach take every other surface. Counters, from the heap's allocated bytes around one more run
// of the step: undo_record_MiB is what its undo record holds (the heap that clearing the history
// right after it frees: the surfaces and records moved into it, the receiver's copy), added_MiB
// what the step adds to the heap (the record's own copies and the step's new surfaces).

#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorHistoryManager.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorSurfaceSelection.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceToolAttachSurfaces.h"
#include "scenetools/QorSurfaceToolDeleteSurfaces.h"
#include "scenetools/QorSurfaceToolDetachSurfaces.h"
#include "support/EditableNode.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

namespace {

constexpr int32_t kPatches = 100;
constexpr int32_t kQuadsX = 10;
constexpr int32_t kQuadsY = 5;

class Selection : public QorSurfaceSelection {
public:
    int32_t GetSelectedCount() const override { return static_cast<int32_t>(records.size()); }
    QorSurfaceInfo* GetSelected(int index) const override { return records[static_cast<size_t>(index)]; }
    void Rebuild() override { records.clear(); }
    void UpdateSurfaceList() override {}
    std::vector<QorSurfaceInfo*> records;
};

// Large blocks are mapped apart from the arena and counted apart.
double HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

constexpr double kMiB = 1024.0 * 1024.0;

QorSurfacePolygonal* MakePatch(QorSurfaceInfoList& records, int32_t pi, int32_t pj) {
    auto* mesh = new QorSurfacePolygonal(&records);
    mesh->SetSurfaceInfoId(records.Add(new QorSurfaceInfo(&records, QorSurface::kPolygonal, "Group")));
    const int32_t side = kQuadsX + 1;
    mesh->AllocateMesh(side * (kQuadsY + 1), 2 * kQuadsX * kQuadsY, kQuadsX * kQuadsY, 0, 0);
    for (int32_t j = 0; j <= kQuadsY; ++j)
        for (int32_t i = 0; i <= kQuadsX; ++i)
            mesh->GetVertices()[static_cast<size_t>(j * side + i)].Set(
                QorVector(pi * kQuadsX + i, pj * kQuadsY + j, 0.0, 1.0), QorVector(0, 0, -1, 0),
                static_cast<float>(i) / kQuadsX, static_cast<float>(j) / kQuadsY, 0.0f);
    int32_t t = 0;
    int32_t f = 0;
    for (int32_t j = 0; j < kQuadsY; ++j)
        for (int32_t i = 0; i < kQuadsX; ++i) {
            const int32_t a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            mesh->GetTriangles()[static_cast<size_t>(t)].Set(a, b, c);
            mesh->GetTriangles()[static_cast<size_t>(t + 1)].Set(a, c, d);
            mesh->GetFaces()[static_cast<size_t>(f++)].SetQuad(a, b, c, d, t, t + 1);
            t += 2;
        }
    mesh->UpdateMesh(0);
    return mesh;
}

struct Scene {
    Scene() : global(engine.GetGlobal()), handlers(global) {
        bench_support::EditableNode made = bench_support::MakeEditableNode(global, "Import");
        node = made.node;
        for (int32_t pj = 0; pj < kPatches; ++pj)
            for (int32_t pi = 0; pi < kPatches; ++pi)
                made.object->AddSurface(MakePatch(node->GetSurfaceInfos(), pi, pj));
        made.Finish();
    }
    ~Scene() { global.GetHistory().Clear(); }

    // Every step-th record of the node.
    void Select(Selection& selection, int step) {
        QorSurfaceInfoList& records = node->GetSurfaceInfos();
        selection.records.clear();
        for (int i = 0; i < records.GetCount(); i += step)
            selection.records.push_back(records.GetAt(i));
    }
    // Back to the node as it was built: the operation is undone and the history dropped.
    void Restore() {
        global.GetHistory().Undo();
        global.GetHistory().Clear();
    }
    // The step once more, outside the timing: what it adds to the heap and what its record holds.
    template <typename Step> void MeasureRecord(benchmark::State& state, Step&& step) {
        const double before = HeapBytes();
        step();
        const double after = HeapBytes();
        global.GetHistory().Clear();
        state.counters["added_MiB"] = (after - before) / kMiB;
        state.counters["undo_record_MiB"] = (after - HeapBytes()) / kMiB;
    }

    QorEngine engine;
    QorGlobal& global;
    QorCommandHandlers handlers;
    QorWorldNode* node = nullptr;
};

void AttachAll(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        Selection selection;
        scene.Select(selection, 1);
        QorSurfaceToolAttachSurfacesPoly tool(&scene.node->GetSurfaceInfos(), &selection, nullptr);
        tool.weldMode = static_cast<int32_t>(state.range(0));
        state.ResumeTiming();
        tool.Attach();
        state.PauseTiming();
        scene.Restore();
        state.ResumeTiming();
    }
    Selection selection;
    scene.Select(selection, 1);
    QorSurfaceToolAttachSurfacesPoly tool(&scene.node->GetSurfaceInfos(), &selection, nullptr);
    tool.weldMode = static_cast<int32_t>(state.range(0));
    scene.MeasureRecord(state, [&] { tool.Attach(); });
}
BENCHMARK(AttachAll)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void DeleteHalf(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        Selection selection;
        scene.Select(selection, 2);
        QorSurfaceToolDeleteSurfaces tool(&scene.node->GetSurfaceInfos(), &selection, nullptr);
        state.ResumeTiming();
        tool.Delete();
        state.PauseTiming();
        scene.Restore();
        state.ResumeTiming();
    }
    Selection selection;
    scene.Select(selection, 2);
    QorSurfaceToolDeleteSurfaces tool(&scene.node->GetSurfaceInfos(), &selection, nullptr);
    scene.MeasureRecord(state, [&] { tool.Delete(); });
}
BENCHMARK(DeleteHalf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void DetachHalf(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        Selection selection;
        scene.Select(selection, 2);
        QorSurfaceToolDetachSurfaces tool(&scene.node->GetSurfaceInfos(), &selection, nullptr);
        state.ResumeTiming();
        tool.Detach();
        state.PauseTiming();
        scene.Restore();
        state.ResumeTiming();
    }
    Selection selection;
    scene.Select(selection, 2);
    QorSurfaceToolDetachSurfaces tool(&scene.node->GetSurfaceInfos(), &selection, nullptr);
    scene.MeasureRecord(state, [&] { tool.Detach(); });
}
BENCHMARK(DetachHalf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
