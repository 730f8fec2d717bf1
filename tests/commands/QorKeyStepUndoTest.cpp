// The `key` word's undo record holds the keys it set and the keys they replaced, not copies of every
// track. Keys set one by one on several channels, at times that coincide within the merge distance
// and at times keyed before, then undone and redone in a seeded random order: the node comes back to
// the bytes it had whenever it was at that step before, and to the very transform, colour tracks and
// colour that a record of whole copies gives.

#include "scene/QorTransformKeyUndo.h"

#include "commands/CommandsTestSupport.h"
#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorTransformUndo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Times a float holds exactly (so that the time word lands on the keys), all within the merge
// distance of one another: a key at one of them takes the place of a key at another.
const std::vector<std::string> kCluster = {"0", "0.0000000298023223876953125", "0.000000059604644775390625",
                                           "0.0000000894069671630859375"};
// With these a replaced key can come to lie nearer than the merge distance to its neighbour: a
// copy of such a track merges them, and the step takes copies as the word did before.
const std::vector<std::string> kCrowded = {"0", "0.0000000298023223876953125", "0.000000059604644775390625",
                                           "0.0000000894069671630859375", "0.00000011920928955078125",
                                           "0.0000002384185791015625", "1"};

enum class Times {
    kRising,  // each key after the last
    kRepeat,  // each time two or three times: the last key is replaced
    kRevisit, // whole frames, often one keyed before: a key among the others is replaced
    kCluster, // the times of kCluster
    kCrowded, // the times of kCrowded
};

struct KeyCase {
    const char* name;
    uint32_t seed;
    int keys;
    Times times;
    // Undo or redo steps after the keys are set.
    int walk;
};

// The time word lands on a value the curve gives exactly where the keys it meets are the track's
// first or last: there the walk back to a step gives its bytes again.
const KeyCase kWalkCases[] = {
    {"rising", 11, 40, Times::kRising, 120},
    {"repeat", 12, 60, Times::kRepeat, 200},
    {"cluster", 13, 40, Times::kCluster, 160},
    {"repeat_long", 14, 150, Times::kRepeat, 400},
};

const KeyCase kCopyCases[] = {
    {"rising", 21, 30, Times::kRising, 80},
    {"repeat", 25, 30, Times::kRepeat, 80},
    {"revisit", 22, 50, Times::kRevisit, 150},
    {"cluster", 23, 40, Times::kCluster, 120},
    {"crowded", 24, 40, Times::kCrowded, 120},
};

class KeyStepUndoTest : public commands_test::CommandsFixture, public ::testing::WithParamInterface<KeyCase> {
protected:
    KeyStepUndoTest() : random_(GetParam().seed) {
        global.GetHistory().SetDepth(100000);
        EXPECT_TRUE(Run("timeend 1000").done);
    }

    QorWorldNode* Node(const char* name) const { return global.GetWorld()->FindNodeByName(QorString(name), false); }

    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

    std::string NextTime(int step) {
        switch (GetParam().times) {
        case Times::kRising:
            return std::to_string(step + 1);
        case Times::kRepeat:
            return std::to_string(step * 2 / 5 + 1);
        case Times::kRevisit:
            return std::to_string(1 + Pick(step / 2 + 2));
        case Times::kCluster:
            return kCluster[static_cast<size_t>(Pick(static_cast<int>(kCluster.size())))];
        case Times::kCrowded:
            break;
        }
        // Keys at 0 and 2^-23 lie apart; one at 2^-25 then takes the place of the first and comes
        // to lie nearer than the merge distance to the second.
        if (step % 4 < 3)
            return kCrowded[static_cast<size_t>(step % 4 == 0 ? 0 : step % 4 == 1 ? 4 : 1)];
        return kCrowded[static_cast<size_t>(Pick(static_cast<int>(kCrowded.size())))];
    }

    // A change of one channel of the selected node, none of it recorded.
    std::string NextChange() {
        const std::string a = std::to_string(Pick(2001) / 100.0 - 10.0);
        const std::string b = std::to_string(Pick(2001) / 100.0 - 10.0);
        // No track drives the w: each word gives the one the transform starts with.
        switch (Pick(6)) {
        case 0:
            return "move <" + a + ", " + b + ", 1.5, 0>";
        case 1:
            return "rotate <" + a + ", " + b + ", 30, 0>";
        case 2:
            return "scale <" + std::to_string(1.0 + Pick(50) / 10.0) + ", 2, 0.5, 0>";
        case 3:
            return "pivot <" + a + ", " + b + ", 1.5, 1>";
        case 4:
            return std::string("visible ") + (Pick(2) == 0 ? "false" : "true");
        default:
            return "move <" + a + ", 0, " + b + "> world";
        }
    }

    void RunOk(const std::string& line) { ASSERT_TRUE(Run(line).done) << line; }

    std::mt19937 random_;
};

class KeyStepWalkTest : public KeyStepUndoTest {};
class KeyStepCopiesTest : public KeyStepUndoTest {};

std::vector<uint8_t> BytesOf(const QorWorldNode& node) {
    std::vector<uint8_t> bytes(static_cast<size_t>(node.GetSaveSize(0)));
    node.Save(bytes.data(), 0);
    return bytes;
}

// What an undo of the transform kind can change: the transform, the colour tracks, the colour and
// the placement, as saved.
std::vector<uint8_t> TransformBytesOf(const QorWorldNode& node) {
    std::vector<uint8_t> bytes(static_cast<size_t>(node.GetTransform().GetSaveSize(0)));
    node.GetTransform().Save(bytes.data(), 0);
    std::vector<uint8_t> tracks(static_cast<size_t>(node.GetColorTracks().GetSaveSize(0)));
    node.GetColorTracks().Save(tracks.data(), 0);
    bytes.insert(bytes.end(), tracks.begin(), tracks.end());
    const QorColor colour = node.GetColor();
    const auto* raw = reinterpret_cast<const uint8_t*>(&colour);
    bytes.insert(bytes.end(), raw, raw + sizeof(colour));
    const QorMatrix world = node.GetWorldMatrix();
    const auto* matrix = reinterpret_cast<const uint8_t*>(world.m);
    bytes.insert(bytes.end(), matrix, matrix + sizeof(world.m));
    return bytes;
}

// Each step is "time t", a change of a channel and "key"; at every step of the walk the time word
// takes the time of the step's key again, so that the values are those the keys hold.
TEST_P(KeyStepWalkTest, EveryStepGivesBackTheBytesItHadThere) {
    RunOk("create polyCube Box");
    RunOk("select Box");
    const QorWorldNode& box = *Node("Box");
    QorHistoryManager& history = global.GetHistory();
    // The box's creation is a step of its own, before the keys.
    const int32_t first = history.GetUndoCount();
    std::vector<std::string> times;
    std::map<int, std::vector<uint8_t>> seen;
    int keyed = 0;
    for (int step = 1; step <= GetParam().keys; ++step) {
        const std::string time = NextTime(step);
        RunOk("time " + time);
        RunOk(NextChange());
        if (step == 1) {
            // Before the first key: undone, the tracks keep the values they drive.
            times.push_back(time);
            seen[0] = BytesOf(box);
        }
        RunOk("key");
        times.push_back(time);
        seen[step] = BytesOf(box);
        keyed += history.GetUndoAt(0)->GetKeyStepCount();
    }
    // Every step holds its keys alone.
    EXPECT_EQ(keyed, GetParam().keys);

    int at = GetParam().keys;
    for (int i = 0; i < GetParam().walk; ++i) {
        const bool undo = history.GetRedoCount() == 0 || (at > 0 && Pick(2) == 0);
        RunOk(undo ? "undo" : "redo");
        at += undo ? -1 : 1;
        RunOk("time " + times[static_cast<size_t>(at)]);
        ASSERT_EQ(history.GetUndoCount(), first + at);
        EXPECT_EQ(engine_test::FirstDifference(BytesOf(box), seen[at]), -1) << "step " << i << " at " << at;
        seen[at] = BytesOf(box);
    }
}

// Two boxes take the same steps: one keyed by the word, the other through a record of whole copies,
// as the word recorded before. After every step and every undo and redo both hold the same bytes,
// also where a track extrapolates linearly (the copies do not).
TEST_P(KeyStepCopiesTest, UndoAndRedoGiveWhatTheCopiesGive) {
    RunOk("create polyCube A");
    RunOk("create polyCube B");
    QorWorldNode& a = *Node("A");
    QorWorldNode& b = *Node("B");
    for (QorWorldNode* node : {&a, &b})
        node->GetTransform().GetAt(1)->SetFlags(QorController::kFlagLinearAfter | QorController::kFlagLinearBefore);
    QorHistoryManager& history = global.GetHistory();
    const int32_t first = history.GetUndoCount();
    int keyed = 0;
    for (int step = 0; step < GetParam().keys; ++step) {
        RunOk("time " + NextTime(step));
        const std::string change = NextChange();
        RunOk("select A");
        RunOk(change);
        RunOk("key");
        keyed += history.GetUndoAt(0)->GetKeyStepCount();
        RunOk("select B");
        RunOk(change);
        history.PushUndo(QorTransformUndo::MakeRecord(QorString("XForm KeyB"), {&b}));
        b.GetColorTracks().SetKeysAtCurrentTime();
        b.GetTransform().SetKeysAtCurrentTime();
        ASSERT_EQ(engine_test::FirstDifference(TransformBytesOf(a), TransformBytesOf(b)), -1) << "key " << step;
    }
    // Crowded keys make copies; otherwise every step holds its keys alone.
    if (GetParam().times == Times::kCrowded)
        EXPECT_LT(keyed, GetParam().keys);
    else
        EXPECT_EQ(keyed, GetParam().keys);
    for (int i = 0; i < GetParam().walk; ++i) {
        const bool undo = history.GetRedoCount() == 0 || (history.GetUndoCount() > first && Pick(2) == 0);
        // Each step is a pair of records: B's is the newer.
        RunOk(undo ? "undo" : "redo");
        RunOk(undo ? "undo" : "redo");
        ASSERT_EQ(engine_test::FirstDifference(TransformBytesOf(a), TransformBytesOf(b)), -1)
            << (undo ? "undo " : "redo ") << i;
        // A key step between the walk's steps drops the redo list for both alike.
        if (Pick(10) == 0) {
            RunOk("time " + NextTime(GetParam().keys));
            RunOk("select A");
            RunOk("key");
            RunOk("select B");
            history.PushUndo(QorTransformUndo::MakeRecord(QorString("XForm KeyB"), {&b}));
            b.GetColorTracks().SetKeysAtCurrentTime();
            b.GetTransform().SetKeysAtCurrentTime();
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<KeyCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Walk, KeyStepWalkTest, ::testing::ValuesIn(kWalkCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Copies, KeyStepCopiesTest, ::testing::ValuesIn(kCopyCases), CaseName);

// A key step that changes nothing stays open, as its copies did: the change after it is its own.
class KeyStepRecord : public commands_test::CommandsFixture {};

TEST_F(KeyStepRecord, ARecordOfNoChangeStaysOpen) {
    for (const char* line : {"create polyCube Box", "select Box", "time 3", "key"})
        ASSERT_TRUE(Run(line).done) << line;
    QorWorldNode& box = *global.GetWorld()->FindNodeByName(QorString("Box"), false);
    const std::vector<uint8_t> keyed = BytesOf(box);
    ASSERT_TRUE(Run("key").done);
    ASSERT_EQ(global.GetHistory().GetUndoAt(0)->GetKeyStepCount(), 1);
    ASSERT_TRUE(Run("move <1, 2, 3>").done);
    EXPECT_TRUE(global.GetHistory().GetUndoAt(0)->IsOpen());
    const int32_t steps = global.GetHistory().GetUndoCount();
    global.GetHistory().Undo();
    EXPECT_EQ(engine_test::FirstDifference(BytesOf(box), keyed), -1);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), steps - 1);
}

} // namespace
