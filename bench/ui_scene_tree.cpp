// The scene tree of the Nodes page on a world of 100,000 nodes (1,000 groups of 100): the rebuild
// that follows every change of the tree (goal 1 s), mirroring a selection of 1,000 nodes as the
// side-bar update does (goal 20 ms), and a click that selects one node with the engine's selection
// rebuilt and both messages answered by the page (goal 50 ms). The second and third run with the
// groups closed and open. Then a change of the scene's tree told to the Nodes page while another
// tab hides it, and the page shown after such a change. Last, the scene a user opens: N and 3N
// separate nodes straight under the root (9,000 and 27,000), all in sight of the open root; a
// click (and a shift-click) on one of them with the engine's selection handed on and mirrored
// back, and the root closed and opened again.

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kGroups = 1000;
constexpr int kPerGroup = 100;

struct Scene {
    Scene() : global(engine.GetGlobal()) {
        global.CreateDefaultScene();
        QorWorld* world = global.GetWorld();
        for (int g = 0; g < kGroups; ++g) {
            auto* group = new QorWorldNode(world, world->GetRoot(), QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup,
                                           4, new QorNodeProperties());
            group->SetName(QorString(("G" + std::to_string(g)).c_str()));
            world->GetRoot()->AddChild(group);
            groups.push_back(group->GetId());
            for (int i = 0; i < kPerGroup; ++i) {
                auto* node = new QorWorldNode(world, group, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                              new QorNodeProperties());
                node->SetName(QorString(("N" + std::to_string(g) + "_" + std::to_string(i)).c_str()));
                group->AddChild(node);
                leaves.push_back(node->GetId());
            }
        }
    }
    ~Scene() { global.GetHistory().Clear(); }
    // The groups' open state, which the next rebuild shows.
    void OpenGroups(bool open) {
        for (int32_t id : groups)
            global.GetWorld()->FindNode(id)->SetExpanded(open);
    }

    QorEngine engine;
    QorGlobal& global;
    std::vector<int32_t> groups;
    std::vector<int32_t> leaves;
};

Scene& World() {
    static Scene scene;
    return scene;
}

void RebuildTree(benchmark::State& state) {
    Scene& scene = World();
    scene.OpenGroups(false);
    CQorWorldTreeCtrl tree(scene.global, scene.engine.GetCommandTable());
    for (auto _ : state)
        tree.Rebuild();
    state.counters["items"] = static_cast<double>(scene.groups.size() + scene.leaves.size());
}
BENCHMARK(RebuildTree)->Unit(benchmark::kMillisecond)->Iterations(5);

// Arguments: whether every group is open, and how many nodes are selected (1,000; 251 is the most
// the engine's selection holds).
void MirrorSelection(benchmark::State& state) {
    Scene& scene = World();
    // Every group open: the walks over the visible items meet all 100,000.
    scene.OpenGroups(state.range(0) != 0);
    CQorWorldTreeCtrl tree(scene.global, scene.engine.GetCommandTable());
    tree.Rebuild();
    std::vector<int32_t> ids;
    const auto count = static_cast<size_t>(state.range(1));
    for (size_t i = 0; i < scene.leaves.size() && ids.size() < count; i += 97)
        ids.push_back(scene.leaves[i]);
    for (auto _ : state)
        tree.MirrorSelection(ids);
}
BENCHMARK(MirrorSelection)
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({0, 251})
    ->Args({1, 251})
    ->Unit(benchmark::kMillisecond);

void ClickSelectsOneNode(benchmark::State& state) {
    Scene& scene = World();
    scene.OpenGroups(state.range(0) != 0);
    CQorEditSideToolBarXForm page(scene.global, scene.engine.GetCommandTable());
    page.resize(300, 900);
    page.show();
    CQorWorldTreeCtrl& tree = *page.GetTree();
    QWidget* viewport = tree.viewport();
    bool flip = false;
    for (auto _ : state) {
        // Read again each time: a click may scroll the tree to the node it selects.
        const QPoint at = tree.visualRect(tree.ItemOfNode(scene.groups[flip ? 1 : 2])).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        flip = !flip;
    }
    if (!scene.global.GetSelection().IsSelected(scene.groups[flip ? 2 : 1]))
        state.SkipWithError("the last click selected nothing");
    scene.global.GetSelection().Clear();
}
BENCHMARK(ClickSelectsOneNode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a node made, renamed or deleted tells the side bar.
void TreeChanged(Scene& scene) {
    scene.global.GetBus().Send(QorString("Bench"), QOR_MESSAGE_UI_WORLD_TREE_UPDATE, 255, 0);
    scene.global.GetBus().Send(QorString("Bench"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
}

void ChangeWhileHidden(benchmark::State& state) {
    Scene& scene = World();
    scene.OpenGroups(false);
    CQorEditSideToolBarXForm page(scene.global, scene.engine.GetCommandTable());
    page.resize(300, 900);
    for (auto _ : state)
        TreeChanged(scene);
    state.counters["items"] = static_cast<double>(scene.groups.size() + scene.leaves.size());
}
BENCHMARK(ChangeWhileHidden)->Unit(benchmark::kMillisecond)->Iterations(5);

void ShowAfterChange(benchmark::State& state) {
    Scene& scene = World();
    scene.OpenGroups(false);
    CQorEditSideToolBarXForm page(scene.global, scene.engine.GetCommandTable());
    page.resize(300, 900);
    for (auto _ : state) {
        state.PauseTiming();
        page.hide();
        QApplication::processEvents();
        TreeChanged(scene);
        state.ResumeTiming();
        page.show();
        page.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(ShowAfterChange)->Unit(benchmark::kMillisecond)->Iterations(5);

// So many leaves straight under the root, one scene per count.
struct FlatScene {
    explicit FlatScene(int count) : global(engine.GetGlobal()) {
        global.CreateDefaultScene();
        QorWorld* world = global.GetWorld();
        for (int i = 0; i < count; ++i) {
            auto* node = new QorWorldNode(world, world->GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf,
                                          3, new QorNodeProperties());
            node->SetName(QorString(("Cube" + std::to_string(i)).c_str()));
            world->GetRoot()->AddChild(node);
            leaves.push_back(node->GetId());
        }
    }
    ~FlatScene() { global.GetHistory().Clear(); }

    QorEngine engine;
    QorGlobal& global;
    std::vector<int32_t> leaves;
};

FlatScene& Flat(int count) {
    static std::map<int, std::unique_ptr<FlatScene>> scenes;
    std::unique_ptr<FlatScene>& scene = scenes[count];
    if (scene == nullptr)
        scene = std::make_unique<FlatScene>(count);
    return *scene;
}

void FlatRebuild(benchmark::State& state) {
    FlatScene& scene = Flat(static_cast<int>(state.range(0)));
    CQorEditSideToolBarXForm page(scene.global, scene.engine.GetCommandTable());
    page.resize(300, 900);
    page.show();
    CQorWorldTreeCtrl& tree = *page.GetTree();
    for (auto _ : state) {
        tree.Rebuild();
        // The view lays its rows out on the next paint.
        page.repaint();
    }
}
BENCHMARK(FlatRebuild)->Arg(9000)->Arg(27000)->Unit(benchmark::kMillisecond)->Iterations(3);

void FlatClick(benchmark::State& state) {
    FlatScene& scene = Flat(static_cast<int>(state.range(0)));
    CQorEditSideToolBarXForm page(scene.global, scene.engine.GetCommandTable());
    page.resize(300, 900);
    page.show();
    CQorWorldTreeCtrl& tree = *page.GetTree();
    QApplication::processEvents();
    QWidget* viewport = tree.viewport();
    const QPoint first = tree.visualRect(tree.ItemOfNode(scene.leaves[1])).center();
    const QPoint second = tree.visualRect(tree.ItemOfNode(scene.leaves[2])).center();
    bool flip = false;
    for (auto _ : state) {
        QTest::mouseClick(viewport, Qt::LeftButton, state.range(1) != 0 && flip ? Qt::ShiftModifier : Qt::NoModifier,
                          flip ? first : second);
        page.repaint();
        flip = !flip;
    }
    scene.global.GetSelection().Clear();
}
// Arguments: the nodes, and whether every other click holds Shift (a run of two rows).
BENCHMARK(FlatClick)
    ->Args({9000, 0})
    ->Args({27000, 0})
    ->Args({9000, 1})
    ->Args({27000, 1})
    ->Unit(benchmark::kMillisecond);

// The root closed and opened again by the user, one node of it selected.
void FlatCollapse(benchmark::State& state) {
    FlatScene& scene = Flat(static_cast<int>(state.range(0)));
    CQorEditSideToolBarXForm page(scene.global, scene.engine.GetCommandTable());
    page.resize(300, 900);
    page.show();
    CQorWorldTreeCtrl& tree = *page.GetTree();
    for (auto _ : state) {
        tree.SelectItem(tree.ItemOfNode(scene.leaves[1]));
        tree.collapse(tree.GetRootItem());
        tree.expand(tree.GetRootItem());
        page.repaint();
    }
}
BENCHMARK(FlatCollapse)->Arg(9000)->Arg(27000)->Unit(benchmark::kMillisecond);

} // namespace
