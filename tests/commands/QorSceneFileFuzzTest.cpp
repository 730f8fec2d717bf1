// The open path against damaged files: truncated, bit-flipped and with forged sizes. Never a
// crash, never a changed scene or lost undo step when the open fails; a file that opens saves again.

#include "commands/CommandsTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "core/QorSceneFile.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using commands_test::CommandsFixture;

class SceneFileFuzzTest : public CommandsFixture {};

TEST_F(SceneFileFuzzTest, DamagedFilesNeverChangeTheOpenScene) {
    for (const char* line :
         {"create polyPlane", "create rawTetra", "create curves", "create lightDirectional", "create camera"})
        ASSERT_TRUE(Run(line).done) << line;
    const std::string good = Path("good.yvf");
    ASSERT_TRUE(Run("saveas -file \"" + good + "\"").done);
    const std::vector<uint8_t> file = vantor_test::ReadBytes(good);
    ASSERT_TRUE(Run("create lightSpot").done);
    const std::vector<uint8_t> scene = Scene();

    // The payload decompressed, damaged and compressed again: the chunk readers' turn.
    std::vector<uint8_t> chunk;
    ASSERT_TRUE(QorSceneFile::Unwrap(file.data(), static_cast<int64_t>(file.size()), chunk));

    std::mt19937 random(20);
    const std::string path = Path("fuzz.yvf");
    int opened = 0;
    for (int round = 0; round < 240; ++round) {
        std::vector<uint8_t> bytes = file;
        switch (round % 4) {
        case 0:
            chunk_test::Damage(bytes, random);
            break;
        case 1:
            bytes.resize(random() % bytes.size());
            break;
        case 2:
            commands_test::PutU32(bytes, 4 + 4 * (random() % 2), static_cast<uint32_t>(random()));
            break;
        default: {
            std::vector<uint8_t> damaged = chunk;
            chunk_test::Damage(damaged, random);
            bytes = QorSceneFile::Wrap(damaged.data(), static_cast<int32_t>(damaged.size()));
        }
        }
        ASSERT_TRUE(vantor_test::WriteBytes(path, bytes));
        const int32_t undoSteps = global.GetHistory().GetUndoCount();
        const commands_test::Outcome outcome = Run("open -file \"" + path + "\"");
        if (!outcome.done) {
            EXPECT_TRUE(outcome.text == "Incorrect file type." || outcome.text == "The file decompression failed." ||
                        outcome.text == "The file is damaged and could not be read.")
                << round << ": " << outcome.text;
            ASSERT_EQ(engine_test::FirstDifference(Scene(), scene), -1) << round;
            ASSERT_EQ(global.GetHistory().GetUndoCount(), undoSteps) << round;
            continue;
        }
        // Damage the readers skip over: what opened saves again; then back to the scene.
        ++opened;
        EXPECT_FALSE(Scene().empty()) << round;
        global.Reset();
        ASSERT_EQ(global.Load(chunk_test::View(scene), 0), static_cast<int>(scene.size()));
    }
    RecordProperty("opened", opened);
}

} // namespace
