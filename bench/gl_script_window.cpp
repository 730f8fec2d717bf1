// A 1,000-line script of "create polyCube" run three ways in one process: through the main window's
// Run Script word ("runscript" on a .ysl file), through the Script Editor's Run button, and headless
// (the engine with its word handlers and no window). Under Xvfb (Mesa llvmpipe). Each window run starts
// from a new scene and ends when every view has drawn the script's result; counters: ms_per_line and
// view_paints, the paints of the four views from the start of the script until they show its end (at
// most one per 100 ms of script time each, plus the one that shows the result: view_paints_allowed) and
// after_script_ms, the time from the script's return until the views show its end.

#include "command/QorScript.h"
#include "command/QorScriptManager.h"
#include "commands/QorCommandHandlers.h"
#include "editors/script/CQorEditScript.h"
#include "engine/QorEngine.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/codeedit/CQorColorEditControl.h"

#include "support/MainWindowProgram.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

// VANTOR_BENCH_LINES sets another length (a shorter run to profile).
const int kLines = [] {
    const char* lines = std::getenv("VANTOR_BENCH_LINES");
    return lines != nullptr ? std::max(1, std::atoi(lines)) : 1000;
}();

std::string ScriptText() {
    std::string text;
    for (int i = 0; i < kLines; ++i)
        text += "create polyCube;\n";
    return text;
}

int64_t Objects(QorGlobal& global) {
    int64_t count = 0;
    for (QorWorldNode* node : global.GetWorld()->GetNodes(0, false))
        count += node->GetKind() == QorWorldNode::kKindObject ? 1 : 0;
    return count;
}

struct Program : vantor_bench::MainWindowProgram {
    int64_t Paints() {
        int64_t paints = 0;
        for (CQorEditView* view : app->GetMainFrame()->GetViews())
            paints += view->GetFrameCounter();
        return paints;
    }
    void Settle() {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    // Events until every view has drawn once more than at `before` and the queue is empty.
    void WaitForPaints(const std::array<int32_t, 4>& before) {
        const std::array<CQorEditView*, 4> views = app->GetMainFrame()->GetViews();
        for (size_t i = 0; i < views.size(); ++i)
            for (int n = 0; n < 2000 && views[i]->GetFrameCounter() == before[i]; ++n)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::processEvents();
    }
    std::array<int32_t, 4> Frames() {
        std::array<int32_t, 4> frames{};
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = app->GetMainFrame()->GetViews()[i]->GetFrameCounter();
        return frames;
    }
};

// `prepare` (untimed) returns the work that runs the script.
template <typename Prepare> void WindowRun(benchmark::State& state, Prepare&& prepare) {
    Program program;
    if (!program.Start()) {
        state.SkipWithError("no OpenGL views");
        return;
    }
    int64_t paints = 0;
    int64_t objects = 0;
    double paintMs = 0.0;
    int64_t allowed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        program.Global().GetScriptManager().Execute(QorString("new"));
        program.Settle();
        auto run = prepare(program);
        program.Settle();
        const int64_t before = program.Paints();
        const std::array<int32_t, 4> frames = program.Frames();
        state.ResumeTiming();
        QElapsedTimer script;
        script.start();
        run();
        const int64_t scriptMs = script.elapsed();
        QElapsedTimer paint;
        paint.start();
        program.WaitForPaints(frames);
        paintMs += static_cast<double>(paint.nsecsElapsed()) * 1e-6;
        state.PauseTiming();
        paints += program.Paints() - before;
        allowed += 4 * (scriptMs / 100 + 1);
        objects += Objects(program.Global());
        run = {};
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["view_paints"] = static_cast<double>(paints) / runs;
    state.counters["view_paints_allowed"] = static_cast<double>(allowed) / runs;
    state.counters["objects"] = static_cast<double>(objects) / runs;
    state.counters["after_script_ms"] = paintMs / runs;
    state.counters["ms_per_line"] =
        benchmark::Counter(runs * kLines / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RunScriptWord(benchmark::State& state) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("cubes.ysl")).toStdString();
    std::ofstream(path) << ScriptText();
    WindowRun(state, [&](Program& program) -> std::function<void()> {
        return [&program, line = "runscript -file \"" + path + "\""] {
            program.Global().GetScriptManager().Execute(QorString(line.c_str()));
        };
    });
}
BENCHMARK(BM_RunScriptWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The editor open with the script typed in; the time is the Run button's. The window owns the
// editor, as it does in the program.
void BM_ScriptEditorRun(benchmark::State& state) {
    QPointer<CQorEditScript> editor;
    WindowRun(state, [&](Program& program) -> std::function<void()> {
        delete editor.data();
        editor = new CQorEditScript(program.Global(), program.app->GetMainFrame());
        editor->show();
        editor->GetEditor()->SetText(QorString(ScriptText().c_str()));
        return [&editor] { static_cast<QAbstractButton*>(editor->GetControl(CQorEditScript::kRunScript))->click(); };
    });
}
BENCHMARK(BM_ScriptEditorRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The same lines with no window: the engine and its word handlers only.
void BM_Headless(benchmark::State& state) {
    QorScript script;
    for (int i = 0; i < kLines; ++i)
        script.AddLine(QorString("create polyCube;"));
    int64_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<QorEngine>();
        auto handlers = std::make_unique<QorCommandHandlers>(engine->GetGlobal());
        state.ResumeTiming();
        script.Run(engine->GetGlobal().GetScriptManager());
        state.PauseTiming();
        objects += Objects(engine->GetGlobal());
        handlers.reset();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects) / static_cast<double>(state.iterations());
    state.counters["ms_per_line"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLines / 1000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Headless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
