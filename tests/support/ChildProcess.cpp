/*
 * Starts a program with posix_spawn, its error output going to a file, and follows it by polling
 * waitpid against a steady-clock deadline. The constructor leaves pid_ positive only when the
 * start succeeded, and the other methods test that first. EndStatus reaps the program and sets
 * ended_, which keeps the destructor from waiting for it again. EndSignal only decodes what
 * EndStatus returns.
 */
#include "support/ChildProcess.h"

#include "support/TestFiles.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace vantor_test {

bool WaitFor(const std::function<bool()>& done, int milliseconds, int pollMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is asked before the clock, so one that already holds succeeds even with 0
    // milliseconds.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& drop,
                           const std::vector<std::string>& set, const std::string& errorsPath) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        bool dropped = false;
        for (const std::string& name : drop)
            dropped = dropped || (std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=');
        if (!dropped)
            env.emplace_back(*e);
    }
    // Added after the filter, so a name in both lists ends up with the value from set; an
    // inherited one not in drop stays beside the new entry.
    env.insert(env.end(), set.begin(), set.end());
    std::vector<std::string> args = argv;
    // These point into the strings of args and env, which must not change until the spawn.
    std::vector<char*> argp, envp;
    for (std::string& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    if (args.empty())
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The program gets a process group of its own, so whatever it forks goes with it (below).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's pid its group id, which the destructor's kill(-pid_) relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    // args[0] is taken as a path, with no search through PATH.
    if (posix_spawn(&pid_, args[0].c_str(), &actions, &attributes, argp.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ <= 0)
        return;
    // A copy the program forked as it crashed (the sanitizer's symbolizer start can hang there) would
    // outlive the test and hold the test runner's output open: the whole group goes.
    kill(-pid_, SIGKILL);
    if (!ended_)
        waitpid(pid_, nullptr, 0);
}

bool ChildProcess::Alive() {
    return pid_ > 0 && !ended_ && waitpid(pid_, nullptr, WNOHANG) == 0;
}

int ChildProcess::EndStatus(int milliseconds, int pollMs) {
    int status = 0;
    const bool ended = pid_ > 0 && WaitFor(
                                       [&] {
                                           if (waitpid(pid_, &status, WNOHANG) != pid_)
                                               return false;
                                           ended_ = true;
                                           return true;
                                       },
                                       milliseconds, pollMs);
    return ended ? status : -1;
}

int ChildProcess::EndSignal(int milliseconds, int pollMs) {
    const int status = EndStatus(milliseconds, pollMs);
    // The -1 of a timeout is ruled out before the macros read the status bits; exit code 3 gives
    // 0, an abort gives SIGABRT.
    return status >= 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

} // namespace vantor_test
