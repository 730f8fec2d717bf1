// A click on a node in the Nodes page's scene tree of the main window (Xvfb: Mesa llvmpipe) over N
// separate cubes, at N and 3N (9,000 and 27,000): the press and release as the tree receives them, with the engine's
// selection handed on and every message it sends answered, then the four views' paints the click
// asked for, waited for. The scene is made headless in a child, saved, and opened in the window once.
//
// Counters: click_ms (press and release until the window is idle, paints asked then included) and
// tree_ms (the tree's own part: the same click with the views' paints not waited for).

#include "command/QorScriptManager.h"
#include "commands/QorSceneFileIO.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/CubeGridScene.h"
#include "support/EngineChild.h"
#include "support/MainWindowProgram.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

std::string CubeScene(int64_t cubes) {
    return CubeGridScene("vantor-tree-click", cubes);
}

void BM_ClickTreeNode(benchmark::State& state) {
    const int64_t cubes = state.range(0);
    const std::string scene = CubeScene(cubes);
    if (scene.empty()) {
        state.SkipWithError("the scene could not be made");
        return;
    }
    vantor_bench::MainWindowProgram program;
    if (!program.Start()) {
        state.SkipWithError("no OpenGL views");
        return;
    }
    QorGlobal& global = program.Global();
    // As File > Open: the tree and pages follow the new scene.
    if (!program.app->OpenSceneFile(QString::fromStdString(scene))) {
        state.SkipWithError("the scene did not open");
        return;
    }
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    program.PaintAll();
    auto* page = program.app->GetMainFrame()->findChild<CQorEditSideToolBarXForm*>();
    CQorWorldTreeCtrl* tree = page != nullptr ? page->GetTree() : nullptr;
    QorWorldNode* root = global.GetWorld()->GetRoot();
    if (tree == nullptr || root == nullptr || !tree->isVisible()) {
        state.SkipWithError("no scene tree in sight");
        return;
    }
    // The second and third rows below the root.
    const QModelIndex one = tree->NextVisible(tree->NextVisible(tree->FirstVisible()));
    const QModelIndex two = tree->NextVisible(one);
    if (!one.isValid() || !two.isValid()) {
        state.SkipWithError("no rows in the scene tree");
        return;
    }
    const int32_t ids[] = {CQorWorldTreeCtrl::NodeIdOf(one), CQorWorldTreeCtrl::NodeIdOf(two)};
    const QPoint first = tree->visualRect(one).center();
    const QPoint second = tree->visualRect(two).center();
    bool flip = false;
    double treeMs = 0.0;
    double clickMs = 0.0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, flip ? first : second);
        treeMs += static_cast<double>(clock.nsecsElapsed()) * 1e-6;
        if (global.GetSelection().GetCount() != 1 || global.GetSelection().GetAt(0) != ids[flip ? 0 : 1]) {
            state.SkipWithError("the click did not select the node");
            return;
        }
        program.PaintAll();
        clickMs += static_cast<double>(clock.nsecsElapsed()) * 1e-6;
        flip = !flip;
    }
    const auto runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["tree_ms"] = treeMs / runs;
    state.counters["click_ms"] = clickMs / runs;
}

} // namespace

BENCHMARK(BM_ClickTreeNode)->Arg(9000)->Arg(27000)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();
