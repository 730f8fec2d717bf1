#pragma once

// A started engine with a render context for the POV-Ray export tests: the exporter on the
// engine's own settings, blocks written to text, fixture texts compared, and POV-Ray itself run
// through an argument vector in a folder of its own.

#include "core/QorStructAnimation.h"
#include "engine/QorGlobal.h"
#include "interchange/export/QorTextWriter.h"
#include "interchange/pov/QorPOVExportSettings.h"
#include "interchange/pov/QorPOVExporter.h"
#include "render/TraceTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace pov_test {

inline std::string Case(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "cases" / name).string();
}

// The fixture's text; with VANTOR_WRITE_REFERENCE set the text is written as the new fixture.
inline void ExpectFixture(const std::string& name, const std::string& text) {
    if (std::getenv("VANTOR_WRITE_REFERENCE") != nullptr) {
        std::ofstream(Case(name), std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, vantor_test::ReadText(Case(name))) << name;
}

class POVScene : public trace_test::TraceScene {
protected:
    POVScene()
        : settings(*global.GetPOVExportSettings()), exporter(&settings, global.GetWorld(), global.GetAnimation()),
          out(vantor_test::MakeTempDir("pov") + "/") {}

    // What the writer puts into a stream, as text.
    std::string Written(const std::function<void(QorTextWriter&)>& write) {
        const std::string path = out + "block.txt";
        QorTextWriter writer;
        EXPECT_TRUE(writer.Open(QorString(path.c_str())));
        write(writer);
        EXPECT_TRUE(writer.Close());
        return vantor_test::ReadText(path);
    }
    bool Export(const std::string& prefix = "Scene") {
        return exporter.WriteScene(nullptr, QorString(out.c_str()), QorString(prefix.c_str()), false);
    }
    QorWorldNode* Node(const char* name) { return global.GetWorld()->FindNodeByName(QorString(name), false); }

    QorPOVExportSettings& settings;
    QorPOVExporter exporter;
    std::string out;
};

// The povray program on PATH, or "" when it is not installed.
inline std::string FindPOVRay() {
    const QorString home = QorPOVExporter::GetPOVRayHome();
    return home.IsEmpty() ? std::string() : home.ToStdString() + "povray";
}

// Starts the argument vector (no shell) in the folder with HOME pointed there (POV-Ray keeps its
// user files in the home), its output into folder + "output.txt"; answers the exit status, -1
// when it could not start or did not end within the time (it is then killed).
inline int RunIn(const std::string& folder, std::vector<std::string> args, int milliseconds = 120000) {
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
    const int started = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (!vantor_test::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, milliseconds, 20)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace pov_test
