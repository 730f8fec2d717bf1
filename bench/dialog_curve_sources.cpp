// A lathe's dialog open in a scene of 10 000 nodes (half of them Curves) and one node-changed
// message about a node that is not its source: the dialog fills its curve list again and evaluates
// nothing. Goal: 2 ms for the dialog's share (argument 1 less argument 0, the same message with no
// dialog open). The "evaluations" counter must stay 0.

#include "commands/QorCommandHandlers.h"
#include "command/QorScriptManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "dialogs/framework/CQorEditParameterDialog.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void NodeChangedWithLatheDialogOpen(benchmark::State& state) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    QorCommandHandlers handlers(global);
    global.CreateDefaultScene();
    QorQtEditPanelFactory factory;
    QorEditPanelFactory::Install(&factory);
    auto run = [&global](const std::string& line) {
        QorString result;
        global.GetScriptManager().ExecuteWithResult(QorString(line.c_str()), result);
    };
    for (int i = 0; i < 5000; ++i) {
        run("create curves C" + std::to_string(i));
        run("create polyCube B" + std::to_string(i));
    }
    run("create polyLathe Lathe");
    global.GetHistory().Clear();
    QorWorldNode* lathe = global.GetWorld()->FindNodeByName("Lathe", false);
    QorWorldNode* other = global.GetWorld()->FindNodeByName("C17", false);
    QorModifierStack& stack = lathe->GetStack();
    QorModifier* constructor = stack.GetEntry(0)->modifier;
    QWidget host;
    // Argument 0 measures the message without the dialog: what the rest of the program spends on it.
    std::unique_ptr<CQorEditDialog> dialog(
        state.range(0) != 0 ? static_cast<CQorEditDialog*>(constructor->CreateEditPanel(&host)) : nullptr);
    const int64_t before = stack.GetEvaluationCount();
    for (auto _ : state)
        global.GetBus().Send("CQorEditView", QOR_MESSAGE_WORLD_NODE_CHANGED, 255, other->GetId());
    state.counters["nodes"] = static_cast<double>(global.GetWorld()->GetNodeCount(false));
    state.counters["evaluations"] = static_cast<double>(stack.GetEvaluationCount() - before);
    if (dialog != nullptr)
        dialog->Detach();
    dialog.reset();
    QorEditPanelFactory::Install(nullptr);
    global.GetHistory().Clear();
}

BENCHMARK(NodeChangedWithLatheDialogOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
