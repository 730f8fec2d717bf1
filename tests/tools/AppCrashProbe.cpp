// app_crash_probe: the program's window run (QorProgramRun) with its crash capture armed as the
// program arms it, for the crash tests of test_app (never installed). Once the window is up it
// creates three objects, "Probe A", "Probe B" and "Probe C", then, from an event handler:
//   throw   throws std::runtime_error("probe event failure")
//   abort   calls abort()
// The crash folder is the state folder of the environment; no crash dialog is started; message
// boxes take their default answers. The exit code is the run's.
#include "app/QorProgramRun.h"
#include "command/QorScriptManager.h"
#include "core/QorCrashFiles.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "platform/QorCrashCapture.h"
#include "platform/QorPrompts.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "throw" && mode != "abort") {
        std::fprintf(stderr, "usage: app_crash_probe throw|abort\n");
        return 2;
    }
    QorCrashCapture::Install();
    QorCrashFiles::Arm();
    // Message boxes (the software-drawing notice under the offscreen platform) take their default.
    QorScriptedPrompts prompts;
    QorPromptsScope promptsScope(&prompts);

    QorProgramRun::Options options;
    options.showSplash = false;
    options.started = [&mode](CCorvaneApp&, QorEngine& engine) {
        QorScriptManager& scripts = engine.GetGlobal().GetScriptManager();
        for (const char* line :
             {"create polyCube \"Probe A\"", "create polyCube \"Probe B\"", "create polyCube \"Probe C\""})
            scripts.Execute(QorString(line));
        QTimer::singleShot(200, [&mode] {
            if (mode == "throw")
                throw std::runtime_error("probe event failure");
            std::abort();
        });
    };
    int code = 0;
    int runArgc = 1;
    if (QorCrashCapture::RunGuarded(QorCrashCapture::kMainThreadName,
                                    [&] { code = QorProgramRun::Run(runArgc, argv, options); }) != 0)
        return 4;
    return code;
}
