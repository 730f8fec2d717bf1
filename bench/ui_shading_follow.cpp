// The shading editor following bursts of changes made through the words: an OBJ import of 1,000
// materials (each made by eight value words) and a script of 1,000 and of 10,000
// "materials.setvalue" lines on the material the Material Editor shows. Each is timed with the
// editor closed and open on each of its four pages, as the user waits for it: from the first word
// until the shown page has caught up and is painted again. Each burst starts as a user's would,
// the window quiet (its last catch-up past, its preview idle). Goal: open within 1.5 x of closed.
// Counters: the ratio to the closed run of the same burst, the milliseconds of a run spent catching
// up after the words, and the materials the Selector lists when shown afterwards (it must have
// caught up). TimedBurst holds all that is timed, for instruction counts.

#include "command/QorScriptManager.h"
#include "commands/QorCommandHandlers.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderSelector.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "render/QorMaterialPreviewJob.h"
#include "shading/QorMaterial.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kMaterials = 1000;
constexpr int kValueLines = 1000;
constexpr int kClosed = -1;

// A data folder of the benchmark's own, before the engine looks for one.
const std::string& Home() {
    static const std::string home = [] {
        char pattern[] = "/tmp/vantor-bench-follow-XXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string path = made != nullptr ? made : "/tmp";
        for (const char* name : {"VANTOR_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            setenv(name, path.c_str(), 1);
        return path;
    }();
    return home;
}

// kMaterials materials in the library, one triangle of each in the model.
const std::string& ObjFile() {
    static const std::string path = [] {
        const std::string obj = Home() + "/materials.obj";
        std::ofstream mtl(Home() + "/materials.mtl");
        std::ofstream out(obj);
        out << "mtllib materials.mtl\n";
        for (int i = 0; i < kMaterials; ++i) {
            const double c = (i % 100) / 100.0;
            mtl << "newmtl m" << i << "\nKa 0.1 0.1 0.1\nKd " << c << " 0.5 " << 1.0 - c
                << "\nKs 0.5 0.5 0.5\nd 1\nNs 20\nillum 2\n";
            out << "v " << i << " 0 0\nv " << i << " 1 0\nv " << i + 1 << " 0 0\n";
        }
        for (int i = 0; i < kMaterials; ++i)
            out << "usemtl m" << i << "\nf " << 3 * i + 1 << " " << 3 * i + 2 << " " << 3 * i + 3 << "\n";
        return obj;
    }();
    return path;
}

struct Program {
    Program() : home(Home()), global(engine.GetGlobal()), handlers(global) { global.CreateDefaultScene(); }
    bool Run(const std::string& line) { return global.GetScriptManager().Execute(QorString(line.c_str())); }

    std::string home;
    QorEngine engine;
    QorGlobal& global;
    QorCommandHandlers handlers;
};

Program& TheProgram() {
    static Program program;
    return program;
}

// The event loop runs until the open window has caught up with the burst.
void Settle(CQorEditShader* editor) {
    QApplication::processEvents();
    while (editor != nullptr && editor->GetCatchUpTimer()->isActive())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QApplication::processEvents();
}

// The window as a user finds it before a burst: caught up, its last catch-up longer ago than the
// catch-ups' shortest spacing, its preview done rendering.
void Quiet(CQorEditShader* editor) {
    Settle(editor);
    if (editor == nullptr)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * CQorEditShader::kCatchUpMs));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (editor->GetPreviewState() != QorMaterialPreviewJob::kStateIdle && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QApplication::processEvents();
}

// The seconds the catch-ups took after the words, over the runs of one benchmark.
double& CatchUpSeconds() {
    static double seconds = 0.0;
    return seconds;
}

// The words, then the event loop until the window has caught up: the time a user waits.
[[gnu::noinline]] bool TimedBurst(Program& program, const std::vector<std::string>& lines, CQorEditShader* editor) {
    bool done = true;
    for (const std::string& line : lines)
        done = program.Run(line) && done;
    const auto words = std::chrono::steady_clock::now();
    Settle(editor);
    CatchUpSeconds() += std::chrono::duration<double>(std::chrono::steady_clock::now() - words).count();
    return done;
}

std::unique_ptr<CQorEditShader> Open(QorGlobal& global, int page) {
    if (page == kClosed)
        return nullptr;
    auto editor = std::make_unique<CQorEditShader>(global);
    editor->show();
    editor->SelectPage(page);
    Settle(editor.get());
    return editor;
}

// Over repetitions: the least, the run the other programs on the machine disturbed least.
double Least(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// The closed run's time of each burst, for the ratios.
std::map<std::string, double>& ClosedSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

void Report(benchmark::State& state, const std::string& burst, int page, double seconds, int listed) {
    const double mean = seconds / static_cast<double>(state.iterations());
    state.counters["catchup_ms"] =
        1000.0 * std::exchange(CatchUpSeconds(), 0.0) / static_cast<double>(state.iterations());
    if (page == kClosed)
        ClosedSeconds()[burst] = mean;
    const auto closed = ClosedSeconds().find(burst);
    if (closed != ClosedSeconds().end() && closed->second > 0)
        state.counters["x_closed"] = mean / closed->second;
    state.counters["listed"] = listed;
}

// The materials the Selector lists once it is shown, after the runs: a page behind another catches up
// when it is shown.
int ListedOnShow(CQorEditShader* editor) {
    if (editor == nullptr)
        return 0;
    editor->SelectPage(CQorEditShader::kPageSelector);
    Settle(editor);
    return static_cast<QComboBox*>(editor->GetSelector()->GetControl(CQorEditShaderSelector::kMaterialList))->count();
}

void ObjImport(benchmark::State& state) {
    Program& program = TheProgram();
    const int page = static_cast<int>(state.range(0));
    const std::vector<std::string> lines{"importobj -file \"" + ObjFile() + "\""};
    std::unique_ptr<CQorEditShader> editor = Open(program.global, page);
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        program.global.Reset();
        program.global.CreateDefaultScene();
        Quiet(editor.get());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!TimedBurst(program, lines, editor.get())) {
            state.SkipWithError("the import failed");
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const int materials = program.global.GetResourceManager().GetCount(QorResource::kMaterial, false);
    if (materials < kMaterials)
        state.SkipWithError("the import made too few materials");
    Report(state, "import", page, seconds, ListedOnShow(editor.get()));
}
BENCHMARK(ObjImport)
    ->Arg(kClosed)
    ->Arg(CQorEditShader::kPageShaders)
    ->Arg(CQorEditShader::kPageTextures)
    ->Arg(CQorEditShader::kPageMaterials)
    ->Arg(CQorEditShader::kPageSelector)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime()
    ->ComputeStatistics("min", Least);

// Arguments: the page shown (kClosed: no window), the lines of the script.
void SetValueScript(benchmark::State& state) {
    Program& program = TheProgram();
    const int page = static_cast<int>(state.range(0));
    std::vector<std::string> lines;
    for (int64_t i = 0; i < state.range(1); ++i)
        lines.push_back("materials.setvalue \"fValue\" " + std::to_string((i % 100) / 100.0));
    std::unique_ptr<CQorEditShader> editor = Open(program.global, page);
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        program.global.Reset();
        program.global.CreateDefaultScene();
        const bool made = program.Run("shaders.create \"Bench\"") && program.Run("shaders.input float \"Value\" 0.5") &&
                          program.Run("materials.create \"Shown\"") && program.Run("materials.setshader \"Bench\"");
        auto* shown =
            dynamic_cast<QorMaterial*>(program.global.GetResourceManager().FindByName(QorString("Shown"), false));
        Settle(editor.get());
        if (editor != nullptr && shown != nullptr) {
            editor->GetMaterials()->SetMaterial(shown);
            editor->SelectPage(page);
        }
        Quiet(editor.get());
        state.ResumeTiming();
        if (!made) {
            state.SkipWithError("the material was not made");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        if (!TimedBurst(program, lines, editor.get()))
            state.SkipWithError("a value line failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, "setvalue" + std::to_string(state.range(1)), page, seconds, ListedOnShow(editor.get()));
}
BENCHMARK(SetValueScript)
    ->ArgsProduct({{kClosed, CQorEditShader::kPageShaders, CQorEditShader::kPageTextures,
                    CQorEditShader::kPageMaterials, CQorEditShader::kPageSelector},
                   {kValueLines, 10 * kValueLines}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->ComputeStatistics("min", Least);

} // namespace
