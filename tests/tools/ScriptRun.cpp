// Runs command lines and .ysl scripts through the engine's command language with no window, and
// prints what a user would see: each script's transcript, each command's result code (1 done,
// 0 not processed, -1 failed) with its text, and the status texts posted on the bus. For tests and
// benchmarks only; it is not installed.
//
//   script_run [--test] FILE.ysl ...   run each script (--test: test the scripts that follow)
//   script_run -c LINE ...             carry out each line through the command manager
//   script_run -                       command lines from standard input, one per line
//
// Arguments are taken in order and may be mixed. The exit status is 0 when everything succeeded,
// 1 when a command or script failed, 2 when a script file could not be loaded or on bad usage.

#include "command/QorScript.h"
#include "command/QorScriptManager.h"
#include "commands/QorCommandHandlers.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageManager.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Prints the status texts as the status bar would show them: it acts only on param bit 0.
class StatusPrinter : public QorMessageClient {
public:
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        if ((param & 1) == 0)
            return 0;
        if (id == QOR_MESSAGE_STATUS_INFO)
            text_ = reinterpret_cast<const QorString*>(data)->ToStdString();
        else if (id == QOR_MESSAGE_STATUS_STATUS)
            std::printf("Status %d: %s\n", *reinterpret_cast<const int32_t*>(data), text_.c_str());
        else
            return 0;
        return 1;
    }
    QorString GetClientName() const override { return QorString("CQorEditStatusBar"); }

private:
    std::string text_;
};

// The engine as the program starts it, with its word handlers and a status bar on its bus; a word
// without a handler is not processed.
struct Engine {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    QorScriptManager& manager = global.GetScriptManager();
    QorCommandHandlers handlers{global};
    StatusPrinter status;

    Engine() { global.GetBus().AddClient(&status); }
    ~Engine() { global.GetBus().RemoveClient(&status); }
};

bool RunCommand(Engine& engine, const std::string& text) {
    std::printf("Command: %s\n", text.c_str());
    const int32_t recorded = engine.manager.GetHistoryCount();
    QorString result("Success");
    const bool done = engine.manager.ExecuteWithResult(QorString(text), result);
    // The history holds the interpreter's own code; lines that never reached it are failures,
    // except the unrecorded "---", which is not processed.
    int32_t code = done ? 1 : -1;
    if (engine.manager.GetHistoryCount() > recorded)
        code = engine.manager.GetHistoryEntry(engine.manager.GetHistoryCount() - 1)->code;
    else if (!done && result == QorString("Command has not been processed."))
        code = 0;
    std::printf("Result %d: %s\n", code, result.ToStdString().c_str());
    return done;
}

// 1 succeeded, 0 failed, -1 not loaded.
int RunScriptFile(Engine& engine, const std::string& path, bool test) {
    QorScript script;
    if (!script.Load(QorString(path))) {
        std::printf("The script file could not be loaded.\n");
        return -1;
    }
    std::vector<QorString> transcript;
    const bool ok = test ? script.Test(engine.manager, &transcript) : script.Run(engine.manager, &transcript);
    for (const QorString& line : transcript)
        std::printf("%s\n", line.ToStdString().c_str());
    std::printf("Result code: %d\n", ok ? 1 : 0);
    return ok ? 1 : 0;
}

int Usage() {
    std::fprintf(stderr, "usage: script_run [--test] FILE.ysl ... | -c LINE ... | -\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    Engine engine;
    bool test = false;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--test") == 0) {
            test = true;
        } else if (std::strcmp(arg, "-c") == 0) {
            if (++i >= argc)
                return Usage();
            if (!RunCommand(engine, argv[i]) && status == 0)
                status = 1;
        } else if (std::strcmp(arg, "-") == 0) {
            std::string line;
            while (std::getline(std::cin, line)) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!RunCommand(engine, line) && status == 0)
                    status = 1;
            }
        } else {
            const int result = RunScriptFile(engine, arg, test);
            if (result < 0)
                status = 2;
            else if (result == 0 && status == 0)
                status = 1;
        }
        std::fflush(stdout);
    }
    return status;
}
