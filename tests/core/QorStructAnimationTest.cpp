/*
 * Checks the record that holds a scene's time range, playback range, current time and two
 * switches. The record is also the global animation time while it exists, so key setting reads
 * from it without being handed it. The save tests fix its 50-byte chunk and require that skipped
 * or damaged input leaves the record unchanged. The last test steps playback through a message bus
 * and counts the time messages sent.
 */
#include "core/QorStructAnimation.h"

#include "core/QorController.h"
#include "core/QorMessageManager.h"

#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using vantor_test::Hex;

TEST(QorStructAnimation, ResetValues) {
    QorStructAnimation record;
    // Each value is first moved off its default, so a field that Reset forgot would show.
    record.SetStart(5);
    record.SetEnd(50);
    record.SetPlaybackStart(6);
    record.SetPlaybackEnd(40);
    record.SetCurrentTime(12);
    record.SetPlaying(true);
    record.SetAutoKey(true);
    record.Reset();
    EXPECT_EQ(record.GetStart(), 0.0);
    EXPECT_EQ(record.GetEnd(), 100.0);
    EXPECT_EQ(record.GetPlaybackStart(), 0.0);
    EXPECT_EQ(record.GetPlaybackEnd(), 100.0);
    EXPECT_EQ(record.GetCurrentTime(), 0.0);
    EXPECT_FALSE(record.IsPlaying());
    EXPECT_FALSE(record.IsAutoKey());
}

// Key setting reads the scene's current time and auto-key switch from the record while it lives.
TEST(QorStructAnimation, IsTheAnimationTimeWhileItLives) {
    double value = 3.0;
    QorController track("Fog Filter", QorController::kTypeDouble, 0, 0, &value, 0, 0, 0, 1, 0, 10, 0);
    {
        // The inner scope sets the record's lifetime. Once it ends, Get must answer with time 0
        // and auto-key off instead of referring to the destroyed record.
        QorStructAnimation record;
        EXPECT_EQ(&QorAnimationTime::Get(), &record);
        record.SetCurrentTime(25.0);
        record.SetAutoKey(true);
        EXPECT_TRUE(QorAnimationTime::Get().IsAutoKey());
        // The track is passed no time, so the 25 in its key can only come from the record.
        ASSERT_EQ(track.SetKeyAtCurrentTime(), 0);
        EXPECT_EQ(track.GetKey(0)->GetTime(), 25.0f);
    }
    EXPECT_EQ(QorAnimationTime::Get().GetCurrentTime(), 0.0);
    EXPECT_FALSE(QorAnimationTime::Get().IsAutoKey());
}

TEST(QorStructAnimation, GoldenBytesOfAHundredFramesAtFrameTwentyFive) {
    QorStructAnimation record;
    record.SetCurrentTime(25.0);
    record.SetAutoKey(true);
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(record);
    // After the tag comes the length, 0x32 or 50. Two pairs of doubles follow, each 0 and 100,
    // then 25 as the current time at offset 40. The last two bytes are the switches, playing off
    // and auto-key on.
    EXPECT_EQ(bytes, Hex("00 86 00 00 32 00 00 00"
                         "00 00 00 00 00 00 00 00  00 00 00 00 00 00 59 40"
                         "00 00 00 00 00 00 00 00  00 00 00 00 00 00 59 40"
                         "00 00 00 00 00 00 39 40  00 01"));
}

TEST(QorStructAnimation, SavedRecordLoadsBack) {
    QorStructAnimation original;
    original.SetStart(-10);
    original.SetEnd(240);
    original.SetPlaybackStart(12);
    original.SetPlaybackEnd(200);
    original.SetCurrentTime(25.5);
    original.SetPlaying(true);
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(original);
    QorStructAnimation loaded;
    ASSERT_EQ(loaded.Load(chunk_test::View(bytes), 0), 50);
    EXPECT_EQ(loaded.GetEnd(), 240.0);
    EXPECT_EQ(loaded.GetCurrentTime(), 25.5);
    EXPECT_TRUE(loaded.IsPlaying());
    EXPECT_FALSE(loaded.IsAutoKey());
    // Saving again and comparing bytes also covers the fields not read back one by one above, such
    // as the start of -10.
    EXPECT_EQ(chunk_test::SaveBytes(loaded), bytes);
}

// One way to alter a good chunk, with the result Load must give: the offset after a skipped chunk,
// or the failure code.
struct Damaged {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    int expected;
};

TEST(QorStructAnimation, ForeignChunksAreSkippedAndDamagedOnesRefused) {
    QorStructAnimation source;
    source.SetCurrentTime(7);
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(source);
    // A chunk of another version or tag is stepped over by its stated length, hence 50 and 60. The
    // length of 49 is one short of a full record, and the cut chunk still states 50 bytes but has
    // 40. Offsets 40 and 16 hold doubles that must be finite.
    const Damaged cases[] = {
        {"another version", [](auto& b) { b[3] = 1; }, 50},
        {"another tag, longer",
         [](auto& b) {
             b[1] = 0x87;
             chunk_test::PutU32(b, 4, 60);
             b.resize(60);
         },
         60},
        {"length below 50", [](auto& b) { chunk_test::PutU32(b, 4, 49); }, QOR_LOAD_FAILED},
        {"cut short", [](auto& b) { b.resize(40); }, QOR_LOAD_FAILED},
        {"a current time that is not a number", [](auto& b) { chunk_test::PutF64(b, 40, std::nan("")); }, QOR_LOAD_FAILED},
        {"an infinite end", [](auto& b) { chunk_test::PutF64(b, 16, INFINITY); }, QOR_LOAD_FAILED},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = bytes;
        c.edit(damaged);
        QorStructAnimation keeper;
        // An end of 30 matches neither the default nor the source chunk, so both a stray reset and
        // a partial load would change the bytes compared below.
        keeper.SetEnd(30);
        const std::vector<uint8_t> before = chunk_test::SaveBytes(keeper);
        EXPECT_EQ(keeper.Load(chunk_test::View(damaged), 0), c.expected);
        EXPECT_EQ(chunk_test::SaveBytes(keeper), before);
    }
}

TEST(QorStructAnimation, FuzzedChunksFailCleanlyOrLoad) {
    QorStructAnimation source;
    source.SetCurrentTime(42);
    source.SetPlaying(true);
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(source);
    std::mt19937 random(1171);
    QorStructAnimation reader;
    for (int n = 0; n < 1000; ++n) {
        // Each round damages a fresh copy, so the changes do not pile up, and the fixed seed makes
        // a failing round repeatable.
        std::vector<uint8_t> damaged = bytes;
        chunk_test::Damage(damaged, random);
        // Restores the end to 100, the value that a failed load must leave in place.
        reader.Reset();
        const int result = reader.Load(chunk_test::View(damaged), 0);
        if (result == QOR_LOAD_FAILED) {
            ASSERT_EQ(reader.GetEnd(), 100.0);
            continue;
        }
        ASSERT_GT(result, 0);
        ASSERT_LE(result, static_cast<int>(damaged.size()));
        ASSERT_TRUE(std::isfinite(reader.GetCurrentTime()));
    }
}

} // namespace

namespace {

// Counts only the set-time messages whose param is 255 and data is 0. A message sent with other
// values would leave the count short and fail the test.
class SetTimeCounter : public QorMessageClient {
public:
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        if (id == QOR_MESSAGE_ANIMATION_SETTIME && param == 255 && data == 0)
            ++count;
        return 0;
    }
    QorString GetClientName() const override { return "SetTimeCounter"; }
    int count = 0;
};

} // namespace

// A pass that moves the time answers true and sends one message; one that finds playback stopped
// or at the end answers false and sends none. From 19 the step reaches 20 and playback stays on,
// so the stop comes only on the next pass. From 3 the time becomes 10 + 1 = 11.
TEST(QorStructAnimation, IdleStepAdvancesPlaybackOneFrameAPass) {
    struct Case {
        const char* name;
        bool playing;
        double current;
        bool answer;
        double currentAfter;
        bool playingAfter;
        int sends;
    };
    // Playback range 10 to 20.
    const Case cases[] = {
        {"stopped", false, 12.0, false, 12.0, false, 0},
        {"inside the range", true, 12.0, true, 13.0, true, 1},
        {"below the start jumps to start plus one", true, 3.0, true, 11.0, true, 1},
        {"at the end stops", true, 20.0, false, 20.0, false, 0},
        {"past the end stops", true, 25.0, false, 25.0, false, 0},
        {"one before the end reaches it", true, 19.0, true, 20.0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QorMessageManager bus;
        SetTimeCounter counter;
        bus.AddClient(&counter);
        QorStructAnimation animation;
        animation.SetPlaybackStart(10.0);
        animation.SetPlaybackEnd(20.0);
        animation.SetPlaying(c.playing);
        animation.SetCurrentTime(c.current);
        EXPECT_EQ(animation.IdleStep(&bus), c.answer);
        EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), c.currentAfter);
        EXPECT_EQ(animation.IsPlaying(), c.playingAfter);
        EXPECT_EQ(counter.count, c.sends);
        // The counter is destroyed before the bus, being declared after it, so it is taken off the
        // bus while both still exist.
        bus.RemoveClient(&counter);
    }
}
