// The Surfaces page on a node of 10,000 surface records (an imported model split by groups): the
// rebuild that fills, sorts and selects the first record (goal 300 ms), and a click that selects
// 1,000 rows with the tools' selection read back record by record (goal 50 ms).

#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/sidebar/CQorEditSideToolBarSurfaces.h"

#include <QItemSelection>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kSurfaces = 10000;
constexpr int kClicked = 1000;

struct Scene {
    Scene() : global(engine.GetGlobal()) {
        global.CreateDefaultScene();
        QorWorld* world = global.GetWorld();
        node = world->GetRoot()->GetChildCount() > 0 ? world->GetRoot()->GetChild(0) : world->GetRoot();
        QorSurfaceInfoList& list = node->GetSurfaceInfos();
        list.RemoveAll();
        for (int i = 0; i < kSurfaces; ++i) {
            // Group names out of order, so that the sort has work to do.
            const std::string name = "group_" + std::to_string((i * 7919) % kSurfaces);
            list.Add(new QorSurfaceInfo(&list, 1, QorString(name.c_str())));
        }
        global.GetSelection().SelectOnly(node->GetId());
    }

    QorEngine engine;
    QorGlobal& global;
    QorWorldNode* node = nullptr;
};

Scene& World() {
    static Scene scene;
    return scene;
}

void Rebuild(benchmark::State& state) {
    Scene& scene = World();
    CQorEditSideToolBarSurfaces page(scene.global);
    page.SetNode(scene.node);
    for (auto _ : state) {
        page.Rebuild();
        benchmark::DoNotOptimize(page.GetSelected(0));
    }
    state.counters["rows"] = page.GetTable()->rowCount();
}
BENCHMARK(Rebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void ClickSelectsThousandRows(benchmark::State& state) {
    Scene& scene = World();
    CQorEditSideToolBarSurfaces page(scene.global);
    page.SetNode(scene.node);
    QTableWidget& table = *page.GetTable();
    const QItemSelection first(table.model()->index(0, 0), table.model()->index(0, 0));
    const QItemSelection rows(table.model()->index(100, 0), table.model()->index(100 + kClicked - 1, 0));
    const auto flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    for (auto _ : state) {
        state.PauseTiming();
        table.selectionModel()->select(first, flags);
        state.ResumeTiming();
        // What a shift-click does to the view, then the tools walk the page's selection.
        table.selectionModel()->select(rows, flags);
        int found = 0;
        for (int i = 0; i < page.GetSelectedCount(); ++i)
            found += page.GetSelected(i) != nullptr ? 1 : 0;
        if (found != kClicked)
            state.SkipWithError("the selection lost rows");
    }
    state.counters["selected"] = page.GetSelectedCount();
}
BENCHMARK(ClickSelectsThousandRows)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
