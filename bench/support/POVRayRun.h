#pragma once

// Running the installed POV-Ray (or our own headless render tool) from a benchmark: a fresh
// temporary folder, the program started with an argument vector (never through a shell) in that
// folder with HOME pointing there and its output collected in output.txt, optionally pinned to a
// number of cores and timed as a whole process, and the seconds of a statistics line read back.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace bench_support {

// A new folder under /tmp, with its trailing slash; /tmp/ itself when none can be made.
inline std::string TempFolder() {
    char name[] = "/tmp/vantor-bench-pov-XXXXXX";
    const char* made = mkdtemp(name);
    return made != nullptr ? std::string(made) + "/" : std::string("/tmp/");
}

// What a child process took: wall seconds from its start to its end, and the user and system CPU
// seconds of all its threads.
struct ChildTimes {
    double wall = 0.0;
    double user = 0.0;
    double system = 0.0;
};

// Runs the arguments in the folder with HOME there; the exit status, -1 when it failed to run. With
// times, what the process took.
inline int RunInFolder(const std::string& folder, std::vector<std::string> args, ChildTimes* times = nullptr) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "HOME=", 5) != 0)
            env.emplace_back(*e);
    env.push_back("HOME=" + folder);
    std::vector<char*> argp, envp;
    for (std::string& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const std::string output = folder + "output.txt";
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const int started = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (started != 0 || wait4(pid, &status, 0, &usage) != pid)
        return -1;
    if (times != nullptr) {
        times->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        times->user = static_cast<double>(usage.ru_utime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec);
        times->system = static_cast<double>(usage.ru_stime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_stime.tv_usec);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// RunInFolder on the first cores of this process's set only (a child keeps the mask of the thread
// that starts it); the calling thread's own mask is put back after. All cores when there are fewer.
inline int RunPinned(const std::string& folder, std::vector<std::string> args, int32_t cores, ChildTimes* times) {
    cpu_set_t old;
    CPU_ZERO(&old);
    const bool known = sched_getaffinity(0, sizeof(old), &old) == 0;
    if (known) {
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        int32_t taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
            if (CPU_ISSET(cpu, &old)) {
                CPU_SET(cpu, &pinned);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof(pinned), &pinned);
    }
    const int status = RunInFolder(folder, std::move(args), times);
    if (known)
        sched_setaffinity(0, sizeof(old), &old);
    return status;
}

// The seconds of a POV-Ray statistics line ("Trace Time:", "Radiosity Time:"...) in the output
// RunInFolder collected, 0 when there is none.
inline double StatisticSeconds(const std::string& folder, const std::string& label) {
    std::ifstream in(folder + "output.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(label);
        if (at == std::string::npos)
            continue;
        const size_t open = line.find('(', at);
        if (open != std::string::npos)
            return std::strtod(line.c_str() + open + 1, nullptr);
    }
    return 0.0;
}

// The number after the label of a POV-Ray statistics line ("Radiosity samples calculated:"...) in
// the output RunInFolder collected, 0 when there is none.
inline double StatisticCount(const std::string& folder, const std::string& label) {
    std::ifstream in(folder + "output.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(label);
        if (at != std::string::npos)
            return std::strtod(line.c_str() + at + label.size(), nullptr);
    }
    return 0.0;
}

} // namespace bench_support
