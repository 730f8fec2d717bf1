// The Surfaces page on a node of 10,000 surface records (an imported model split by groups): the
// rebuild that fills, sorts and selects the first record (goal 300 ms), and a click that selects
// 1,000 rows with the tools' selection read back record by record (goal 50 ms).
//
// At 5,000, 15,000 and 45,000 records: the node selected again (what a stack change or its undo
// tells the side bar) while the page is hidden behind another tab and while it is shown, and the
// page shown after such a change, up to its first paint.

#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/sidebar/CQorEditSideToolBarSurfaces.h"

#include <QApplication>
#include <QItemSelection>
#include <QTableView>

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kSurfaces = 10000;
constexpr int kClicked = 1000;

struct Scene {
    explicit Scene(int surfaces = kSurfaces) : global(engine.GetGlobal()) {
        global.CreateDefaultScene();
        QorWorld* world = global.GetWorld();
        node = world->GetRoot()->GetChildCount() > 0 ? world->GetRoot()->GetChild(0) : world->GetRoot();
        QorSurfaceInfoList& list = node->GetSurfaceInfos();
        list.RemoveAll();
        for (int i = 0; i < surfaces; ++i) {
            // Group names out of order, so that the sort has work to do.
            const std::string name = "group_" + std::to_string((i * 7919) % surfaces);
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
        // The rows as the table shows them.
        benchmark::DoNotOptimize(page.GetTable());
        benchmark::DoNotOptimize(page.GetSelected(0));
    }
    state.counters["rows"] = page.GetTable()->model()->rowCount();
}
BENCHMARK(Rebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void ClickSelectsThousandRows(benchmark::State& state) {
    Scene& scene = World();
    CQorEditSideToolBarSurfaces page(scene.global);
    page.SetNode(scene.node);
    QTableView& table = *page.GetTable();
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

// One scene at a time: the engine is large at 45,000 records.
Scene& WorldOf(int surfaces) {
    static std::unique_ptr<Scene> scene;
    static int made = 0;
    if (made != surfaces) {
        scene.reset();
        scene = std::make_unique<Scene>(surfaces);
        made = surfaces;
    }
    return *scene;
}

// What a stack change, its undo or a click in the tree tells the side bar.
void SelectionChanged(Scene& scene) {
    scene.global.GetBus().Send(QorString("Bench"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
}

// Sorted by name (range 1 = 1) or by number.
void ChangeWhileHidden(benchmark::State& state) {
    Scene& scene = WorldOf(static_cast<int>(state.range(0)));
    CQorEditSideToolBarSurfaces page(scene.global);
    page.resize(320, 800);
    SelectionChanged(scene);
    if (state.range(1) == 1)
        page.SortBy(1);
    for (auto _ : state) {
        SelectionChanged(scene);
        benchmark::DoNotOptimize(page.GetSelectedCount());
    }
    state.counters["records"] = static_cast<double>(state.range(0));
}
BENCHMARK(ChangeWhileHidden)->ArgsProduct({{5000, 15000, 45000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(5);

void ChangeWhileShown(benchmark::State& state) {
    Scene& scene = WorldOf(static_cast<int>(state.range(0)));
    CQorEditSideToolBarSurfaces page(scene.global);
    page.resize(320, 800);
    page.show();
    SelectionChanged(scene);
    QApplication::processEvents();
    for (auto _ : state) {
        SelectionChanged(scene);
        // Up to the repaint.
        page.repaint();
        QApplication::processEvents();
    }
    state.counters["records"] = static_cast<double>(state.range(0));
}
BENCHMARK(ChangeWhileShown)->Arg(5000)->Arg(15000)->Arg(45000)->Unit(benchmark::kMillisecond)->Iterations(5);

void ShowAfterChange(benchmark::State& state) {
    Scene& scene = WorldOf(static_cast<int>(state.range(0)));
    CQorEditSideToolBarSurfaces page(scene.global);
    page.resize(320, 800);
    for (auto _ : state) {
        state.PauseTiming();
        page.hide();
        QApplication::processEvents();
        SelectionChanged(scene);
        state.ResumeTiming();
        page.show();
        page.repaint();
        QApplication::processEvents();
    }
    state.counters["rows"] = page.GetTable()->model()->rowCount();
}
BENCHMARK(ShowAfterChange)->Arg(5000)->Arg(15000)->Arg(45000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
