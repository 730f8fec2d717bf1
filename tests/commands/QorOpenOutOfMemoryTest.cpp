// Memory that runs out while a scene file is opened is a refusal with the memory text at every
// point of the open: its plan, the read of the resources, of the world and of the settings, and
// after the new scene took the place of the open one. The open scene, its undo history and its
// selection stay as they were. Staged as it happens, in a copy of this test: the address space is
// held at what is used, and the heap's free blocks are taken, so the next allocation fails.

#include "commands/CommandsTestSupport.h"
#include "commands/QorSceneFileIO.h"
#include "core/QorHistoryManager.h"
#include "interchange/import/QorImportPlan.h"
#include "scene/QorWorld.h"
#include "support/AddressLimit.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;
using Step = QorGlobal::ReplaceStep;
using vantor_test::LiftAddressLimit;
using vantor_test::LimitAddressHeadroom;




// The heap's free blocks, taken until none is left of any size, and given back.
class Hoard {
public:
    Hoard() { blocks_.reserve(size_t{1} << 20); }
    void TakeAll() {
        for (size_t size = size_t{1} << 20; size >= 16; size /= 2) {
            while (blocks_.size() < blocks_.capacity()) {
                void* block = std::malloc(size);
                if (block == nullptr)
                    break;
                blocks_.push_back(block);
            }
        }
    }
    void GiveBack() {
        for (void* block : blocks_)
            std::free(block);
        blocks_.clear();
    }

private:
    std::vector<void*> blocks_;
};

class QorOpenOutOfMemoryDeathTest : public CommandsFixture, protected vantor_test::ChildChecks {
protected:
    // A scene of many nodes, each an Object of its own with one surface, saved; then the scene
    // that every try starts from: a cube of our own with one undo step.
    void Prepare() {
        const std::string obj = Path("many-objects.obj");
        std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
        for (int i = 0; i < 2000; ++i)
            text += "o n" + std::to_string(i) + "\nf 1 2 3\n";
        std::ofstream(obj) << text;
        scene_file_ = Path("many-objects.yvf");
        Expect(Run("importobj -file \"" + obj + "\"").done && Run("saveas -file \"" + scene_file_ + "\"").done,
               "the large scene is made and saved");
        Expect(Run("new").done && Run("create polyCube Keep").done, "the scene is made");
        nodes_ = global.GetWorld()->GetNodeCount(true);
        undos_ = global.GetHistory().GetUndoCount();
        newest_ = global.GetHistory().GetUndoAt(undos_ - 1);
        news_ = NewLinesRun();
        scene_ = Scene();
    }

    void ExpectSceneKept() {
        Expect(global.GetWorld()->GetNodeCount(true) == nodes_, "the scene keeps its nodes");
        Expect(global.GetWorld()->FindNodeByName("Keep", false) != nullptr, "the cube is there");
        Expect(global.GetHistory().GetUndoCount() == undos_ && global.GetHistory().GetUndoAt(undos_ - 1) == newest_,
               "the undo history is as it was");
        Expect(NewLinesRun() == news_, "the scene was not reset");
        Expect(Scene() == scene_, "the scene file is the same");
    }

    // The open refused for want of memory, which runs out at the step (none: the plan refuses).
    int Refusal(std::optional<Step> at, const std::string& stage) {
        stage_ = stage;
        Prepare();
        Hoard hoard;
        if (at) {
            QorGlobal::SetReplaceHook([&hoard, at](Step step) {
                if (step != *at)
                    return;
                LimitAddressHeadroom(0);
                hoard.TakeAll();
            });
        } else {
            LimitAddressHeadroom(rlim_t{16} << 20);
        }
        const Outcome open = Run("open -file \"" + scene_file_ + "\"");
        hoard.GiveBack();
        LiftAddressLimit();
        QorGlobal::SetReplaceHook(nullptr);
        Expect(!open.done && open.text == QorImportPlan::kNoMemory, "the open answers \"" + open.text + "\"");
        ExpectSceneKept();

        stage_ = stage + ", then with memory";
        Expect(Run("open -file \"" + scene_file_ + "\"").done, "the file opens");
        Expect(global.GetWorld()->FindNodeByName("n1999", false) != nullptr &&
                   global.GetWorld()->FindNodeByName("Keep", false) == nullptr,
               "the file's scene is open");
        Expect(global.GetHistory().GetUndoCount() == 0, "the undo history is empty");
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    }

private:
    std::string scene_file_;
    int32_t nodes_ = 0;
    int32_t undos_ = 0;
    const QorHistoryRecord* newest_ = nullptr;
    int32_t news_ = 0;
    std::vector<uint8_t> scene_;
};

TEST_F(QorOpenOutOfMemoryDeathTest, MemoryThatRunsOutAtAnyPointOfAnOpenKeepsTheScene) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        std::optional<Step> at;
        const char* stage;
    } kCases[] = {
        {std::nullopt, "the plan"},
        {Step::kStart, "the resources"},
        {Step::kResourcesRead, "the world"},
        {Step::kWorldRead, "the settings"},
        {Step::kSwapped, "the settings after the swap"},
    };
    for (const auto& c : kCases)
        EXPECT_EXIT(std::_Exit(Refusal(c.at, c.stage)), testing::ExitedWithCode(0), "") << c.stage;
}

} // namespace
