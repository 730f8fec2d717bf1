// The animation editor's window over a scene of N keyed channels (one keyed track on each of N
// nodes), at 3,000, 9,000 and 27,000: the editor opened up to its first paint, and its channel tree
// built again, as every node, modifier and surface message does, up to the next paint. The editor
// shows the listing through its item model, which makes rows only for what is seen; beside it, the
// same model in a plain tree view of the editor's size, the floor of what the editor can cost.

#include "core/QorController.h"
#include "commands/QorAnimationChannels.h"
#include "editors/animation/CQorEditAnimation.h"
#include "editors/animation/QorChannelTreeModel.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct Scene {
    explicit Scene(int count) : global(engine.GetGlobal()) {
        global.CreateDefaultScene();
        QorWorld* world = global.GetWorld();
        for (int i = 0; i < count; ++i) {
            auto* node = new QorWorldNode(world, world->GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf,
                                          3, new QorNodeProperties());
            node->SetName(QorString(("N" + std::to_string((i * 7919) % count)).c_str()));
            world->GetRoot()->AddChild(node);
            QorController* track = node->GetTransform().GetAt(0);
            track->InsertKey(QorControllerKey(0.0f, 0.0));
            track->InsertKey(QorControllerKey(10.0f, 1.0));
        }
    }
    ~Scene() { global.GetHistory().Clear(); }

    QorEngine engine;
    QorGlobal& global;
};

int CountRows(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    int rows = model.rowCount(parent);
    for (int r = model.rowCount(parent) - 1; r >= 0; --r)
        rows += CountRows(model, model.index(r, 0, parent));
    return rows;
}

// Shown and painted: the events of the show handled, then one paint of the whole window.
void Paint(QWidget& window) {
    QApplication::processEvents();
    window.repaint();
}

void OpenEditor(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto editor = std::make_unique<CQorEditAnimation>(scene.global, scene.engine.GetCommandTable());
        editor->resize(900, 600);
        editor->show();
        Paint(*editor);
        state.PauseTiming();
        editor.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["channels"] = static_cast<double>(state.range(0));
}
BENCHMARK(OpenEditor)->Arg(3000)->Arg(9000)->Arg(27000)->Unit(benchmark::kMillisecond)->Iterations(3);

void RebuildTree(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    CQorEditAnimation editor(scene.global, scene.engine.GetCommandTable());
    editor.resize(900, 600);
    editor.show();
    Paint(editor);
    for (auto _ : state) {
        editor.RebuildChannelTree();
        Paint(editor);
    }
    state.counters["rows"] = static_cast<double>(CountRows(*editor.findChild<QTreeView*>("channelTree")->model()));
}
BENCHMARK(RebuildTree)->Arg(3000)->Arg(9000)->Arg(27000)->Unit(benchmark::kMillisecond)->Iterations(3);

void ModelReset(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    QorChannelTreeModel model([](int32_t) { return QIcon(); });
    QTreeView view;
    view.setModel(&model);
    view.resize(255, 560);
    view.show();
    Paint(view);
    for (auto _ : state) {
        model.Reset(BuildChannelTree(scene.global, {}));
        // As the editor opens them: "All" and the world's root.
        view.expand(model.index(0, 0));
        view.expand(model.index(0, 0, model.index(0, 0)));
        Paint(view);
    }
    state.counters["rows"] = static_cast<double>(model.GetRowTotal());
}
BENCHMARK(ModelReset)->Arg(3000)->Arg(9000)->Arg(27000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
