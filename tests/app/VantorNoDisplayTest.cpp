// Started without a display, the program says so on standard error and ends with an error status,
// writing no crash report.

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// Spawns the built program with a copy of this process's environment stripped of its display
// settings, waits for it to end, then checks its status, its captured standard error and the files
// left in its home folder.
extern char** environ;

namespace {

TEST(VantorNoDisplay, SaysSoAndEndsWithAnErrorStatus) {
    const std::string folder = vantor_test::MakeTempDir("nodisplay");
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // Each length counts the "=", so "DISPLAY=" (8) leaves a longer name such as DISPLAY_X
        // alone. An inherited QT_QPA_PLATFORM=offscreen would let Qt start without a display.
        const bool dropped = std::strncmp(*e, "DISPLAY=", 8) == 0 || std::strncmp(*e, "WAYLAND_DISPLAY=", 16) == 0 ||
                             std::strncmp(*e, "QT_QPA_PLATFORM=", 16) == 0 || std::strncmp(*e, "VANTOR_HOME=", 12) == 0;
        if (!dropped)
            env.emplace_back(*e);
    }
    env.push_back("VANTOR_HOME=" + folder);
    std::vector<std::string> args = {vantor_test::BuildPath("program")};
    // These point into the strings of args and env, which must not change or grow until the spawn.
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errors = folder + "/program.stderr";
    // Opened in the child as its descriptor 2; the test's own standard error stays as it is.
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    // Checked first, as WEXITSTATUS means something only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::vector<uint8_t> text = vantor_test::ReadBytes(errors);
    EXPECT_NE(std::string(text.begin(), text.end()).find("cannot open the display"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("Vantor_crash"), std::string::npos) << entry.path();
}

} // namespace
