#pragma once

#include <functional>

class CCorvaneApp;
class QorEngine;

// One run of the program's window: the Qt application, the engine, the application object and
// the hang watchdog, the event loop, and the close in order. Whatever ends the loop (the user, or
// an exception an event handler let through, reported as a crash first), the application leaves
// the bus and the watchdog stops before the engine is destroyed.
namespace QorProgramRun {

struct Options {
    // Runs once the window is up, before the event loop (tests build their scene here).
    std::function<void(CCorvaneApp& app, QorEngine& engine)> started;
    // Runs once the event loop has ended, before the window and the application go.
    std::function<void()> loopEnded;
    bool showSplash = true;
};

// The loop's exit code; 1 when the window could not be made.
int Run(int& argc, char** argv, const Options& options = Options());

} // namespace QorProgramRun
