// A 100,000-line script of typical commands: tokenising the whole document, running it statement by
// statement as a script run does, and running every line through the command manager's front door
// (tokenise, dispatch, history, status post). items_per_second is lines per second.

#include "command/QorScriptContext.h"
#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "command/QorScriptRunner.h"
#include "core/QorEventManager.h"
#include "core/QorMessageManager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kLines = 100000;

const char* const kTypical[] = {
    "undo",
    "redo",
    "select -none",
    "viewtype -1 front",
    "snapscale -1.0",
    "sortflags class -toggle",
    "create polyCube",
    "open -confirm -dialog",
    "move <1.5, -2, 3>",
    "color (1, 0.5, 0.25, 1)",
    "materials.setvalue \"Diffuse Color\" (0.8, 0.7, 0.6)",
    "rendersetup.antialias true",
    "selectchildname \"Camera 01\"",
    "time 25",
    "AniEditor.tangents -spline",
    "frobnicate -x // not a command",
};

// Handlers that read their parameters through the context as the real ones do.
struct Handler : QorScriptCommandHandler {
    int HandleCommand(QorScriptContext& context, int32_t id) override {
        QorColor color;
        QorVector vector;
        while (!context.IsAtEnd()) {
            const QorScriptToken* token = context.PeekToken();
            if (token->IsOperator(OperatorLess)) {
                if (!context.GetVector(vector, QorString("Vector value expected.")))
                    return -1;
            } else if (token->IsOperator(OperatorLeftBracket)) {
                if (!context.GetColor(color, QorString("Color value expected.")))
                    return -1;
            } else if (token->IsNumber()) {
                context.ParseFloat();
            } else if (!context.MatchOption("-confirm") && !context.ParseSymbolOrString()) {
                return -1;
            }
        }
        return context.ShouldExecute() ? 1 : -1;
    }
};

struct ClassObject : QorScriptClassObject {
    int ScriptCommand(QorScriptContext& context) override {
        if (!context.ParseSymbolOrString())
            return -1;
        QorString name;
        QorColor color;
        bool flag = false;
        if (context.PeekToken() != nullptr && context.PeekToken()->kind == TokenBool)
            return context.GetBool(flag, QorString("Bool value expected.")) ? 1 : -1;
        if (!context.GetString(name, QorString("Name expected.")) ||
            !context.GetColor(color, QorString("Color value expected.")))
            return -1;
        return 1;
    }
};

// The interpreter and manager as the engine holds them: on a bus that records into an event log.
struct Engine {
    QorEventManager events;
    QorMessageManager bus{&events};
    QorScriptProcessor processor{&bus};
    QorScriptManager manager{processor, &bus};
    Handler handler;
    ClassObject object;

    Engine() {
        for (int32_t b = 0; b < HandlerBlockCount; ++b)
            processor.SetCommandHandler(static_cast<QorScriptHandlerBlock>(b), &handler);
        for (int32_t w = 0; w < ClassWordCount; ++w)
            processor.SetClassObject(static_cast<QorScriptClassWord>(w), &object);
        processor.SetAnimationEditorQuery([] { return true; });
    }
};

std::vector<QorString> MakeScript() {
    std::vector<QorString> lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        lines.emplace_back(kTypical[i % (sizeof kTypical / sizeof kTypical[0])]);
    return lines;
}

void SetLinesPerSecond(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kLines);
}

void TokenizeScript(benchmark::State& state) {
    std::vector<QorString> lines = MakeScript();
    QorList<QorString> document;
    for (QorString& line : lines)
        document.Append(&line);
    for (auto _ : state) {
        QorScriptRunner runner;
        benchmark::DoNotOptimize(runner.Tokenize(document));
        benchmark::DoNotOptimize(runner.GetTokenCount());
    }
    document.RemoveAll(false);
    SetLinesPerSecond(state);
}

// The whole document tokenised at once, then every source line folded and carried out as one
// statement: the path of a script run, with no history and no status posts.
void RunScriptLines(benchmark::State& state) {
    Engine engine;
    std::vector<QorString> lines = MakeScript();
    QorList<QorString> document;
    for (QorString& line : lines)
        document.Append(&line);
    int64_t done = 0;
    for (auto _ : state) {
        QorScriptRunner runner(&engine.manager);
        runner.Tokenize(document);
        // Cut first, then fold the ranges in order: the token list is walked forward only, one
        // step per token (a jump back would walk it from its head).
        const int count = runner.GetTokenCount();
        std::vector<int> starts;
        int32_t previous = -1;
        for (int i = 0; i < count; ++i) {
            const int32_t lineIndex = runner.GetToken(i)->line;
            if (lineIndex != previous)
                starts.push_back(i);
            previous = lineIndex;
        }
        starts.push_back(count);
        for (size_t s = 0; s + 1 < starts.size(); ++s) {
            QorScriptLine line;
            line.SetText(QorString("---"));
            runner.FoldIntoLine(line, starts[s], starts[s + 1]);
            QorString result;
            done += engine.manager.ExecuteLine(line, false, result, false) ? 1 : 0;
        }
    }
    document.RemoveAll(false);
    benchmark::DoNotOptimize(done);
    SetLinesPerSecond(state);
}

// Every line through QorScriptManager::Execute, as menus, shortcuts and the console send them.
void ExecuteEachLine(benchmark::State& state) {
    Engine engine;
    const std::vector<QorString> lines = MakeScript();
    int64_t done = 0;
    for (auto _ : state) {
        for (const QorString& line : lines)
            done += engine.manager.Execute(line) ? 1 : 0;
        state.PauseTiming();
        engine.manager.ClearHistory();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(done);
    SetLinesPerSecond(state);
}

BENCHMARK(TokenizeScript)->Unit(benchmark::kMillisecond);
BENCHMARK(RunScriptLines)->Unit(benchmark::kMillisecond);
BENCHMARK(ExecuteEachLine)->Unit(benchmark::kMillisecond);

} // namespace
