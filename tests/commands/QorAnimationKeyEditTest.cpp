// The animation editor's key edits without a window: snapping steps, slopes, key and channel moves
// with their bounds and the key spacing, tangent handles, added keys, tangent kinds, deleting,
// copying, pasting and framing, and a seeded walk of random edits that must keep keys apart.

#include "commands/QorAnimationKeyEdit.h"

#include "core/QorController.h"
#include "core/QorRandom.h"

#include "core/KeyByKeyTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

namespace edit = QorAnimationKeyEdit;

// Builds a double-typed channel whose values are bounded by low and high. The keys go in one at a
// time through InsertKey, the way a plain sequence of inserts would place them. The caller owns
// the result, and an empty list gives a channel without keys.
std::unique_ptr<QorController> Channel(std::vector<std::pair<float, double>> keys, double low = -100.0,
                                       double high = 100.0) {
    auto channel = std::make_unique<QorController>(QorString("Track"), QorController::kTypeDouble, 0, 0, nullptr, 1.0f,
                                                   0.0f, 0.0f, 1.0f, low, high, 0.0);
    for (const auto& [time, value] : keys)
        channel->InsertKey(QorControllerKey(time, value));
    return channel;
}

// Reads the times in stored order without sorting, so comparing the result with a list checks the
// number of keys and their order as well as the times.
std::vector<float> Times(const QorController& channel) {
    std::vector<float> times;
    for (int i = 0; i < channel.GetKeyCount(); ++i)
        times.push_back(channel.GetKey(i)->GetTime());
    return times;
}

// Mode 0 ignores both the step and the count, mode 1 takes the step as it is, and mode 2 divides
// it by the count: 24 / 4 = 6.
TEST(AnimationKeyEdit, SnapStepsOfTheThreeModes) {
    struct Case {
        int32_t mode;
        double step;
        int32_t count;
        double expected;
    };
    for (const Case& c : std::vector<Case>{{0, 1.0, 10, 0.0001},
                                           {1, 24.0, 4, 24.0},
                                           {2, 24.0, 4, 6.0},
                                           {2, 1.0, 10, 0.1},
                                           // A count below 1 gives no sub-grid: the fine step.
                                           {2, 1.0, 0, 0.0001},
                                           {2, 1.0, -3, 0.0001}})
        EXPECT_DOUBLE_EQ(edit::SnapStep(c.mode, c.step, c.count), c.expected) << c.mode << " " << c.count;
}

// The keys form a symmetric peak. An end key has one segment, so its spline slope is that
// segment's: (10 - 0) / 10 = 1 at the start and (0 - 10) / 10 = -1 at the end. At the peak the
// rise and the fall cancel to 0.
TEST(AnimationKeyEdit, SplineAndLinearSlopes) {
    auto channel = Channel({{0, 0.0}, {10, 10.0}, {20, 0.0}});
    EXPECT_FLOAT_EQ(edit::SplineSlope(*channel, 0), 1.0f);
    EXPECT_FLOAT_EQ(edit::SplineSlope(*channel, 1), 0.0f);
    EXPECT_FLOAT_EQ(edit::SplineSlope(*channel, 2), -1.0f);
    // The flag picks the segment: false is the one before the key, rising at 1, and true is the
    // one after it, falling at -1.
    EXPECT_FLOAT_EQ(edit::LinearSlope(*channel, 1, false), 1.0f);
    EXPECT_FLOAT_EQ(edit::LinearSlope(*channel, 1, true), -1.0f);
    // The first key has no segment before it and the last has none after it, so the linear slope
    // there is 0. An index past the last key also gives 0.
    EXPECT_FLOAT_EQ(edit::LinearSlope(*channel, 0, false), 0.0f);
    EXPECT_FLOAT_EQ(edit::LinearSlope(*channel, 2, true), 0.0f);
    EXPECT_FLOAT_EQ(edit::SplineSlope(*channel, 7), 0.0f);
    // Two keys at one time (the inclusive bounds of older versions allowed it): no division.
    auto same = Channel({{0, 0.0}, {5, 1.0}});
    // The time is set on the key itself, after both keys were inserted at different times. The
    // value still differs by 1, so a division by the time distance would give infinity where 0 is
    // expected.
    same->GetKey(1)->SetTime(0.0f);
    EXPECT_EQ(edit::SplineSlope(*same, 0), 0.0f);
    EXPECT_EQ(edit::LinearSlope(*same, 1, false), 0.0f);
}

TEST(AnimationKeyEdit, AKeyMovesBySnappedStepsOnly) {
    // Time to the grid (1), value to the sub-grid (0.1); 3 pixels at scale 0.05 a move in time.
    auto channel = Channel({{0, 0.0}, {10, 3.0}, {20, 0.0}});
    edit::Accumulator pending;
    bool moved = false;
    // Movement adds up across calls and is rounded to the nearest step. The time total runs 0.15,
    // 0.30, 0.45, 0.60, so the step of 1 comes on the fourth call. The value total runs 0.12,
    // 0.24, 0.36, 0.48, which rounds to 0.1, 0.2, 0.4, 0.5 above the starting 3.0.
    const std::vector<std::pair<float, double>> expected = {{10, 3.1}, {10, 3.2}, {10, 3.4}, {11, 3.5}};
    for (const auto& [time, value] : expected) {
        // The same accumulator goes into each call. With a fresh one, 0.15 would round to no time
        // step every time and a slow drag would leave the key at 10.
        edit::MoveKey(*channel, 1, 0.15, 0.12, 1.0, 0.1, pending, moved);
        EXPECT_EQ(channel->GetKey(1)->GetTime(), time);
        EXPECT_NEAR(channel->GetKey(1)->GetValue(), value, 1e-6);
    }
    // The whole part changed on the last move.
    channel->GetKey(1)->SetTime(10.0f);
    // The four moves asked for 0.6 in time and got a full step of 1, so what they left pending
    // must not count toward the next move.
    pending = {};
    // The return value reports a change of the whole-number time: 0.6 rounds up to one step and
    // takes the key from 10 to 11. The 0.1 that follows is too little for another step and returns
    // false.
    EXPECT_TRUE(edit::MoveKey(*channel, 1, 0.6, 0.0, 1.0, 0.1, pending, moved));
    EXPECT_FALSE(edit::MoveKey(*channel, 1, 0.1, 0.0, 1.0, 0.1, pending, moved));
}

TEST(AnimationKeyEdit, AKeyStopsInsideItsNeighboursAndItsRange) {
    struct Case {
        const char* name;
        float before;
        float key;
        float after;
        // Requested time movement. At 50 either way it overshoots the neighbours, which are 10
        // away, so the result depends on the bound and not on the request.
        double dt;
    };
    for (const Case& c : std::vector<Case>{{"right", 0.0f, 10.0f, 20.0f, 50.0},
                                           {"left", 0.0f, 10.0f, 20.0f, -50.0},
                                           // Far from 0 single precision steps by 1/32.
                                           {"far", 500000.0f, 500010.0f, 500020.0f, 50.0},
                                           {"far left", 500000.0f, 500010.0f, 500020.0f, -50.0}}) {
        auto channel = Channel({{c.before, 0.0}, {c.key, 1.0}, {c.after, 2.0}});
        edit::Accumulator pending;
        bool moved = false;
        edit::MoveKey(*channel, 1, c.dt, 1000.0, 0.0001, 0.0001, pending, moved);
        // Widened to double so that the gaps below are those between the stored single precision
        // times, without a further rounding in the subtraction.
        const double t = channel->GetKey(1)->GetTime();
        EXPECT_TRUE(moved) << c.name;
        // The margin has to hold after the time was rounded to single precision. Around 500 000,
        // rounding a bound to the nearest float could land on the neighbour itself, so the key has
        // to stop a whole float step short.
        EXPECT_GE(t - c.before, edit::kNeighbourMargin) << c.name;
        EXPECT_GE(c.after - t, edit::kNeighbourMargin) << c.name;
        // The key must also get close to the neighbour. The tolerance of 0.05 leaves room for one
        // float step of 1/32 = 0.03125 at the far times, but not for two.
        EXPECT_LT(std::fabs(t - (c.dt > 0 ? c.after : c.before)), 0.05) << c.name;
        // The value is bounded separately from the time: 1 + 1000 ends at the channel's default
        // maximum of 100.
        EXPECT_EQ(channel->GetKey(1)->GetValue(), 100.0) << c.name;
    }
    // Neighbours closer than twice the margin leave no room: the key keeps its time.
    auto tight = Channel({{0.0f, 0.0}, {0.0001f, 0.0}, {0.00015f, 0.0}});
    edit::Accumulator pending;
    bool moved = false;
    edit::MoveKey(*tight, 1, 1.0, 0.0, 0.0001, 0.0001, pending, moved);
    // Exact equality: the key is left where it was, not pushed onto or past a neighbour.
    EXPECT_EQ(tight->GetKey(1)->GetTime(), 0.0001f);
}

// A channel move limits the common offset instead of clamping keys one by one, so the distances
// between keys survive at a limit. Clamping them singly would pile several keys up on the same
// time.
TEST(AnimationKeyEdit, AChannelMovesWithinTheTimeLimitsAndItsRange) {
    auto channel = Channel({{0, -1.0}, {10, 3.0}}, -5.0, 5.0);
    edit::Accumulator pending;
    bool moved = false;
    EXPECT_TRUE(edit::MoveChannel(*channel, 5e6, 100.0, 0.0001, 0.0001, pending, moved));
    // The last key stops at the limit of 1 000 000 and the first stays 10 before it.
    EXPECT_EQ(Times(*channel), (std::vector<float>{999990.0f, 1000000.0f}));
    // The upper key has room for 2 before the maximum of 5, so both values rise by 2: 3 becomes 5
    // and -1 becomes 1.
    EXPECT_DOUBLE_EQ(channel->GetKey(1)->GetValue(), 5.0);
    EXPECT_DOUBLE_EQ(channel->GetKey(0)->GetValue(), 1.0);
    // The accumulator is cleared within the call, so the movement cut off at the upper limit does
    // not count against this one. Downwards the lower key sets the bound: from 1 to -5 is an
    // offset of -6.
    edit::MoveChannel(*channel, -5e6, -100.0, 0.0001, 0.0001, pending = {}, moved);
    EXPECT_EQ(Times(*channel), (std::vector<float>{-1000000.0f, -999990.0f}));
    EXPECT_DOUBLE_EQ(channel->GetKey(0)->GetValue(), -5.0);
}

TEST(AnimationKeyEdit, AChannelStepThatWouldMergeKeysIsNotMade) {
    // 0.001 apart near 0; near 100 000 single precision steps by 1/128 and would merge them.
    auto channel = Channel({{0.0f, 0.0}, {0.001f, 1.0}});
    edit::Accumulator pending;
    bool moved = false;
    // The step is refused as a whole: neither key moves, and the moved flag keeps the false it
    // started with.
    edit::MoveChannel(*channel, 100000.0, 0.0, 0.0001, 0.0001, pending, moved);
    EXPECT_EQ(Times(*channel), (std::vector<float>{0.0f, 0.001f}));
    EXPECT_FALSE(moved);
}

TEST(AnimationKeyEdit, TangentHandlesPointAwayFromTheirKey) {
    auto channel = Channel({{0, 0.0}, {10, 0.0}, {20, 0.0}});
    // In-handle dragged to the right of its key: nearly vertical, never forward.
    EXPECT_TRUE(edit::AimTangent(*channel, 1, true, 15.0, 5.0));
    // The direction from the key at (10, 0) to (15, 5) is scaled to length 1, giving a height of
    // about 0.707. The time part points the wrong way for an in-handle and is replaced by -1e-7,
    // so the slope is about -7.07 million.
    const double up = 5.0 / std::hypot(5.0, 5.0);
    EXPECT_FLOAT_EQ(channel->GetKey(1)->GetInSlope(), static_cast<float>(up / -1e-7));
    // The key is not joined yet, so aiming the in-handle leaves the out-slope at 0.
    EXPECT_EQ(channel->GetKey(1)->GetOutSlope(), 0.0f);
    // Out-handle to the lower right, on a joined key: both sides.
    channel->GetKey(1)->SetReserved(edit::kKeyJoined);
    // From (10, 0) to (12, -2) is a slope of -2 / 2 = -1. The joined flag in the reserved field
    // makes the other side take it too.
    edit::AimTangent(*channel, 1, false, 12.0, -2.0);
    EXPECT_FLOAT_EQ(channel->GetKey(1)->GetOutSlope(), -1.0f);
    EXPECT_FLOAT_EQ(channel->GetKey(1)->GetInSlope(), -1.0f);
    // Out-handle to the left: up at +1e-7.
    channel->GetKey(1)->SetReserved(0);
    // The joined flag was cleared first, so this aims the out side alone. The height of about
    // 0.707 over 1e-7 gives a slope of about 7.07 million, well above the bound checked here.
    edit::AimTangent(*channel, 1, false, 5.0, 5.0);
    EXPECT_GT(channel->GetKey(1)->GetOutSlope(), 1e6f);
}

TEST(AnimationKeyEdit, AddedKeysAreClampedNotToNeighbours) {
    // Time 30 beyond the last key at 20: a new key, the key at 20 untouched.
    auto channel = Channel({{0, 0.0}, {10, 10.0}, {20, 0.0}}, -5.0, 5.0);
    // Time and value are snapped first, 30.2 to 30, and the value 7 is then held to the channel's
    // maximum of 5. The returned index is the key's place in time order.
    const int index = edit::AddKey(*channel, 30.2, 7.0, false, 1.0, 0.1);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(Times(*channel), (std::vector<float>{0, 10, 20, 30}));
    EXPECT_EQ(channel->GetKey(2)->GetValue(), 0.0);
    EXPECT_EQ(channel->GetKey(3)->GetValue(), 5.0);
    EXPECT_EQ(channel->GetKey(3)->GetInSlope(), 0.0f);
    // A click snapping onto a key's time sets that key.
    EXPECT_EQ(edit::AddKey(*channel, 19.8, 1.0, false, 1.0, 0.1), 2);
    EXPECT_EQ(channel->GetKey(2)->GetValue(), 1.0);
    // A time beyond the limit is brought back to 1 000 000 instead of being refused.
    EXPECT_EQ(edit::AddKey(*channel, 5e7, 1.0, false, 1.0, 0.1), 4);
    EXPECT_EQ(channel->GetKey(4)->GetTime(), 1000000.0f);

    // Inserting: on the curve, with spline slopes.
    auto curve = Channel({{0, 0.0}, {10, 10.0}, {20, 0.0}}, -100.0, 100.0);
    // Evaluated before the insertion, because the new key becomes part of the curve, and at 5.0,
    // the time to which 5.1 snaps.
    const double on = curve->EvaluateClamped(5.0);
    // With the insert flag set the passed value of 99 is ignored and the key takes the curve's
    // value. Its slopes of 1 follow the line from (0, 0) to (10, 10).
    const int inserted = edit::AddKey(*curve, 5.1, 99.0, true, 1.0, 0.1);
    ASSERT_EQ(inserted, 1);
    EXPECT_DOUBLE_EQ(curve->GetKey(1)->GetValue(), on);
    EXPECT_FLOAT_EQ(curve->GetKey(1)->GetInSlope(), 1.0f);
    EXPECT_FLOAT_EQ(curve->GetKey(1)->GetOutSlope(), 1.0f);
}

TEST(AnimationKeyEdit, TangentKindsOnEachSelectionKind) {
    struct Case {
        int32_t kind;
        int32_t tangents;
        float in;
        float out;
    };
    // Keys (0, 0), (10, 10), (20, 0); the middle key starts with slopes 3 and 4.
    for (const Case& c : std::vector<Case>{{edit::kKey, edit::kSpline, 0.0f, 0.0f},
                                           {edit::kKey, edit::kLinear, 1.0f, -1.0f},
                                           {edit::kKey, edit::kFlat, 0.0f, 0.0f},
                                           {edit::kInTangent, edit::kLinear, 1.0f, 4.0f},
                                           {edit::kOutTangent, edit::kLinear, 3.0f, -1.0f},
                                           {edit::kInTangent, edit::kFlat, 0.0f, 4.0f},
                                           {edit::kNone, edit::kFlat, 3.0f, 4.0f}}) {
        auto channel = Channel({{0, 0.0}, {10, 10.0}, {20, 0.0}});
        // No tangent kind below yields 3 or 4 at this key, so a side that should stay untouched is
        // recognisable by its old slope.
        channel->GetKey(1)->SetInSlope(3.0f);
        channel->GetKey(1)->SetOutSlope(4.0f);
        edit::ApplyTangents(*channel, c.kind, 1, c.tangents);
        EXPECT_EQ(channel->GetKey(1)->GetInSlope(), c.in) << c.kind << " " << c.tangents;
        EXPECT_EQ(channel->GetKey(1)->GetOutSlope(), c.out) << c.kind << " " << c.tangents;
    }
    auto channel = Channel({{0, 0.0}, {10, 10.0}, {20, 0.0}});
    // A channel selection covers the keys as a whole, so the key index is -1 and does not matter.
    EXPECT_TRUE(edit::ApplyTangents(*channel, edit::kChannel, -1, edit::kSpline));
    EXPECT_FLOAT_EQ(channel->GetKey(0)->GetOutSlope(), 1.0f);
    EXPECT_FLOAT_EQ(channel->GetKey(2)->GetInSlope(), -1.0f);
    EXPECT_TRUE(edit::ApplyTangents(*channel, edit::kChannel, -1, edit::kUnify));
    EXPECT_TRUE(edit::IsJoined(*channel, edit::kChannel, -1));
    EXPECT_TRUE(edit::IsJoined(*channel, edit::kKey, 2));
    // Joining keys that are already joined changes nothing and returns false.
    EXPECT_FALSE(edit::ApplyTangents(*channel, edit::kChannel, -1, edit::kUnify));
    // The joined flag belongs to the key, not to one handle, so breaking through the out-handle
    // unjoins the key.
    EXPECT_TRUE(edit::ApplyTangents(*channel, edit::kOutTangent, 2, edit::kBreak));
    EXPECT_FALSE(edit::IsJoined(*channel, edit::kKey, 2));
}

TEST(AnimationKeyEdit, DeleteTakesTheKeyOfAHandleOrEveryKey) {
    auto channel = Channel({{0, 0.0}, {10, 10.0}, {20, 0.0}});
    // A selected handle stands for its key: the key at 10 goes, not just its in-slope.
    EXPECT_TRUE(edit::DeleteSelection(*channel, edit::kInTangent, 1));
    EXPECT_EQ(Times(*channel), (std::vector<float>{0, 20}));
    // Index 0 is a valid key here, so the refusal comes from the empty selection kind. The next
    // call has a valid kind but an index beyond the two keys left.
    EXPECT_FALSE(edit::DeleteSelection(*channel, edit::kNone, 0));
    EXPECT_FALSE(edit::DeleteSelection(*channel, edit::kKey, 5));
    EXPECT_TRUE(edit::DeleteSelection(*channel, edit::kChannel, -1));
    EXPECT_EQ(channel->GetKeyCount(), 0);
}

TEST(AnimationKeyEdit, ClipboardAndPasteRules) {
    auto source = Channel({{0, 1.0}, {10, 2.0}});
    source->GetKey(1)->SetReserved(edit::kKeyJoined);
    std::unique_ptr<QorController> clipboard = edit::CopyKeys(*source);
    EXPECT_EQ(clipboard->GetName().ToStdString(), "temp");
    EXPECT_EQ(clipboard->GetValueType(), QorController::kTypeDouble);
    // The clipboard has a fixed range of 0 to 1 whatever the source's range. Its keys are not held
    // to it: the front paste below needs the copied value 2 unchanged.
    EXPECT_EQ(clipboard->GetMinimum(), 0.0);
    EXPECT_EQ(clipboard->GetMaximum(), 1.0);
    EXPECT_EQ(clipboard->GetKey(1)->GetReserved(), edit::kKeyJoined);

    struct Case {
        const char* name;
        std::vector<std::pair<float, double>> keys;
        int32_t mode;
        bool pasted;
        std::vector<float> times;
        double firstValue;
    };
    // A front paste puts the clipboard's last key onto the channel's first: (10, 2) onto (50, 5)
    // shifts by 40 and 3, so (0, 1) lands at (40, 4) and the shared key counts once. A back paste
    // puts the clipboard's first key onto the channel's last, a shift of 60 and 5. An empty
    // channel has nothing to attach to, so the keys keep their places.
    for (const Case& c : std::vector<Case>{
             {"plain into empty", {}, edit::kPastePlain, true, {0, 10}, 1.0},
             {"plain into keys", {{50, 5.0}}, edit::kPastePlain, false, {50}, 5.0},
             {"front", {{50, 5.0}, {60, 6.0}}, edit::kPasteFront, true, {40, 50, 60}, 4.0},
             {"back", {{50, 5.0}, {60, 6.0}}, edit::kPasteBack, true, {50, 60, 70}, 5.0},
             {"front into empty", {}, edit::kPasteFront, true, {0, 10}, 1.0},
         }) {
        auto channel = Channel(c.keys);
        EXPECT_EQ(edit::PasteKeys(*channel, *clipboard, c.mode), c.pasted) << c.name;
        EXPECT_EQ(Times(*channel), c.times) << c.name;
        EXPECT_DOUBLE_EQ(channel->GetKey(0)->GetValue(), c.firstValue) << c.name;
    }
    // One key is no curve to paste.
    auto single = edit::CopyKeys(*Channel({{3, 1.0}}));
    auto empty = Channel({});
    // The target is empty, which a plain paste accepts, so the refusal is due to the clipboard
    // alone. A null clipboard is a valid argument and gives false.
    EXPECT_FALSE(edit::CanPaste(*empty, single.get(), edit::kPastePlain));
    EXPECT_FALSE(edit::CanPaste(*empty, nullptr, edit::kPastePlain));
    // Past the time limit, or shifted far from 0 where keys 0.001 apart would become one: nothing.
    auto last = Channel({{999995.0f, 0.0}});
    // The shift is 999 995, which would put the clipboard's second key at 1 000 005. The key count
    // below shows that no part of the paste was made.
    EXPECT_FALSE(edit::PasteKeys(*last, *clipboard, edit::kPasteBack));
    EXPECT_EQ(last->GetKeyCount(), 1);
    auto close = edit::CopyKeys(*Channel({{0.0f, 0.0}, {0.001f, 1.0}}));
    auto far = Channel({{200000.0f, 0.0}});
    // Around 200 000 single precision steps by 1/64, so a distance of 0.001 cannot be kept and
    // both pasted keys would get one time.
    EXPECT_FALSE(edit::PasteKeys(*far, *close, edit::kPasteBack));
    EXPECT_EQ(far->GetKeyCount(), 1);
}

// The clipboard of a channel of many keys, also one whose keys were dragged out of order, and a
// paste of it before, after and into an empty channel hold what inserting key by key gave:
// the capacity, merged keys and order, as saved.
TEST(AnimationKeyEdit, CopyAndPasteOfManyKeysAreTheKeyByKeyResult) {
    using key_test::KeyByKeyTrack;
    // Times are multiples of 0.5 and values multiples of 0.25, both exact in binary, so the shifts
    // below add no rounding of their own.
    std::vector<std::pair<float, double>> many;
    for (int i = 0; i < 1500; ++i)
        many.emplace_back(static_cast<float>(i) * 0.5f, (i % 11) * 0.25);
    auto source = Channel(many);
    EXPECT_EQ(KeyByKeyTrack::Of(*edit::CopyKeys(*source)).SavedKeys(), KeyByKeyTrack::CopyOf(*source).SavedKeys());
    auto dragged = Channel(many);
    // Times are changed on the keys directly, which leaves them out of order and partly equal:
    // keys 7, 707 and 1407 all go to 129.5. The extra 2e-8 survives rounding only at time 0, where
    // key 0 ends up 2e-8 after keys 700 and 1400, closer than the least key distance.
    for (int i = 0; i < dragged->GetKeyCount(); i += 7)
        dragged->GetKey(i)->SetTime(static_cast<float>((i * 37) % 700) * 0.5f + (i % 3 == 0 ? 2e-8f : 0.0f));
    EXPECT_EQ(KeyByKeyTrack::Of(*edit::CopyKeys(*dragged)).SavedKeys(), KeyByKeyTrack::CopyOf(*dragged).SavedKeys());

    const std::unique_ptr<QorController> clipboard = edit::CopyKeys(*source);
    std::vector<std::pair<float, double>> held;
    // Held keys run from 2000 to 2899, clear of the clipboard's 0 to 749.5, so the front and back
    // pastes need a real shift.
    for (int i = 0; i < 900; ++i)
        held.emplace_back(2000.0f + static_cast<float>(i), 1.0);
    for (int32_t mode : {edit::kPastePlain, edit::kPasteFront, edit::kPasteBack}) {
        auto channel = Channel(mode == edit::kPastePlain ? std::vector<std::pair<float, double>>() : held);
        // Taken before the paste, since PasteKeys changes the channel that this starts from.
        KeyByKeyTrack expected = KeyByKeyTrack::Of(*channel);
        double dt = 0.0;
        double dv = 0.0;
        if (mode == edit::kPasteFront) {
            // The clipboard's last key meets the channel's first: 2000 - 749.5 = 1250.5 in time
            // and 1 - 0.75 = 0.25 in value. Key 1499 has the value 0.75 because 1499 % 11 is 3.
            dt = static_cast<double>(channel->GetKey(0)->GetTime()) - clipboard->GetKey(1499)->GetTime();
            dv = channel->GetKey(0)->GetValue() - clipboard->GetKey(1499)->GetValue();
        } else if (mode == edit::kPasteBack) {
            // Here the clipboard's first key meets the channel's last, so the shift is 2899 in
            // time and 1 in value.
            dt = static_cast<double>(channel->GetKey(899)->GetTime()) - clipboard->GetKey(0)->GetTime();
            dv = channel->GetKey(899)->GetValue() - clipboard->GetKey(0)->GetValue();
        }
        for (int i = 0; i < clipboard->GetKeyCount(); ++i) {
            // A copy of the whole key, so slopes and flags travel along and the clipboard stays
            // unchanged for the next mode.
            QorControllerKey key = *clipboard->GetKey(i);
            // Added in double and rounded to single precision once. Rounding the shift first could
            // give a different last bit in the saved keys.
            key.SetTime(static_cast<float>(key.GetTime() + dt));
            key.SetValue(key.GetValue() + dv);
            expected.Insert(key);
        }
        ASSERT_TRUE(edit::PasteKeys(*channel, *clipboard, mode)) << mode;
        EXPECT_EQ(KeyByKeyTrack::Of(*channel).SavedKeys(), expected.SavedKeys()) << mode;
    }
}

TEST(AnimationKeyEdit, FramingFillsTheMiddleHalf) {
    auto a = Channel({{0, 0.0}, {40, 10.0}});
    auto b = Channel({{100, 2.0}});
    edit::Framing framing{10.0, 0.05, 0.0, 0.05};
    ASSERT_TRUE(edit::FrameKeys({a.get(), b.get()}, 400, 200, framing));
    // The keys of both channels together span 0 to 100 in time and 0 to 10 in value, and the
    // origin is the middle of each span. Scales are units per pixel over half the view: 100 / 200
    // = 0.5 and 10 / 100 = 0.1.
    EXPECT_DOUBLE_EQ(framing.originTime, 50.0);
    EXPECT_DOUBLE_EQ(framing.scaleTime, 0.5);
    EXPECT_DOUBLE_EQ(framing.originValue, 5.0);
    EXPECT_DOUBLE_EQ(framing.scaleValue, 0.1);
    // One key: centred, scales kept.
    edit::Framing single{10.0, 0.05, 0.0, 0.07};
    ASSERT_TRUE(edit::FrameKeys({b.get()}, 400, 200, single));
    EXPECT_EQ(single.originTime, 100.0);
    // One key spans nothing, and a scale computed from it would be 0, so the previous scales stay.
    EXPECT_EQ(single.scaleTime, 0.05);
    EXPECT_EQ(single.scaleValue, 0.07);
    auto none = Channel({});
    // Null channels and channels without keys are skipped. If no key remains, the call returns
    // false.
    EXPECT_FALSE(edit::FrameKeys({none.get(), nullptr}, 400, 200, single));
    EXPECT_FALSE(edit::FrameKeys({}, 400, 200, single));
}

// Random drags, added keys, pastes and moves far from 0 and near the limits: the keys stay in time
// order, at least 1e-7 apart and within ±1 000 000.
TEST(AnimationKeyEdit, RandomEditsKeepKeysApartAndInOrder) {
    // The fixed seed lets a failing round and step, printed by the assertions, be reached again
    // with the same build.
    QorRandom random(4242);
    // Maps a draw linearly onto the range: 0 gives low and 32767 gives high.
    auto uniform = [&](double low, double high) { return low + (high - low) * random.Next() / 32767.0; };
    for (int round = 0; round < 40; ++round) {
        // Reaches past the limit of 1 000 000 on purpose. The first key is clamped, but added keys
        // use the unclamped base, so they ask for times outside the limit.
        const double base = uniform(-1.2e6, 1.2e6);
        auto channel = Channel({{static_cast<float>(std::clamp(base, -1e6, 1e6)), 0.0}}, -50.0, 50.0);
        std::unique_ptr<QorController> clipboard;
        // Shared by the key and channel moves of a round, so a remainder left by one edit carries
        // into the next.
        edit::Accumulator pending;
        for (int step = 0; step < 60; ++step) {
            const int count = channel->GetKeyCount();
            // Guards the remainder operation against a count of 0.
            const int key = count > 0 ? random.Next() % count : 0;
            // The exponent runs from -3 to 4, so steps range from below a thousandth up to 10 000.
            // That covers both tiny nudges and jumps across many keys.
            const double dt = uniform(-1.0, 1.0) * std::pow(10.0, random.Next() % 8 - 3);
            bool moved = false;
            switch (random.Next() % 6) {
            case 0:
                edit::MoveKey(*channel, key, dt, uniform(-5, 5), edit::kFineStep, 0.1, pending, moved);
                break;
            case 1:
                edit::MoveChannel(*channel, dt, uniform(-5, 5), random.Next() % 2 ? 1.0 : 0.0001, 0.1, pending, moved);
                break;
            case 2:
                // Values reach 60 either way while the channel ends at 50, so the value bound is
                // exercised too.
                edit::AddKey(*channel, base + dt, uniform(-60, 60), random.Next() % 2 == 0, edit::kFineStep, 0.0001);
                break;
            case 3:
                clipboard = edit::CopyKeys(*channel);
                break;
            case 4:
                if (clipboard != nullptr)
                    edit::PasteKeys(*channel, *clipboard, 1 + random.Next() % 2);
                break;
            default:
                edit::ApplyTangents(*channel, 1 + random.Next() % 4, key, random.Next() % 5);
                break;
            }
            // Checked after every step, whether the edit was made or refused, so a failure points
            // to the edit that caused it.
            const std::vector<float> times = Times(*channel);
            // The difference is signed, so a key out of order gives a negative number and fails as
            // well: one check covers both order and spacing.
            for (size_t i = 1; i < times.size(); ++i)
                ASSERT_GE(static_cast<double>(times[i]) - times[i - 1], edit::kSameKeyTime) << round << " " << step;
            for (float t : times)
                ASSERT_LE(std::fabs(t), edit::kTimeLimit) << round << " " << step;
        }
    }
}

} // namespace
