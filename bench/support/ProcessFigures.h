#pragma once

// What a benchmark reads of its own process: a field of /proc/self/status and the processor time spent.

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench_process {

// A field of /proc/self/status in kB ("VmHWM:", "VmRSS:"), 0 when missing.
inline long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// The process's processor time, every thread, user and kernel; `system` gets the kernel's part.
inline double ProcessorSeconds(double* system = nullptr) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec; };
    if (system != nullptr)
        *system = seconds(usage.ru_stime);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace bench_process
