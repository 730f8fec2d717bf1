#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

// app_memory_probe runs the program's own window (its Qt application and event loop) with a plane of
// two million triangles and chooses a menu entry with the address space limited below what the
// entry needs; the test reads what the probe wrote.
namespace {

// Generous: the probe builds the plane and starts a whole window on a machine that may be busy; the
// wait ends as soon as the probe does.
constexpr int kProbeEndMs = 240000;

class OutOfMemoryInTheWindow : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    }

    // The probe's lines after the gesture of the mode, keyed by their first word; empty when it failed.
    std::map<std::string, std::string> Run(const char* mode) {
        const std::string folder = vantor_test::MakeTempDir(std::string("memory-probe-") + mode);
        vantor_test::ChildProcess probe({vantor_test::BuildPath("app_memory_probe"), mode, folder}, {"VANTOR_HOME"},
                                        {"VANTOR_HOME=" + folder}, folder + "/probe.stderr");
        const int status = probe.EndStatus(kProbeEndMs, 20);
        EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << status << "\n"
            << vantor_test::ReadText(folder + "/probe.stderr");
        std::map<std::string, std::string> lines;
        std::istringstream in(vantor_test::ReadText(folder + "/result.txt"));
        for (std::string line; std::getline(in, line);) {
            const size_t space = line.find(' ');
            lines[line.substr(0, space)] = space == std::string::npos ? std::string() : line.substr(space + 1);
        }
        return lines;
    }

    static std::vector<int> Numbers(const std::string& text) {
        std::vector<int> numbers;
        std::istringstream in(text);
        for (int n = 0; in >> n;)
            numbers.push_back(n);
        return numbers;
    }
};

constexpr const char* kNoMemory = "There is not enough memory to complete the operation.";

// Rendering > Render... whose job runs out of memory on the render thread: the render window's job
// ends with the text as its last line, the window is closed with its button, the scene saves to the
// bytes it saved to before, and the main window answers the next gesture.
TEST_F(OutOfMemoryInTheWindow, ARenderThatRunsOutEndsItsJobWithTheText) {
    std::map<std::string, std::string> result = Run("render");
    EXPECT_EQ(result["log"], kNoMemory);
    EXPECT_EQ(result["ended"], "1");
    EXPECT_EQ(result["same"], "1") << "the scene saves to other bytes after the render";
    const std::vector<int> nodes = Numbers(result["nodes"]);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1], nodes[0]);
    EXPECT_EQ(nodes[2], nodes[1] + 1) << "the next gesture made no cube";
}

// Edit > Copy (Duplicate) that runs out of memory is refused, not a crash: the status bar shows the
// text, no undo step was added, and the window answers the next gesture. (That the copy leaves the
// scene's bytes as they were is the copy word's own part: it builds its copy aside.)
TEST_F(OutOfMemoryInTheWindow, AMenuGestureThatRunsOutIsRefusedAndTheWindowAnswersTheNext) {
    std::map<std::string, std::string> result = Run("copy");
    EXPECT_EQ(result["status"], kNoMemory);
    const std::vector<int> undo = Numbers(result["undo"]);
    ASSERT_EQ(undo.size(), 2u);
    EXPECT_EQ(undo[1], undo[0]) << "the refused copy left an undo step";
    const std::vector<int> nodes = Numbers(result["nodes"]);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[2], nodes[1] + 1) << "the next gesture made no cube";
}

// A click on a row of the scene tree that runs out of memory once it has changed the selection is
// refused as a word is: the status bar shows the text, the selection is the one the click found,
// and the tree shows it again; the same click with memory selects the row's node.
TEST_F(OutOfMemoryInTheWindow, AClickThatRunsOutLeavesTheSelectionItFound) {
    std::map<std::string, std::string> result = Run("select");
    ASSERT_EQ(result["sprung"], "1") << "no allocation was failed";
    EXPECT_EQ(result["status"], kNoMemory);
    const std::string& selected = result["selected"];
    const size_t first = selected.find(" | ");
    const size_t second = selected.find(" | ", first + 3);
    ASSERT_NE(second, std::string::npos) << selected;
    const std::vector<int> before = Numbers(selected.substr(0, first));
    const std::vector<int> after = Numbers(selected.substr(first + 3, second - first - 3));
    const std::vector<int> again = Numbers(selected.substr(second + 3));
    ASSERT_EQ(before.size(), 1u) << selected;
    EXPECT_EQ(after, before) << "the refused click changed the selection";
    EXPECT_EQ(result["shown"], "A") << "the scene tree shows another selection";
    ASSERT_EQ(again.size(), 1u) << selected;
    EXPECT_NE(again, before) << "the click with memory did not select \"B\"";
}

struct ToolGesture {
    const char* mode;
    const char* what;
};

void PrintTo(const ToolGesture& gesture, std::ostream* out) {
    *out << gesture.mode;
}

class ToolOutOfMemoryInTheWindow : public OutOfMemoryInTheWindow, public testing::WithParamInterface<ToolGesture> {};

// A scene tool that runs out of memory, in its menu entry (the tool refused before its dialog shows)
// or in a gesture inside its dialog, is refused: the status bar shows the text, no undo step and no
// node was added, the scene saves to the bytes it saved to before, and the window answers the next
// gesture. The tools build aside and put their result in whole, so nothing of a part is left.
TEST_P(ToolOutOfMemoryInTheWindow, IsRefusedAndLeavesTheSceneAsItWas) {
    const ToolGesture& gesture = GetParam();
    std::map<std::string, std::string> result = Run(gesture.mode);
    EXPECT_EQ(result["status"], kNoMemory) << gesture.what;
    EXPECT_EQ(result["same"], "1") << "the scene saves to other bytes after " << gesture.what;
    const std::vector<int> undo = Numbers(result["undo"]);
    ASSERT_EQ(undo.size(), 3u);
    EXPECT_EQ(undo[1], undo[0]) << gesture.what << " left an undo step";
    const std::vector<int> nodes = Numbers(result["nodes"]);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[1], nodes[0]) << gesture.what << " left nodes in the scene";
    EXPECT_EQ(nodes[3], nodes[2] + 1) << "the next gesture made no cube";
    if (std::string(gesture.mode) == "array") {
        // The dialog answers the next count: with memory its one copy is made, and "OK" keeps it
        // as one step.
        EXPECT_EQ(Numbers(result["retried"]), std::vector<int>{nodes[0] + 1});
        EXPECT_EQ(undo[2], undo[0] + 1);
    } else {
        EXPECT_EQ(undo[2], undo[0]);
        EXPECT_EQ(nodes[2], nodes[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolOutOfMemoryInTheWindow,
                         testing::Values(ToolGesture{"array", "a count typed into the cubic array dialog"},
                                         ToolGesture{"circular", "Tools > Array Tool (Circular)..."},
                                         ToolGesture{"merge", "OK of the merge dialog"},
                                         ToolGesture{"boolean", "Tools > Objects Boolean Tool..."}),
                         [](const testing::TestParamInfo<ToolGesture>& info) { return std::string(info.param.mode); });

} // namespace
