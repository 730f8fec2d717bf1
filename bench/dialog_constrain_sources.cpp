// A node-offset dialog open in a scene of 10 000 nodes and one node-changed message about a node
// that is not its source: the dialog fills its node list again, records nothing and evaluates
// nothing. Goal: 2 ms for the dialog's share (argument 1 less argument 0, the same message with no
// dialog open). The "records" and "evaluations" counters must stay 0.

#include "commands/QorCommandHandlers.h"
#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorConstrainNodeOffset.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/CQorEditDialog.h"

#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void NodeChangedWithOffsetDialogOpen(benchmark::State& state) {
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
    QorWorldNode* owner = global.GetWorld()->FindNodeByName("B0", false);
    QorWorldNode* source = global.GetWorld()->FindNodeByName("B1", false);
    QorWorldNode* other = global.GetWorld()->FindNodeByName("C17", false);
    QorConstrainManager& constraints = owner->GetConstraints();
    auto* offset = static_cast<QorConstrainNodeOffset*>(QorConstrainNodeOffset::Create(&constraints));
    constraints.Append(offset);
    offset->SetTarget(source->GetId());
    global.GetHistory().Clear();
    QWidget host;
    // Argument 0 measures the message without the dialog: what the rest of the program spends on it.
    std::unique_ptr<CQorEditDialog> dialog(state.range(0) != 0 ? static_cast<CQorEditDialog*>(offset->CreateEditor(&host))
                                                               : nullptr);
    const int64_t evaluations = constraints.GetEvaluationCount();
    const int records = global.GetHistory().GetUndoCount();
    for (auto _ : state)
        global.GetBus().Send("CQorEditView", QOR_MESSAGE_WORLD_NODE_CHANGED, 255, other->GetId());
    state.counters["nodes"] = static_cast<double>(global.GetWorld()->GetNodeCount(false));
    state.counters["evaluations"] = static_cast<double>(constraints.GetEvaluationCount() - evaluations);
    state.counters["records"] = static_cast<double>(global.GetHistory().GetUndoCount() - records);
    if (dialog != nullptr)
        dialog->Detach();
    dialog.reset();
    QorEditPanelFactory::Install(nullptr);
    global.GetHistory().Clear();
}

BENCHMARK(NodeChangedWithOffsetDialogOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
