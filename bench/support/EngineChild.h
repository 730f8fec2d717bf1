#pragma once

// A measurement in a child process of its own with a fresh engine (its command words and the
// default scene), so that no run inherits the heap or the resident peak of the runs before it.

#include "commands/QorCommandHandlers.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "ProcessFigures.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <type_traits>

namespace bench_process {

// The heap trimmed and the kernel's resident high-water mark brought down to what is resident now,
// which is returned (kB): the start of a peak measured by PeakRiseBytes.
inline long ResetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusKb("VmRSS:");
}

// How far the resident high-water mark rose over `before` (ResetPeak's answer), in bytes.
inline double PeakRiseBytes(long before) {
    return static_cast<double>(StatusKb("VmHWM:") - before) * 1024.0;
}

// `measure(global)` in a forked child with a fresh engine; its record comes back through a pipe.
// A child that does not report gives a value-initialised record (its `done` 0). The child ends at
// once after reporting: taking the engine down is no part of any measurement.
template <class Measured, class Measure> Measured InFreshEngine(Measure measure) {
    static_assert(std::is_trivially_copyable_v<Measured>);
    Measured measured{};
    int channel[2];
    if (pipe(channel) != 0)
        return measured;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        QorEngine engine;
        QorGlobal& global = engine.GetGlobal();
        QorCommandHandlers handlers(global);
        global.CreateDefaultScene();
        const Measured m = measure(global);
        const ssize_t written = write(channel[1], &m, sizeof(m));
        _exit(written == sizeof(m) ? 0 : 1);
    }
    close(channel[1]);
    if (child < 0 || read(channel[0], &measured, sizeof(measured)) != sizeof(measured))
        measured = Measured{};
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return measured;
}

} // namespace bench_process
