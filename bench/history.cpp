// Push, undo and redo of 10,000 records with the depth raised to hold them all. Each undo and
// redo broadcasts its record on the bus, where the performer builds and pushes the opposite
// record; time_per_record is the cost of one push, one undo and one redo together.
//
// One "undo" and one "redo" of the last key set on a node that holds K keys per track, K = 150 /
// 450 / 1,350: each copies the node's tracks once, so the pair grows linearly with K.

#include "commands/QorCommandHandlers.h"
#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

constexpr int kRecordCount = 10000;

// Performs the plain records the way the scene's history agent does: an opposite record first.
class Agent : public QorMessageClient {
public:
    explicit Agent(QorHistoryManager& history) : history_(history) {}
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        if (id != QOR_MESSAGE_UNDOREDO)
            return 0;
        auto* record = reinterpret_cast<QorHistoryRecord*>(data);
        if (record->GetKind() == QorHistoryManager::kControllerChange)
            return 0;
        auto* opposite = new QorHistoryRecord(record->GetKind(), record->GetDescription());
        opposite->SetId(0, record->GetId(0));
        if (record->GetRedoFlag() == 1)
            history_.PushUndo(opposite);
        else
            history_.PushRedo(opposite);
        return 1;
    }
    QorString GetClientName() const override { return "Agent"; }

private:
    QorHistoryManager& history_;
};

void Cycle(QorHistoryManager& history, const std::function<void(int)>& push) {
    for (int i = 0; i < kRecordCount; ++i)
        push(i);
    for (int i = 0; i < kRecordCount; ++i)
        history.Undo();
    for (int i = 0; i < kRecordCount; ++i)
        history.Redo();
}

void SetCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kRecordCount);
    state.counters["time_per_record"] =
        benchmark::Counter(kRecordCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Records that an agent performs (kinds 2 to 75).
void PushUndoRedoAgentRecords(benchmark::State& state) {
    QorMessageManager bus;
    QorHistoryManager history(&bus);
    Agent agent(history);
    bus.AddClient(&agent);
    history.SetDepth(kRecordCount);
    for (auto _ : state) {
        Cycle(history, [&](int i) {
            auto* record = new QorHistoryRecord(20, "Transformation Change - Bend");
            record->SetId(0, i);
            history.PushUndo(record);
        });
        history.Clear();
    }
    bus.RemoveClient(&agent);
    SetCounters(state);
}

// Controller changes (kind 1), which the history manager performs itself: each step clones a
// track of four keys and copies keys back.
void PushUndoRedoControllerChanges(benchmark::State& state) {
    QorMessageManager bus;
    QorHistoryManager history(&bus);
    history.SetDepth(kRecordCount);
    QorController::SetUndoSink(&history);
    double value = 0.0;
    QorAnimatable table;
    QorController* track =
        new QorController("Translate X", QorController::kTypeDouble, 0, 0, &value, 0, 0, 0, 1, -100, 100, 0);
    table.Add(track);
    for (int k = 0; k < 4; ++k)
        track->InsertKey(QorControllerKey(static_cast<float>(10 * k), k * 1.5));
    for (auto _ : state) {
        Cycle(history, [&](int) { track->RecordChangeForUndo(); });
        history.Clear();
    }
    SetCounters(state);
}

BENCHMARK(PushUndoRedoAgentRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(PushUndoRedoControllerChanges)->Unit(benchmark::kMillisecond);

void UndoRedoAtKeys(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    QorCommandHandlers handlers(global);
    global.CreateDefaultScene();
    QorScriptManager& words = global.GetScriptManager();
    bool built = words.Execute("create polyCube Box") && words.Execute("select Box");
    for (int i = 1; i <= keys && built; ++i)
        built = words.Execute(QorString(("time " + std::to_string(i)).c_str())) && words.Execute("move <1, 0, 0>") &&
                words.Execute("key");
    if (!built)
        state.SkipWithError("the keys could not be set");
    for (auto _ : state) {
        if (!words.Execute("undo") || !words.Execute("redo"))
            state.SkipWithError("undo or redo failed");
    }
    global.GetHistory().Clear();
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(UndoRedoAtKeys)->Arg(150)->Arg(450)->Arg(1350)->Unit(benchmark::kMillisecond);

} // namespace
