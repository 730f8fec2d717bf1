// A save that runs out of memory says so: the memory text, nothing written, the old file and the
// scene kept. A save gives back what it took once it has ended (its buffers as soon as the room is
// measured; its compression's threads leave no heap of their own behind), so an open after a save
// needs no more room than the open alone. Staged as it happens, in a copy of this test under an
// address limit.

#include "commands/CommandsTestSupport.h"
#include "commands/QorSceneFileIO.h"
#include "interchange/import/QorImportPlan.h"
#include "scene/QorWorld.h"
#include "support/AddressLimit.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;
using vantor_test::AddressSpace;
using vantor_test::LiftAddressLimit;
using vantor_test::SetAddressLimit;

constexpr rlim_t kMB = rlim_t{1} << 20;

class QorSaveOutOfMemoryDeathTest : public CommandsFixture, protected vantor_test::ChildChecks {
protected:
    // A plane of segments × segments quads collapsed into a mesh of its own: a save of some tens of
    // megabytes.
    bool AddLargePlane(int segments) {
        const std::string count = std::to_string(segments);
        return Run("create polyplane \"Big\"").done && Run("trsetvalue widthsegments " + count).done &&
               Run("trsetvalue depthsegments " + count).done && Run("trcollapse").done;
    }
    int64_t SaveSize() { return global.GetSaveSize(0); }

    // The smallest room above what the process maps now (in steps) in which the file opens; 0 when
    // it opens in none up to the most.
    rlim_t RoomTheOpenTakes(const std::string& file, rlim_t step, rlim_t most) {
        const rlim_t base = AddressSpace();
        for (rlim_t room = step; room <= most; room += step) {
            SetAddressLimit(base + room);
            const bool opened = Run("open -file \"" + file + "\"").done;
            LiftAddressLimit();
            if (opened)
                return room;
        }
        return 0;
    }
};

// Short of memory for the scene's bytes, or for the compression's blocks: the memory text, the old
// file as it was, the scene open as it was; with memory again the save writes.
TEST_F(QorSaveOutOfMemoryDeathTest, ASaveShortOfMemoryAnswersTheMemoryTextAndKeepsTheOldFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [this] {
        stage_ = "the large scene";
        const std::string file = Path("kept.yvf");
        Expect(Run("saveas -file \"" + file + "\"").done, "the small scene is saved");
        const std::vector<uint8_t> old = vantor_test::ReadBytes(file);
        Expect(!old.empty() && AddLargePlane(300), "the large plane is made");
        const int64_t size = SaveSize();
        Expect(size > int64_t{20} << 20, "the save is large: " + std::to_string(size));
        const std::vector<uint8_t> scene = Scene();
        const int32_t nodes = global.GetWorld()->GetNodeCount(true);
        const struct {
            const char* stage;
            rlim_t room;
        } kCases[] = {
            {"no room for the scene's bytes", 8 * kMB},
            {"room for half the scene's bytes", static_cast<rlim_t>(size) / 2},
            {"room for the scene's bytes, not for its compression", static_cast<rlim_t>(size) * 5 / 4},
        };
        for (const auto& c : kCases) {
            stage_ = c.stage;
            SetAddressLimit(AddressSpace() + c.room);
            const Outcome save = Run("save");
            LiftAddressLimit();
            Expect(!save.done && save.text == QorImportPlan::kNoMemory, "the save answers \"" + save.text + "\"");
            Expect(vantor_test::ReadBytes(file) == old, "the old file is as it was");
            Expect(global.GetWorld()->GetNodeCount(true) == nodes &&
                       global.GetWorld()->FindNodeByName("Big", false) != nullptr,
                   "the scene keeps its nodes");
            Expect(Scene() == scene, "the scene is the same");
        }
        stage_ = "with memory";
        Expect(Run("save").done, "the save writes");
        std::vector<uint8_t> chunk;
        Expect(QorSceneFileIO::ReadChunk(QorString(file.c_str()), chunk) == QorSceneFileIO::OpenResult::kOk &&
                   chunk == scene,
               "the file holds the scene");
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

// The room an open of a large scene takes, found by trying: a save first (of another file) leaves
// the open that room enough.
TEST_F(QorSaveOutOfMemoryDeathTest, ASaveThenAnOpenFitsWhereTheOpenAloneFits) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each child runs this test afresh, with a fixture of its own: the folder they share is named to
    // them by the environment.
    constexpr const char* kShared = "VANTOR_TEST_SAVE_THEN_OPEN";
    if (std::getenv(kShared) == nullptr)
        setenv(kShared, vantor_test::MakeTempDir("save-then-open").c_str(), 1);
    const std::string shared = std::getenv(kShared);
    const std::string file = shared + "/large.yvf";
    const std::string found = shared + "/room.txt";
    constexpr rlim_t kStep = 16 * kMB;
    // Each in a process of its own, forked from this one, which never saved: the scene file first.
    EXPECT_EXIT(std::_Exit([&] {
                    stage_ = "the file";
                    Expect(AddLargePlane(300) && Run("saveas -file \"" + file + "\"").done, "the file is saved");
                    vantor_test::RemoveTestRoot();
                    return ok_ ? 0 : 1;
                }()),
                testing::ExitedWithCode(0), "");
    // The open alone: the least room it takes.
    EXPECT_EXIT(std::_Exit([&] {
                    stage_ = "the open alone";
                    Expect(Run("open -file \"" + file + "\"").done, "the file opens");
                    const rlim_t room = RoomTheOpenTakes(file, kStep, 4096 * kMB);
                    Expect(room > 0, "the file opens again under some limit");
                    std::ofstream(found) << room;
                    vantor_test::RemoveTestRoot();
                    return ok_ ? 0 : 1;
                }()),
                testing::ExitedWithCode(0), "");
    const std::vector<uint8_t> text = vantor_test::ReadBytes(found);
    ASSERT_FALSE(text.empty());
    const rlim_t room = std::stoull(std::string(text.begin(), text.end()));
    // A save of the open scene, then the open with that room (and a step more) above what the
    // process mapped before the save.
    EXPECT_EXIT(std::_Exit([&] {
                    stage_ = "a save, then the open";
                    Expect(Run("open -file \"" + file + "\"").done, "the file opens");
                    const rlim_t before = AddressSpace();
                    Expect(Run("saveas -file \"" + shared + "/saved.yvf\"").done, "the scene is saved");
                    SetAddressLimit(before + room + kStep);
                    const Outcome open = Run("open -file \"" + file + "\"");
                    LiftAddressLimit();
                    Expect(open.done, "the open after the save answers \"" + open.text + "\"");
                    Expect(global.GetWorld()->FindNodeByName("Big", false) != nullptr, "the file's scene is open");
                    vantor_test::RemoveTestRoot();
                    return ok_ ? 0 : 1;
                }()),
                testing::ExitedWithCode(0), "");
    unsetenv(kShared);
    std::error_code error;
    std::filesystem::remove_all(shared, error);
}

} // namespace
