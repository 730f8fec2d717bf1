#include "core/QorChunk.h"
#include "core/QorCrashFiles.h"
#include "core/QorSceneFile.h"
#include "core/QorString.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorWorld.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

// app_crash_probe runs the program's window with three objects in the scene and fails from an
// event handler; the tests read what its crash left in its crash folder.
namespace {

// Generous: the probe starts a whole window and writes its crash files on a machine that may be
// busy; the wait ends as soon as the probe does.
constexpr int kProbeEndMs = 180000;

class AppCrashProbe {
public:
    AppCrashProbe(const std::string& folder, const char* mode)
        : child_({vantor_test::BuildPath("app_crash_probe"), mode}, {"VANTOR_HOME", "ASAN_OPTIONS", "QT_QPA_PLATFORM"},
                 {"VANTOR_HOME=" + folder, "QT_QPA_PLATFORM=offscreen",
                  "ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:"
                  "detect_leaks=0"},
                 folder + "/probe.stderr") {}
    int EndStatus() { return child_.EndStatus(kProbeEndMs, 20); }

private:
    vantor_test::ChildProcess child_;
};

std::string Path(const std::string& folder, const char* name) {
    return QorCrashFiles::PathOf(name, folder);
}

// The names of the probe's objects the emergency scene holds, or a note of why it holds none.
std::vector<std::string> ObjectsOfEmergencyScene(const std::string& folder) {
    const std::vector<uint8_t> file = vantor_test::ReadBytes(Path(folder, QorCrashFiles::kSceneName));
    std::vector<uint8_t> root;
    if (!QorSceneFile::Unwrap(file.data(), static_cast<int64_t>(file.size()), root))
        return {"(not a scene file)"};
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    if (global.Load(QorLoadBuffer(root.data(), static_cast<int32_t>(root.size())), 0) != static_cast<int>(root.size()))
        return {"(not loaded)"};
    std::vector<std::string> names;
    for (const char* name : {"Probe A", "Probe B", "Probe C"})
        if (global.GetWorld()->FindNodeByName(QorString(name), false) != nullptr)
            names.push_back(name);
    return names;
}

const std::vector<std::string> kThreeObjects = {"Probe A", "Probe B", "Probe C"};

// An exception through an event handler is reported as the crash, with its type and text, while
// the scene and the histories still stand; then the program closes in order and ends normally.
TEST(ProgramRunCrash, ExceptionFromAnEventHandlerIsReportedThenTheProgramClosesInOrder) {
    const std::string folder = vantor_test::MakeTempDir("app-throw");
    AppCrashProbe probe(folder, "throw");
    const int status = probe.EndStatus();
    ASSERT_GE(status, 0) << "the probe did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status << "\n"
                                                               << vantor_test::ReadText(folder + "/probe.stderr");

    const std::string report = vantor_test::ReadText(Path(folder, QorCrashFiles::kReportName));
    EXPECT_NE(report.find("app_crash_probe caused a C++ Exception (0xe06d7363)"), std::string::npos) << report;
    EXPECT_NE(report.find("Exception handler called in Vantor Main Thread.\r\nException: std::runtime_error: probe "
                          "event failure\r\n"),
              std::string::npos)
        << report.substr(0, 400);
    EXPECT_NE(vantor_test::ReadText(Path(folder, QorCrashFiles::kDumpName)).find("probe event failure"),
              std::string::npos);
    EXPECT_EQ(ObjectsOfEmergencyScene(folder), kThreeObjects);
    EXPECT_FALSE(vantor_test::ReadBytes(Path(folder, QorCrashFiles::kEventHistoryName)).empty());
    EXPECT_FALSE(vantor_test::ReadBytes(Path(folder, QorCrashFiles::kCommandHistoryName)).empty());
}

// An abort keeps the scene and the histories as a fault does, and nothing of an earlier crash
// stays beside them.
TEST(ProgramRunCrash, AbortKeepsTheSceneAndHistoriesAndRemovesTheEarlierCrash) {
    const std::string folder = vantor_test::MakeTempDir("app-abort");
    const std::string earlier = "earlier crash";
    for (const char* name : {QorCrashFiles::kReportName, QorCrashFiles::kDumpName, QorCrashFiles::kSceneName,
                             QorCrashFiles::kEventHistoryName, QorCrashFiles::kCommandHistoryName,
                             QorCrashFiles::kDescriptionName, QorCrashFiles::kArchiveName})
        ASSERT_TRUE(vantor_test::WriteBytes(Path(folder, name), std::vector<uint8_t>(earlier.begin(), earlier.end())));
    AppCrashProbe probe(folder, "abort");
    const int status = probe.EndStatus();
    ASSERT_GE(status, 0) << "the probe did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status << "\n"
                                                                    << vantor_test::ReadText(folder + "/probe.stderr");

    EXPECT_NE(vantor_test::ReadText(Path(folder, QorCrashFiles::kReportName)).find("caused an Abort (SIGABRT)"),
              std::string::npos);
    EXPECT_EQ(ObjectsOfEmergencyScene(folder), kThreeObjects);
    for (const char* name : {QorCrashFiles::kEventHistoryName, QorCrashFiles::kCommandHistoryName}) {
        const std::string text = vantor_test::ReadText(Path(folder, name));
        EXPECT_FALSE(text.empty()) << name;
        EXPECT_NE(text, earlier) << name;
    }
    for (const char* name : {QorCrashFiles::kDescriptionName, QorCrashFiles::kArchiveName}) {
        struct stat st;
        EXPECT_NE(stat(Path(folder, name).c_str(), &st), 0) << name << " of the earlier crash remains";
    }
}

} // namespace
