/*
 * Exercises a keyed animation track, from evaluating its curve and driving a bound variable to
 * undo copies and binary chunks. Expected results come from hand-worked numbers, literal bytes or
 * a plain reference track that inserts keys by walking them. The small builders near the top make
 * tracks and turn them into bytes; the later chunk builders add controlled damage, and comparing
 * saved bytes then stands for comparing whole tracks. The current time, the auto-key switch, the
 * undo sink and the changed-keys-only mode are shared by all tracks, so a test that sets one
 * limits it to a scope, and later tests rely on finding it reset.
 */
#include "core/QorAnimationTime.h"
#include "core/QorChunkTags.h"
#include "core/QorControlExchange.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageManager.h"

#include "support/TestFiles.h"

#include "core/AnimationTimeGuard.h"
#include "core/ChunkTestSupport.h"
#include "core/KeyByKeyTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using vantor_test::Hex;

// The track starts without keys, and without a variable unless one is passed. The name matters:
// the undo test expects it in the description, and the skipped-chunk test uses it to see that a
// load left the track alone.
std::unique_ptr<QorController> MakeTrack(int32_t type = QorController::kTypeDouble,
                                         QorControllerVariable variable = nullptr, double minimum = 0.0,
                                         double maximum = 10.0, double defaultValue = 1.0) {
    return std::make_unique<QorController>("Fog Half Distance", type, 1001, 1002, variable, 0.0f, 0.0f, 0.0f, 1.0f,
                                           minimum, maximum, defaultValue);
}

// The buffer is exactly as long as GetSaveSize promises, so Save must fill it to the last byte.
// Save returns the offset just past what it wrote, which equals the size here because writing
// starts at offset 0.
std::vector<uint8_t> SaveControllerBytes(const QorController& controller) {
    std::vector<uint8_t> bytes(static_cast<size_t>(controller.GetSaveSize(0)));
    EXPECT_EQ(controller.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// The key overload follows the same contract as the controller's, so a single key's bytes can be
// placed into a controller chunk built by hand.
std::vector<uint8_t> SaveControllerBytes(const QorControllerKey& key) {
    std::vector<uint8_t> bytes(static_cast<size_t>(key.GetSaveSize(0)));
    EXPECT_EQ(key.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// Gives the times in track order without sorting them, so comparing the result with a literal list
// checks both the order and the number of keys.
std::vector<float> KeyTimes(const QorController& controller) {
    std::vector<float> times;
    for (int i = 0; i < controller.GetKeyCount(); ++i)
        times.push_back(controller.GetKey(i)->GetTime());
    return times;
}

// ---------------------------------------------------------------------------------------------
// Evaluation, against values worked out by hand from the Hermite form
// p(s) = ((h s + g) s + c) s + a, c = O(i) d, e = I(j) d, D = b - a, h = c + e - 2D, g = D - c - h.

struct KeyData {
    // The order of these fields is the order of the brace lists below: time, value, in slope, out
    // slope. Slopes are value per unit of time, which is why the formula multiplies them by the
    // interval length d.
    float time;
    double value;
    float in;
    float out;
};

// One row of the table: the keys to insert, the extrapolation flags to set, the time to ask for
// and the value expected there.
struct EvaluateCase {
    const char* name;
    std::vector<KeyData> keys;
    uint32_t flags;
    double time;
    double expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure instead of dumping the struct's bytes.
void PrintTo(const EvaluateCase& c, std::ostream* os) {
    *os << c.name;
}

class HermiteByHand : public testing::TestWithParam<EvaluateCase> {};

// Keys go in through InsertKey one by one, so the table relies on insertion as well as evaluation.
// The comparison allows the few units in the last place that EXPECT_DOUBLE_EQ grants, as the
// expected values were worked out by hand.
TEST_P(HermiteByHand, Evaluate) {
    const EvaluateCase& c = GetParam();
    auto track = MakeTrack();
    for (const KeyData& k : c.keys)
        track->InsertKey(QorControllerKey(k.time, k.value, k.in, k.out));
    track->SetFlags(c.flags);
    EXPECT_DOUBLE_EQ(track->Evaluate(c.time), c.expected);
}

// With both slopes 0 the curve eases from 1 to 3: c and e are 0, D is 2, h is -4 and g is 6. At
// time 5, s is 0.5, so (-4 * 0.5 + 6) * 0.25 + 1 gives 2.
const std::vector<KeyData> kTwoFlat = {{0, 1, 0, 0}, {10, 3, 0, 0}};
// Only the outward slopes are set, the first key's in slope and the last key's out slope. They do
// not shape the curve between the keys and show up only in linear extrapolation: 3 + 10 * 0.5 is 8
// at time 20, and 1 - 4 * 0.25 is 0 at time -4.
const std::vector<KeyData> kTwoSlopedEnds = {{0, 1, 0.25f, 0}, {10, 3, 0, 0.5f}};
// The facing slopes of 1 match the rise of 10 over 10, so c, e and D are all 10, h and g vanish
// and the curve is p(s) = 10 s. Slopes not scaled by the interval length would bend it.
const std::vector<KeyData> kLine = {{0, 0, 0, 1}, {10, 10, 1, 0}};
// Interval 0-4: d 4, c 8, e 2, D 4, h 2, g -6. Interval 4-8: d 4, c -4, e 4, D -2, h 4, g -2.
const std::vector<KeyData> kThree = {{0, 0, 0, 2}, {4, 4, 0.5f, -1}, {8, 2, 1, 0}};

// A track without keys answers 0, not the default value of 1 that MakeTrack gives it, even with
// linear flags. The single-key rows use both slopes of one key: from (3, 7) the in slope 2 gives 7
// - 2 * 2 = 3 at time 1, and the out slope 5 gives 7 + 5 = 12 at time 4. The bare flags 1 and 2
// act there as linear before and linear after.
INSTANTIATE_TEST_SUITE_P(
    Controller, HermiteByHand,
    testing::Values(
        EvaluateCase{"NoKeys", {}, 0, 7.0, 0.0}, EvaluateCase{"NoKeysLinear", {}, 3, -7.0, 0.0},
        EvaluateCase{"TwoKeysBeforeFirst", kTwoFlat, 0, -5.0, 1.0},
        EvaluateCase{"TwoKeysAtFirst", kTwoFlat, 0, 0.0, 1.0}, EvaluateCase{"TwoKeysMiddle", kTwoFlat, 0, 5.0, 2.0},
        // s 0.25: h -4, g 6 -> (-1 + 6) * 0.0625 + 1
        EvaluateCase{"TwoKeysQuarter", kTwoFlat, 0, 2.5, 1.3125}, EvaluateCase{"TwoKeysAtLast", kTwoFlat, 0, 10.0, 3.0},
        EvaluateCase{"TwoKeysAfterLast", kTwoFlat, 0, 20.0, 3.0},
        EvaluateCase{"AfterLastConstant", kTwoSlopedEnds, 0, 20.0, 3.0},
        EvaluateCase{"AfterLastLinear", kTwoSlopedEnds, QorController::kFlagLinearAfter, 20.0, 8.0},
        EvaluateCase{"BeforeFirstConstant", kTwoSlopedEnds, 0, -4.0, 1.0},
        EvaluateCase{"BeforeFirstLinear", kTwoSlopedEnds, QorController::kFlagLinearBefore, -4.0, 0.0},
        // Linear before does not reach past the last key, nor linear after before the first.
        EvaluateCase{"LinearBeforeOnlyBefore", kTwoSlopedEnds, QorController::kFlagLinearBefore, 20.0, 3.0},
        EvaluateCase{"LinearAfterOnlyAfter", kTwoSlopedEnds, QorController::kFlagLinearAfter, -4.0, 1.0},
        EvaluateCase{"SlopesMakeALine", kLine, 0, 5.0, 5.0}, EvaluateCase{"SlopesMakeALineQuarter", kLine, 0, 2.5, 2.5},
        EvaluateCase{"ThreeKeysFirstIntervalQuarter", kThree, 0, 1.0, 1.65625},
        EvaluateCase{"ThreeKeysFirstIntervalThreeQuarters", kThree, 0, 3.0, 3.46875},
        EvaluateCase{"ThreeKeysMiddleKey", kThree, 0, 4.0, 4.0},
        EvaluateCase{"ThreeKeysSecondIntervalHalf", kThree, 0, 6.0, 2.0},
        EvaluateCase{"ThreeKeysSecondIntervalThreeQuarters", kThree, 0, 7.0, 1.5625},
        EvaluateCase{"SingleKeyBefore", {{3, 7, 2, 5}}, 0, -100.0, 7.0},
        EvaluateCase{"SingleKeyLinearBefore", {{3, 7, 2, 5}}, 1, 1.0, 3.0},
        EvaluateCase{"SingleKeyLinearAfter", {{3, 7, 2, 5}}, 2, 4.0, 12.0}),
    [](const testing::TestParamInfo<EvaluateCase>& info) { return std::string(info.param.name); });

// A long track whose keys lie on the line 2t with slope 2 is that line everywhere: the Hermite
// curve of matching slopes is exact. It walks the four-keys-per-step scan at every position.
TEST(QorController, LongTrackOnALineIsTheLine) {
    // The 37 keys are nine groups of four and one more, so a scan in steps of four also has a
    // remainder to handle at the end.
    auto track = MakeTrack();
    for (int i = 0; i < 37; ++i)
        track->InsertKey(QorControllerKey(static_cast<float>(i), 2.0 * i, 2.0f, 2.0f));
    // The fixed seed repeats the same times on every run, as the standard fixes the numbers this
    // generator yields; a failure can therefore be reproduced.
    std::mt19937 random(4711);
    for (int n = 0; n < 2000; ++n) {
        // The remainder keeps times from 0 to 35.999, inside the keys at 0 to 36, so extrapolation
        // plays no part. The tolerance is for times between keys, where s is rounded; at the keys
        // below, the result must be exact.
        const double t = static_cast<double>(random() % 36000) / 1000.0;
        ASSERT_NEAR(track->Evaluate(t), 2.0 * t, 1e-9) << "at " << t;
    }
    // The curve passes exactly through every key.
    for (int i = 0; i < 37; ++i)
        EXPECT_EQ(track->Evaluate(i), 2.0 * i);
}

// The range 0 to 10 limits only what EvaluateClamped returns; the stored keys and Evaluate keep -5
// and 25. Halfway between the two flat keys the curve is at (-5 + 25) / 2 = 10, exactly the
// maximum, so that value passes through unchanged.
TEST(QorController, EvaluateClampedLimitsToTheRange) {
    auto track = MakeTrack(QorController::kTypeDouble, nullptr, 0.0, 10.0);
    track->InsertKey(QorControllerKey(0, -5));
    track->InsertKey(QorControllerKey(10, 25));
    EXPECT_EQ(track->Evaluate(0), -5.0);
    EXPECT_EQ(track->EvaluateClamped(0), 0.0);
    EXPECT_EQ(track->Evaluate(10), 25.0);
    EXPECT_EQ(track->EvaluateClamped(10), 10.0);
    EXPECT_DOUBLE_EQ(track->EvaluateClamped(5), 10.0);
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST(QorController, InsertKeepsTimeOrderAndMergesTheSameTime) {
    // InsertKey returns the index the key ends up at, not the order of arrival: 5 goes to 0, then
    // 2 goes in front of it at 0 as well, and 9 goes to the end at 2.
    auto track = MakeTrack();
    EXPECT_EQ(track->InsertKey(QorControllerKey(5, 1)), 0);
    EXPECT_EQ(track->InsertKey(QorControllerKey(2, 2)), 0);
    EXPECT_EQ(track->InsertKey(QorControllerKey(9, 3)), 2);
    EXPECT_EQ(KeyTimes(*track), (std::vector<float>{2, 5, 9}));

    // A key at 5 replaces the one there: same index, same count, new value and slopes.
    QorControllerKey replacement(5, 42, 0.5f, -0.5f);
    // The reserved word is set so that the merge is seen to take the whole new key over, not just
    // its value and slopes.
    replacement.SetReserved(7);
    EXPECT_EQ(track->InsertKey(replacement), 1);
    EXPECT_EQ(track->GetKeyCount(), 3);
    EXPECT_EQ(track->GetKey(1)->GetValue(), 42.0);
    EXPECT_EQ(track->GetKey(1)->GetInSlope(), 0.5f);
    EXPECT_EQ(track->GetKey(1)->GetOutSlope(), -0.5f);
    EXPECT_EQ(track->GetKey(1)->GetReserved(), 7u);

    // A gap of 0.5 is far above the merge distance, so this is a new key. It goes between 5 and 9,
    // which moves 9 from index 2 to 3.
    EXPECT_EQ(track->InsertKey(QorControllerKey(5.5f, 4)), 2);
    EXPECT_EQ(KeyTimes(*track), (std::vector<float>{2, 5, 5.5f, 9}));
}

// Two keys closer than 1e-7 are one key; 2e-7 apart they are two.
TEST(QorController, KeysCloserThanTheMergeDistanceAreOne) {
    auto track = MakeTrack();
    track->InsertKey(QorControllerKey(0.0f, 1));
    EXPECT_EQ(track->InsertKey(QorControllerKey(5e-8f, 2)), 0);
    EXPECT_EQ(track->GetKeyCount(), 1);
    // Merging takes the new key's time too, so the remaining key has moved from 0 to 5e-8.
    EXPECT_EQ(track->GetKey(0)->GetTime(), 5e-8f);
    // Distance is measured from the moved key: 3e-7 - 5e-8 is 2.5e-7, above the merge distance, so
    // the track gains a second key after it.
    EXPECT_EQ(track->InsertKey(QorControllerKey(3e-7f, 3)), 1);
    EXPECT_EQ(track->GetKeyCount(), 2);
}

// The order of the keys depends on comparing times. A NaN compares false with everything and so
// has no place in that order; infinity is refused in the same way. The refusal is an index of -1,
// and the track keeps its one key.
TEST(QorController, KeyTimeThatIsNotANumberIsRefused) {
    auto track = MakeTrack();
    track->InsertKey(QorControllerKey(1, 1));
    EXPECT_EQ(track->InsertKey(QorControllerKey(std::numeric_limits<float>::quiet_NaN(), 2)), -1);
    EXPECT_EQ(track->InsertKey(QorControllerKey(std::numeric_limits<float>::infinity(), 2)), -1);
    EXPECT_EQ(track->GetKeyCount(), 1);
}

// Capacity is a number the track reports and saves, so its growth is part of the file format's
// behaviour. It starts at 4 and doubles only when a key is added to a full track: the fifth key
// makes it 8.
TEST(QorController, CapacityDoublesWhenFullAndClearResetsIt) {
    auto track = MakeTrack();
    EXPECT_EQ(track->GetKeyCapacity(), 4);
    for (int i = 0; i < 4; ++i)
        track->InsertKey(QorControllerKey(static_cast<float>(i), i));
    EXPECT_EQ(track->GetKeyCapacity(), 4);
    track->InsertKey(QorControllerKey(4, 4));
    EXPECT_EQ(track->GetKeyCapacity(), 8);
    // Adds keys six to nine. The first three still fit in 8, and the ninth doubles the capacity to
    // 16.
    for (int i = 5; i < 9; ++i)
        track->InsertKey(QorControllerKey(static_cast<float>(i), i));
    EXPECT_EQ(track->GetKeyCapacity(), 16);
    // Replacing a key never grows the track.
    track->InsertKey(QorControllerKey(4, 40));
    EXPECT_EQ(track->GetKeyCapacity(), 16);
    // Clearing also drops the grown capacity, so a cleared track reports the same number as a new
    // one.
    track->ClearKeys();
    EXPECT_EQ(track->GetKeyCount(), 0);
    EXPECT_EQ(track->GetKeyCapacity(), 4);
}

TEST(QorController, RemoveGetAndIndexOfKeys) {
    auto track = MakeTrack();
    for (int i = 0; i < 4; ++i)
        track->InsertKey(QorControllerKey(static_cast<float>(10 * i), i));
    // An index outside the track gives null instead of reading past the keys, both at -1 and at
    // the count itself.
    EXPECT_EQ(track->GetKey(-1), nullptr);
    EXPECT_EQ(track->GetKey(4), nullptr);
    const QorControllerKey* third = track->GetKey(2);
    EXPECT_EQ(track->IndexOfKey(third), 2);
    // This key has the same time and value as the one at index 2 but another address. IndexOfKey
    // looks for the very object, so equal contents are not enough.
    QorControllerKey stranger(20, 2);
    EXPECT_EQ(track->IndexOfKey(&stranger), -1);
    EXPECT_EQ(track->IndexOfKey(nullptr), -1);

    // Removal at an index outside the track is ignored; the count of 4 below shows that nothing
    // went.
    track->RemoveKeyAt(-1);
    track->RemoveKeyAt(4);
    EXPECT_EQ(track->GetKeyCount(), 4);
    track->RemoveKeyAt(1);
    EXPECT_EQ(KeyTimes(*track), (std::vector<float>{0, 20, 30}));
    // Indexes shift down after each removal: from 0, 20, 30, taking index 0 leaves 20, 30, and
    // index 1 is then the key at 30.
    track->RemoveKeyAt(0);
    track->RemoveKeyAt(1);
    EXPECT_EQ(KeyTimes(*track), (std::vector<float>{20}));
}

// A key lies at a time when it is less than 0.5 away.
TEST(QorController, HasKeyAtWithinHalfAFrame) {
    auto track = MakeTrack();
    // A track without keys has none near any time.
    EXPECT_FALSE(track->HasKeyAt(0));
    track->InsertKey(QorControllerKey(10, 1));
    struct Case {
        double time;
        bool expected;
    };
    // The limit itself does not count: 9.5 and 10.5 are exactly 0.5 from the key at 10 and miss
    // it, while 9.6 and 10.4 hit.
    for (const Case& c : {Case{9.6, true}, Case{10.4, true}, Case{10.0, true}, Case{9.5, false}, Case{10.5, false},
                          Case{0.0, false}, Case{100.0, false}}) {
        EXPECT_EQ(track->HasKeyAt(c.time), c.expected) << c.time;
    }
    // With two keys the nearest one on either side has to be considered: 15 is 5 away from both,
    // while 19.7 is 0.3 before the second.
    track->InsertKey(QorControllerKey(20, 1));
    EXPECT_FALSE(track->HasKeyAt(15));
    EXPECT_TRUE(track->HasKeyAt(19.7));

    // From here the time comes from the shared animation time. 19.7 is 0.3 from the key at 20 and
    // hits; moving the clock to 19.4 makes it 0.6 and misses.
    core_test::AnimationTimeGuard time(19.7, false);
    EXPECT_TRUE(track->HasKeyAtCurrentTime());
    QorAnimationTime::Get().SetCurrentTime(19.4);
    EXPECT_FALSE(track->HasKeyAtCurrentTime());
}

// An interval excludes its start and includes its end, so 10 belongs to the interval begun by the
// key at 0, and 10.5 to the one begun at 10. A time at or before the first key, or at or after the
// last, lies in no interval and gives null, as does a track without keys.
TEST(QorController, IntervalKeyBeginsTheIntervalHoldingTheTime) {
    auto track = MakeTrack();
    EXPECT_EQ(track->GetIntervalKey(1), nullptr);
    for (int i = 0; i < 6; ++i)
        track->InsertKey(QorControllerKey(static_cast<float>(10 * i), i));
    EXPECT_EQ(track->GetIntervalKey(0), nullptr);
    EXPECT_EQ(track->GetIntervalKey(-3), nullptr);
    EXPECT_EQ(track->GetIntervalKey(50), nullptr);
    EXPECT_EQ(track->GetIntervalKey(51), nullptr);
    EXPECT_EQ(track->GetIntervalKey(0.5), track->GetKey(0));
    EXPECT_EQ(track->GetIntervalKey(10), track->GetKey(0));
    EXPECT_EQ(track->GetIntervalKey(10.5), track->GetKey(1));
    EXPECT_EQ(track->GetIntervalKey(49.9), track->GetKey(4));
}

// The copy is taken before the original drops its bytes. If the two shared one buffer, the
// comparison after clearing the original would see it gone.
TEST(QorControllerKey, CopiesCarryTheirOwnData) {
    const uint8_t bytes[] = {1, 2, 3};
    QorControllerKey key(1, 2);
    key.SetData(bytes, 3);
    QorControllerKey copy(key);
    key.SetData(nullptr, 0);
    EXPECT_EQ(key.GetDataLength(), 0);
    EXPECT_EQ(key.GetData(), nullptr);
    ASSERT_EQ(copy.GetDataLength(), 3);
    EXPECT_EQ(std::memcmp(copy.GetData(), bytes, 3), 0);
    // A negative length counts as no data, so the three bytes the copy held are dropped rather
    // than kept.
    copy.SetData(bytes, -1);
    EXPECT_EQ(copy.GetDataLength(), 0);
}

// ---------------------------------------------------------------------------------------------
// Writing the variable: never clamped; ints truncate toward zero, limited to the int range first.

struct ApplyCase {
    // The type is the raw number from the format: 0 int, 1 bool, 2 float, 3 double, 4 int without
    // clamping. The expected value is a double for every type, so one table serves them all.
    const char* name;
    int32_t type;
    double value;
    double expected;
};

void PrintTo(const ApplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplyAtTimeByType : public testing::TestWithParam<ApplyCase> {};

// Writes one key's value into a variable of each type and reads it back. The double evaluated from
// the curve is converted only on the way into the variable.
TEST_P(ApplyAtTimeByType, WritesTheUnclampedValue) {
    const ApplyCase& c = GetParam();
    // Each variable starts at a value no row of the table expects, so an apply that writes nothing
    // fails instead of passing by chance.
    int32_t i = -99;
    uint8_t b = 7;
    float f = -99.0f;
    double d = -99.0;
    QorControllerVariable variable;
    switch (c.type) {
    case QorController::kTypeBool:
        variable = &b;
        break;
    case QorController::kTypeFloat:
        variable = &f;
        break;
    case QorController::kTypeDouble:
        variable = &d;
        break;
    // Types 0 and 4 both drive a 32-bit int, so they share this branch here and in the check
    // below.
    default:
        variable = &i;
    }
    // The range is only 0 to 1 while the rows go far beyond it. A write that clamped would turn 50
    // into 1 and fail.
    auto track = MakeTrack(c.type, variable, 0.0, 1.0);
    track->InsertKey(QorControllerKey(0, c.value));
    // Time 3 is after the single key at 0, and without flags the last value is held, so the curve
    // gives exactly the row's value.
    track->ApplyAtTime(3);
    switch (c.type) {
    case QorController::kTypeBool:
        EXPECT_EQ(b, c.expected);
        break;
    case QorController::kTypeFloat:
        EXPECT_EQ(f, static_cast<float>(c.expected));
        break;
    case QorController::kTypeDouble:
        EXPECT_EQ(d, c.expected);
        break;
    default:
        EXPECT_EQ(i, c.expected);
    }
}

// Converting a double outside the int range to int is undefined in C++, so 1e12 must be limited
// before the cast and comes out as 2147483647, and NaN becomes 0. A bool is on only above 0.5, not
// at it. The float row expects 0.1 rounded to 32 bits, which differs from the double 0.1.
INSTANTIATE_TEST_SUITE_P(
    Controller, ApplyAtTimeByType,
    testing::Values(ApplyCase{"IntTruncates", 0, 2.9, 2}, ApplyCase{"IntTruncatesTowardZero", 0, -2.9, -2},
                    ApplyCase{"IntNotClamped", 0, 50.0, 50}, ApplyCase{"UnclampedIntTruncates", 4, -7.99, -7},
                    ApplyCase{"IntAboveRange", 0, 1e12, 2147483647},
                    ApplyCase{"IntBelowRange", 0, -1e12, -2147483648.0},
                    ApplyCase{"IntInfinity", 4, std::numeric_limits<double>::infinity(), 2147483647},
                    ApplyCase{"IntNotANumber", 0, std::numeric_limits<double>::quiet_NaN(), 0},
                    ApplyCase{"BoolHalfIsOff", 1, 0.5, 0}, ApplyCase{"BoolAboveHalfIsOn", 1, 0.5000001, 1},
                    ApplyCase{"BoolLargeIsOne", 1, 3.0, 1}, ApplyCase{"BoolNegativeIsOff", 1, -3.0, 0},
                    ApplyCase{"FloatRoundedTo32Bits", 2, 0.1, static_cast<double>(0.1f)},
                    ApplyCase{"FloatNotClamped", 2, -5.25, -5.25}, ApplyCase{"DoubleUnchanged", 3, 0.1, 0.1},
                    ApplyCase{"DoubleNotClamped", 3, 1234.5, 1234.5}),
    [](const testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

// Evaluate answers 0 for a track without keys, but applying it must not write that 0 over the
// variable, so 6.5 stays. Without a variable there is nothing to write to or key from: applying
// does nothing, and SetKeyAtCurrentTime returns -1 and adds no key.
TEST(QorController, ApplyWithoutKeysOrVariableChangesNothing) {
    double value = 6.5;
    auto track = MakeTrack(QorController::kTypeDouble, &value);
    track->ApplyAtTime(3);
    EXPECT_EQ(value, 6.5);
    EXPECT_EQ(track->Evaluate(3), 0.0);

    auto unbound = MakeTrack();
    unbound->InsertKey(QorControllerKey(0, 1));
    unbound->ApplyAtTime(0);
    EXPECT_EQ(unbound->SetKeyAtCurrentTime(), -1);
    EXPECT_EQ(unbound->GetKeyCount(), 1);
}

// A field of another type than the track's is never written through: the track stays unbound.
TEST(QorController, VariableOfAnotherTypeIsNotBound) {
    float narrow = 1.0f;
    int32_t whole = 1;
    uint8_t flag = 0;
    double wide = 1.0;
    auto doubleTrack = MakeTrack(QorController::kTypeDouble, &narrow);
    EXPECT_TRUE(doubleTrack->GetVariable().IsNull());
    EXPECT_FALSE(doubleTrack->SetVariable(&whole));
    EXPECT_TRUE(doubleTrack->SetVariable(&wide));
    // A refused pointer does not leave the old one in place: the track was bound to the double a
    // line earlier and is unbound after this.
    EXPECT_FALSE(doubleTrack->SetVariable(&flag));
    EXPECT_TRUE(doubleTrack->GetVariable().IsNull());

    // Both int types accept a 32-bit int. A null variable is accepted too, as a request to unbind,
    // and returns true.
    EXPECT_TRUE(MakeTrack(QorController::kTypeInt, &whole)->SetVariable(&whole));
    EXPECT_TRUE(MakeTrack(QorController::kTypeIntUnclamped, &whole)->SetVariable(&whole));
    EXPECT_TRUE(MakeTrack(QorController::kTypeBool, &flag)->SetVariable(&flag));
    EXPECT_FALSE(MakeTrack(QorController::kTypeBool)->SetVariable(&whole));
    EXPECT_FALSE(MakeTrack(QorController::kTypeFloat)->SetVariable(&wide));
    EXPECT_TRUE(MakeTrack(QorController::kTypeFloat)->SetVariable(nullptr));
}

TEST(QorController, SetKeyAtCurrentTimeReadsTheVariable) {
    // 12.3 has no exact float, so the key's time shows whether it was rounded to 32 bits on the
    // way in.
    core_test::AnimationTimeGuard time(12.3, false);
    int32_t i = 7;
    uint8_t b = 1;
    float f = 0.25f;
    double d = 1e-3;
    auto intTrack = MakeTrack(QorController::kTypeInt, &i);
    auto boolTrack = MakeTrack(QorController::kTypeBool, &b);
    auto floatTrack = MakeTrack(QorController::kTypeFloat, &f);
    auto doubleTrack = MakeTrack(QorController::kTypeDouble, &d);
    // The four tracks share the same checks for time, slopes and data; only the value read from
    // the variable differs and is checked after the loop.
    for (QorController* track : {intTrack.get(), boolTrack.get(), floatTrack.get(), doubleTrack.get()}) {
        // The first key of each track lands at index 0. The assertion stops the test here on a
        // failure, as the key read next would be null.
        ASSERT_EQ(track->SetKeyAtCurrentTime(), 0);
        const QorControllerKey* key = track->GetKey(0);
        // The time is rounded to a 32-bit float; slopes, reserved word and data are empty.
        EXPECT_EQ(key->GetTime(), 12.3f);
        EXPECT_EQ(key->GetInSlope(), 0.0f);
        EXPECT_EQ(key->GetOutSlope(), 0.0f);
        EXPECT_EQ(key->GetReserved(), 0u);
        EXPECT_EQ(key->GetDataLength(), 0);
    }
    EXPECT_EQ(intTrack->GetKey(0)->GetValue(), 7.0);
    EXPECT_EQ(boolTrack->GetKey(0)->GetValue(), 1.0);
    EXPECT_EQ(floatTrack->GetKey(0)->GetValue(), 0.25);
    EXPECT_EQ(doubleTrack->GetKey(0)->GetValue(), 1e-3);

    // A byte other than 0 and 1 is read as on.
    b = 9;
    // The clock moves on so that the second key goes to index 1. Keying again at 12.3 would have
    // merged with the first key and left index 1 empty.
    QorAnimationTime::Get().SetCurrentTime(20);
    boolTrack->SetKeyAtCurrentTime();
    EXPECT_EQ(boolTrack->GetKey(1)->GetValue(), 1.0);
}

// Applying changed keys only: a track whose keys are the ones last applied, or that was keyed from
// the value it drives, keeps a value set since; a track whose keys changed in any way (a key added,
// removed, moved, its value or slopes edited, keys copied in, the extrapolation changed) is written.
TEST(QorController, ChangedKeysOnlyWritesTheTracksWhoseKeysChanged) {
    // The guard fixes the time at 60, between the keys at 40 and 100, because the row that keys
    // from the value takes its time from here.
    core_test::AnimationTimeGuard time(60.0, false);
    struct Case {
        const char* change;
        std::function<void(QorController&)> edit;
        bool written;
    };
    // What counts is a change to the keys or the extrapolation, not a change of the value at 60.
    // The key at 120 and the linear flag after the last key leave the curve at 60 as it was, yet
    // both must be written. A key request flag does not shape the curve and must not be.
    const std::vector<Case> cases = {
        {"nothing", [](QorController&) {}, false},
        {"a key at the current time from the value", [](QorController& t) { t.SetKeyAtCurrentTime(); }, false},
        {"a key inserted", [](QorController& t) { t.InsertKey(QorControllerKey(80.0f, 9.0)); }, true},
        {"a key added after the last", [](QorController& t) { t.InsertKey(QorControllerKey(120.0f, 9.0)); }, true},
        {"the last key merged", [](QorController& t) { t.InsertKey(QorControllerKey(100.0f, 8.0)); }, true},
        {"a key removed", [](QorController& t) { t.RemoveKeyAt(0); }, true},
        {"a key's value edited", [](QorController& t) { t.GetKey(0)->SetValue(3.0); }, true},
        {"a key moved", [](QorController& t) { t.GetKey(0)->SetTime(10.0f); }, true},
        {"a key's slope edited", [](QorController& t) { t.GetKey(0)->SetOutSlope(1.0f); }, true},
        {"keys copied in",
         [](QorController& t) {
             // The other track has a single key at 40 with value 4, so after copying the curve
             // holds 4 at time 60, away from the 5 set by hand.
             auto other = MakeTrack();
             other->InsertKey(QorControllerKey(40.0f, 4.0));
             t.CopyFrom(*other);
         },
         true},
        {"linear after the last key", [](QorController& t) { t.SetFlags(QorController::kFlagLinearAfter); }, true},
        {"a key request flag", [](QorController& t) { t.SetFlags(QorController::kFlagKeyOnChange); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        double value = 0.0;
        auto track = MakeTrack(QorController::kTypeDouble, &value);
        // The out slope of 0.5 lifts the curve to about 6.96 at time 60: c is 30, h is 26 and g is
        // -54 at s = 1/3. That differs from the 5 and the 7 set by hand below, so it is clear
        // whose value the variable holds.
        track->InsertKey(QorControllerKey(40.0f, 2.0, 0.0f, 0.5f));
        track->InsertKey(QorControllerKey(100.0f, 4.0));
        track->ApplyAtTime(60.0);
        ASSERT_EQ(value, track->Evaluate(60.0));
        // Set by the user, not keyed.
        value = 5.0;
        c.edit(*track);
        // Taken after the edit and before the restricted apply, this is the value an unwritten
        // track must leave untouched.
        const double set = value;
        {
            // The mode lasts as long as this object, so the inner braces decide which applies are
            // restricted. The count of writes starts anew for each object; otherwise the rows
            // after the first written one would not read 0 or 1.
            const QorController::ChangedKeysOnly changedOnly;
            EXPECT_EQ(track->ApplyAtTime(60.0), c.written);
            EXPECT_EQ(QorController::ChangedKeysOnly::Writes(), c.written ? 1 : 0);
        }
        EXPECT_EQ(value, c.written ? track->Evaluate(60.0) : set);
        // Whether the track was written or skipped, its keys now count as applied, so the next
        // restricted apply leaves the 7 alone.
        EXPECT_FALSE(track->HasUnappliedKeys());
        // Once applied, the same keys are not written again; a time change writes every track.
        value = 7.0;
        {
            const QorController::ChangedKeysOnly changedOnly;
            EXPECT_FALSE(track->ApplyAtTime(60.0));
        }
        EXPECT_EQ(value, 7.0);
        // The mode has ended, so this plain apply writes whatever the record of applied keys says
        // and returns true, as the track has keys.
        EXPECT_EQ(track->ApplyAtTime(60.0), track->GetKeyCount() > 0);
    }
    // After the last scope the mode must be off, or plain applies in later tests would be skipped.
    EXPECT_FALSE(QorController::ChangedKeysOnly::IsActive());
}

// A key handed out to be written may be written after the track was applied: the next apply with
// changed keys only still sees the edit.
TEST(QorController, ChangedKeysOnlySeesAKeyWrittenThroughAPointerTakenEarlier) {
    core_test::AnimationTimeGuard time(60.0, false);
    double value = 0.0;
    auto track = MakeTrack(QorController::kTypeDouble, &value);
    track->InsertKey(QorControllerKey(40.0f, 2.0));
    track->InsertKey(QorControllerKey(100.0f, 4.0));
    // The pointer is taken before the track is applied, so the track cannot learn of the later
    // edit from a call made on it.
    QorControllerKey* first = track->GetKey(0);
    track->ApplyAtTime(60.0);
    {
        const QorController::ChangedKeysOnly changedOnly;
        // Handing out a pointer is not itself a change: as long as the key is as it was, the
        // restricted apply skips the track.
        EXPECT_FALSE(track->ApplyAtTime(60.0));
    }
    // Writes straight into the key with no call on the track. The next apply has to find the
    // change by looking at the keys themselves.
    first->SetValue(3.0);
    {
        const QorController::ChangedKeysOnly changedOnly;
        EXPECT_TRUE(track->ApplyAtTime(60.0));
    }
    EXPECT_EQ(value, track->Evaluate(60.0));
}

// A track keyed step by step, applied between the steps, digests each new key onto the digest of
// the ones before: its record of applied keys is what a clone, digesting them all at once, finds.
TEST(QorController, KeysDigestedStepByStepMatchTheDigestOfThemAll) {
    core_test::AnimationTimeGuard time(0.0, false);
    double value = 0.0;
    auto track = MakeTrack(QorController::kTypeDouble, &value);
    // Each step applies the track at its new time, changes the value by hand and keys it. The new
    // key goes after the last one, which is the case where its digest can be added to the earlier
    // one.
    for (int step = 0; step < 40; ++step) {
        QorAnimationTime::Get().SetCurrentTime(step);
        track->ApplyAtTime(step);
        value = step * 0.5;
        track->SetKeyAtCurrentTime();
        // By now there are keys at 0 to 20, so the one at 7.5 goes between 7 and 8. The apply
        // right after it brings the record up to date, or the assertion below would report
        // unapplied keys.
        if (step == 20) {
            // A key between others: digested again from the first.
            track->InsertKey(QorControllerKey(7.5f, 3.0));
            track->ApplyAtTime(step);
        }
        ASSERT_FALSE(track->HasUnappliedKeys()) << "step " << step;
        // The clone starts from the finished keys and has not seen them arrive one at a time. If
        // the digest depended on the way it was built, the clone would report unapplied keys here.
        const std::unique_ptr<QorController> clone(track->Clone());
        ASSERT_FALSE(clone->HasUnappliedKeys()) << "step " << step;
        track->ApplyAtTime(step);
    }
}

// A clone is as up to date as its original; a track given the keys of another by CopyFrom (an undo
// putting keys back) is not, until TakeAppliedKeys says it stands in for the other.
TEST(QorController, ClonesCarryTheAppliedKeysAndCopiedKeysDoNot) {
    double value = 0.0;
    auto track = MakeTrack(QorController::kTypeDouble, &value);
    track->InsertKey(QorControllerKey(0.0f, 1.0));
    // A new track with a key has not been applied yet, so it begins as out of date.
    EXPECT_TRUE(track->HasUnappliedKeys());
    track->ApplyAtTime(0.0);
    std::unique_ptr<QorController> clone(track->Clone());
    EXPECT_FALSE(clone->HasUnappliedKeys());
    auto copy = MakeTrack(QorController::kTypeDouble, &value);
    // The copy drives the same variable and receives keys the original has applied, yet it reports
    // them as unapplied. An undo depends on this: the keys it puts back must reach the variable.
    copy->CopyFrom(*track);
    EXPECT_TRUE(copy->HasUnappliedKeys());
    // Takes over the record of applied keys, not the keys; those are already equal, so the copy
    // now counts as up to date.
    copy->TakeAppliedKeys(*track);
    EXPECT_FALSE(copy->HasUnappliedKeys());
}

TEST(QorController, KeyRequestsNeedAutoKey) {
    auto track = MakeTrack();
    {
        core_test::AnimationTimeGuard time(0, false);
        track->RequestKeyOnChange();
        track->RequestKeyOnExchange();
        EXPECT_EQ(track->GetFlags(), 0u);
    }
    core_test::AnimationTimeGuard time(0, true);
    track->RequestKeyOnChange();
    EXPECT_EQ(track->GetFlags(), QorController::kFlagKeyOnChange);
    // The second request adds its bit and keeps the first, so both kinds can be pending at once.
    track->RequestKeyOnExchange();
    EXPECT_EQ(track->GetFlags(), QorController::kFlagKeyOnChange | QorController::kFlagKeyOnExchange);
}

// An installed time source (as the scene's animation record will be) answers instead of the
// built-in one, and uninstalls itself when it dies.
TEST(QorAnimationTime, InstalledSourceAnswers) {
    core_test::AnimationTimeGuard builtIn(3, false);
    auto track = MakeTrack();
    track->InsertKey(QorControllerKey(40, 1));
    {
        // Lives only inside these braces. The built-in source stays at time 3 meanwhile, so the
        // key at 40 can be found only if the installed source answers.
        QorAnimationTime scene;
        scene.SetCurrentTime(40);
        scene.SetAutoKey(true);
        QorAnimationTime::Install(&scene);
        EXPECT_EQ(&QorAnimationTime::Get(), &scene);
        EXPECT_TRUE(track->HasKeyAtCurrentTime());
        // The auto-key switch has to come from the installed source as well, because the built-in
        // one has it off and the request would be ignored.
        track->RequestKeyOnChange();
        EXPECT_EQ(track->GetFlags(), QorController::kFlagKeyOnChange);
    }
    // The installed source is gone with its scope, and the built-in one answers with the time it
    // had all along.
    EXPECT_EQ(QorAnimationTime::Get().GetCurrentTime(), 3.0);
    EXPECT_FALSE(track->HasKeyAtCurrentTime());
}

// ---------------------------------------------------------------------------------------------
// Copies

TEST(QorController, CopyFromTakesOnlyTheKeys) {
    double a = 0;
    double b = 0;
    auto target =
        std::make_unique<QorController>("Target", QorController::kTypeDouble, 5, 6, &a, 0.95f, 0, 0, 1, -1.0, 1.0, 0.5);
    // The target gets a flag, a range, control ids and a variable unlike the source's, so that
    // anything copied beyond the keys shows up in the checks below.
    target->SetFlags(QorController::kFlagLinearAfter);
    // This key must disappear. A copy that inserted into the existing keys would leave it as a
    // third one at 100.
    target->InsertKey(QorControllerKey(100, 100));
    auto source = MakeTrack(QorController::kTypeDouble, &b);
    const uint8_t bytes[] = {9, 8};
    QorControllerKey withData(3, 4, 1, 2);
    withData.SetData(bytes, 2);
    source->InsertKey(QorControllerKey(1, 2));
    source->InsertKey(withData);

    target->CopyFrom(*source);
    EXPECT_EQ(KeyTimes(*target), (std::vector<float>{1, 3}));
    EXPECT_EQ(target->GetKey(1)->GetDataLength(), 2);
    EXPECT_EQ(target->GetName().ToStdString(), "Target");
    EXPECT_EQ(target->GetMinimum(), -1.0);
    EXPECT_EQ(target->GetFlags(), QorController::kFlagLinearAfter);
    EXPECT_EQ(target->GetVariable().GetAddress(), &a);
    EXPECT_EQ(target->GetEditControlId(), 5);

    // Copying a track onto itself must keep its keys. Clearing the target before reading the
    // source would empty both, as they are the same object.
    target->CopyFrom(*target);
    EXPECT_EQ(target->GetKeyCount(), 2);
}

TEST(QorController, CloneKeepsEverythingButFlagsAndControls) {
    double value = 0;
    QorParameterControl edit;
    auto track = std::make_unique<QorController>("Color.Red", QorController::kTypeDouble, 5, 6, &value, 0.95f, 0, 0, 1,
                                                 -1.0, 2.0, 0.5);
    // Both linear flags are set on the original so that the clone's 0 is seen to be a reset and
    // not merely the starting value.
    track->SetFlags(QorController::kFlagLinearBefore | QorController::kFlagLinearAfter);
    track->SetEditControl(&edit);
    // The two keys lie on the line value = time with slope 1. The original, with its flags,
    // continues that line to 3 at time 3 and -2 at time -2, while the clone holds its end values
    // of 1 and 0.
    track->InsertKey(QorControllerKey(0, 0, 1, 1));
    track->InsertKey(QorControllerKey(1, 1, 1, 1));

    std::unique_ptr<QorController> clone(track->Clone());
    EXPECT_EQ(clone->GetName().ToStdString(), "Color.Red");
    EXPECT_EQ(clone->GetValueType(), QorController::kTypeDouble);
    EXPECT_EQ(clone->GetEditControlId(), 5);
    EXPECT_EQ(clone->GetSliderControlId(), 6);
    EXPECT_EQ(clone->GetColor().r, 0.95f);
    EXPECT_EQ(clone->GetColor().a, 1.0f);
    EXPECT_EQ(clone->GetMinimum(), -1.0);
    EXPECT_EQ(clone->GetMaximum(), 2.0);
    EXPECT_EQ(clone->GetDefault(), 0.5);
    EXPECT_EQ(clone->GetFlags(), 0u);
    // The clone keeps the numeric control ids but not the pointer to the control, so updating it
    // does not draw into the original's edit field.
    EXPECT_EQ(clone->GetEditControl(), nullptr);
    EXPECT_FALSE(clone->IsOwnedByRecord());
    // The clone drives the same variable until its owner binds another.
    EXPECT_EQ(clone->GetVariable().GetAddress(), &value);
    EXPECT_EQ(clone->GetKeyCount(), 2);
    // Constant extrapolation on both sides now.
    EXPECT_EQ(track->Evaluate(3), 3.0);
    EXPECT_EQ(clone->Evaluate(3), 1.0);
    EXPECT_EQ(track->Evaluate(-2), -2.0);
    EXPECT_EQ(clone->Evaluate(-2), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Controls

class RecordingControl : public QorParameterControl {
public:
    // Records the text and counts the calls, so a test can tell a control that was given text from
    // one that was only redrawn.
    void SetText(const QorString& t) override {
        text = t.ToStdString();
        ++texts;
    }
    void SetCheck(uint8_t c) override { check = c; }
    void Redraw() override { ++redraws; }
    // These starting values mean that no call has arrived. The check state is an int although
    // SetCheck takes a byte, so that -1 cannot be mistaken for a state that was set.
    std::string text = "untouched";
    int texts = 0;
    int check = -1;
    int redraws = 0;
};

struct ShowCase {
    // The text and check columns hold "untouched" and -1 where the type must leave that part of
    // the control alone.
    int32_t type;
    double value;
    const char* text;
    int check;
};

TEST(QorController, UpdateControlShowsTheValueAtTheCurrentTime) {
    core_test::AnimationTimeGuard time(10, false);
    for (const ShowCase& c :
         {ShowCase{0, -42.7, "-42", -1}, ShowCase{2, 0.12345, "0.123", -1}, ShowCase{3, 1234.5678, "1234.568", -1},
          ShowCase{3, -0.0004, "0", -1}, ShowCase{3, 25.0, "25", -1}, ShowCase{3, 1e20, "1e+20", -1},
          ShowCase{1, 0.9, "untouched", 1}, ShowCase{4, 12345.0, "untouched", -1}}) {
        int32_t i = 0;
        uint8_t b = 0;
        float f = 0;
        double d = 0;
        // Each branch is wrapped in the same class because the pointers have different types and
        // the conditional operator needs a common one.
        QorControllerVariable variable = c.type == 1   ? QorControllerVariable(&b)
                                         : c.type == 2 ? QorControllerVariable(&f)
                                         : c.type == 3 ? QorControllerVariable(&d)
                                                       : QorControllerVariable(&i);
        // Both controls are declared before the track, which makes them outlive it: locals are
        // destroyed in reverse order.
        RecordingControl edit;
        RecordingControl slider;
        auto track = MakeTrack(c.type, variable);
        track->SetEditControl(&edit);
        track->SetSliderControl(&slider);
        track->InsertKey(QorControllerKey(10, c.value));
        track->UpdateControl();
        EXPECT_EQ(edit.text, c.text) << "type " << c.type << " value " << c.value;
        EXPECT_EQ(edit.check, c.check) << "type " << c.type;
        EXPECT_EQ(edit.redraws, 1);
        EXPECT_EQ(slider.redraws, 1);
        // The slider is only asked to redraw; the text goes to the edit control alone.
        EXPECT_EQ(slider.texts, 0);
    }
    // The variable itself was applied: an int track at 10 holds the truncated key value.
    int32_t whole = 0;
    // No controls are attached here, so this also shows that updating works without them and still
    // writes the variable, 3.7 becoming 3.
    auto track = MakeTrack(QorController::kTypeInt, &whole);
    track->InsertKey(QorControllerKey(10, 3.7));
    track->UpdateControl();
    EXPECT_EQ(whole, 3);
}

// ---------------------------------------------------------------------------------------------
// Undo hook

class RecordingSink : public QorControllerUndoSink {
public:
    // The sink owns each copy it was handed and deletes those still in its list, so a test that
    // deletes one itself must also take it off the list.
    ~RecordingSink() override {
        for (const Pushed& p : pushed)
            delete p.copy;
    }
    void PushControllerChange(const QorString& description, QorController* live, QorController* copy) override {
        pushed.push_back({description.ToStdString(), live, copy});
    }
    // Keeps the address only to compare it; the track is being destroyed, so the pointer must not
    // be followed afterwards.
    void ControllerDestroyed(const QorController* controller) override { destroyed.push_back(controller); }

    struct Pushed {
        std::string description;
        QorController* live;
        QorController* copy;
    };
    std::vector<Pushed> pushed;
    std::vector<const QorController*> destroyed;
};

class SinkGuard {
public:
    // Installs the sink for as long as the guard lives. Declare it after the sink, so that it
    // clears the shared pointer before the sink is destroyed, and before the track, so that the
    // track's end is still reported.
    explicit SinkGuard(QorControllerUndoSink* sink) { QorController::SetUndoSink(sink); }
    ~SinkGuard() { QorController::SetUndoSink(nullptr); }
};

TEST(QorController, RecordChangeForUndoPushesTheLiveTrackAndAnOwnedCopy) {
    RecordingSink sink;
    SinkGuard guard(&sink);
    auto track = MakeTrack();
    track->SetFlags(QorController::kFlagLinearAfter);
    track->InsertKey(QorControllerKey(1, 10));
    track->RecordChangeForUndo();
    // Added after the record was made, so a copy that followed the live track would have two keys
    // below instead of one.
    track->InsertKey(QorControllerKey(2, 20));

    ASSERT_EQ(sink.pushed.size(), 1u);
    EXPECT_EQ(sink.pushed[0].description, "Controller Change Fog Half Distance");
    EXPECT_EQ(sink.pushed[0].live, track.get());
    const QorController* copy = sink.pushed[0].copy;
    ASSERT_NE(copy, nullptr);
    // This mark separates a record's copy from a live track. The sink is told when a live track is
    // destroyed, but not when a record deletes its copy.
    EXPECT_TRUE(copy->IsOwnedByRecord());
    EXPECT_EQ(copy->GetKeyCount(), 1);
    EXPECT_EQ(copy->GetName().ToStdString(), "Fog Half Distance");

    // Undoing is the live track taking the copy's keys back.
    track->CopyFrom(*copy);
    EXPECT_EQ(KeyTimes(*track), (std::vector<float>{1}));
}

TEST(QorController, DestroyedLiveTracksAreReportedToTheSink) {
    RecordingSink sink;
    SinkGuard guard(&sink);
    auto track = MakeTrack();
    track->RecordChangeForUndo();
    // The address is saved first because the pointer is null after the reset, and the sink's
    // report has to be matched against it.
    const QorController* live = track.get();
    track.reset();
    ASSERT_EQ(sink.destroyed.size(), 1u);
    EXPECT_EQ(sink.destroyed[0], live);
    // Copies owned by records are not reported when the records delete them.
    delete sink.pushed[0].copy;
    // The copy has just been deleted by hand. Left in the list, it would be deleted a second time
    // when the sink is destroyed.
    sink.pushed.clear();
    EXPECT_EQ(sink.destroyed.size(), 1u);
}

TEST(QorController, WithoutSinkNothingIsRecorded) {
    // A precondition: a sink left installed by an earlier test would receive the record and make
    // this test meaningless.
    ASSERT_EQ(QorController::GetUndoSink(), nullptr);
    auto track = MakeTrack();
    track->InsertKey(QorControllerKey(1, 10));
    track->RecordChangeForUndo(); // the copy must not leak (the sanitizer build checks)
    EXPECT_EQ(track->GetKeyCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Chunks

// time 5, value 2.5, in 0.5, out -1, reserved 0, no data
const char* const kKeyChunk = "00 92 00 00 24 00 00 00"
                              " 00 00 00 00 00 00 04 40 00 00 00 3F 00 00 80 BF 00 00 A0 40"
                              " 00 00 00 00 00 00 00 00";
// time 1, value 0, slopes 0, reserved 7, data "AB"
const char* const kKeyChunkWithData = "00 92 00 00 26 00 00 00"
                                      " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F"
                                      " 07 00 00 00 02 00 00 00 41 42";
// "Fog", double, colour (0.95, 0, 0, 1), range 0 to 10, edit 1001, slider 1002, flags 3, one key
// (kKeyChunk), capacity 4.
const std::string kControllerChunk = std::string("00 91 00 00 6B 00 00 00 03 00 00 00 46 6F 67 03 00 00 00"
                                                 " 33 33 73 3F 00 00 00 00 00 00 00 00 00 00 80 3F"
                                                 " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 24 40"
                                                 " E9 03 00 00 EA 03 00 00 03 00 00 00 01 00 00 00 04 00 00 00 ") +
                                     kKeyChunk;

// Builds the same track as the literal controller chunk. Its default of 4 is not part of the
// chunk, so a test that needs to see the default unchanged has to ask for it separately.
std::unique_ptr<QorController> GoldenController(QorControllerVariable variable = nullptr) {
    auto track = std::make_unique<QorController>("Fog", QorController::kTypeDouble, 1001, 1002, variable, 0.95f, 0.0f,
                                                 0.0f, 1.0f, 0.0, 10.0, 4.0);
    track->SetFlags(3);
    track->InsertKey(QorControllerKey(5, 2.5, 0.5f, -1.0f));
    return track;
}

TEST(QorControllerKey, SaveAndLoadGoldenBytes) {
    QorControllerKey key(5, 2.5, 0.5f, -1.0f);
    // 36 bytes are the 8 of the chunk header, 8 for the value, 4 each for the two slopes and the
    // time, and 4 each for the reserved word and the data length. Two data bytes make it 38.
    EXPECT_EQ(key.GetSaveSize(0), 36);
    EXPECT_EQ(SaveControllerBytes(key), Hex(kKeyChunk));

    const uint8_t ab[] = {'A', 'B'};
    QorControllerKey withData(1, 0);
    withData.SetReserved(7);
    withData.SetData(ab, 2);
    EXPECT_EQ(withData.GetSaveSize(0), 38);
    EXPECT_EQ(SaveControllerBytes(withData), Hex(kKeyChunkWithData));

    const std::vector<uint8_t> stored = Hex(kKeyChunkWithData);
    QorControllerKey loaded;
    // Load returns the offset just past the chunk. Saving the loaded key again must give the
    // stored bytes, which covers the fields not checked one by one.
    ASSERT_EQ(loaded.Load(chunk_test::View(stored), 0), 38);
    EXPECT_EQ(loaded.GetTime(), 1.0f);
    EXPECT_EQ(loaded.GetReserved(), 7u);
    ASSERT_EQ(loaded.GetDataLength(), 2);
    EXPECT_EQ(loaded.GetData()[1], 'B');
    EXPECT_EQ(SaveControllerBytes(loaded), stored);
}

TEST(QorControllerKey, DamagedDataLengthIsRefused) {
    for (const char* text : {// data length 3, two bytes in the chunk
                             "00 92 00 00 26 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                             " 00 00 80 3F 07 00 00 00 03 00 00 00 41 42",
                             // negative data length
                             "00 92 00 00 24 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                             " 00 00 80 3F 07 00 00 00 FF FF FF FF",
                             // chunk too short for its fields
                             "00 92 00 00 10 00 00 00 00 00 00 00 00 00 00 00"}) {
        const std::vector<uint8_t> stored = Hex(text);
        // The key starts with 9 for time and value, numbers the damaged chunks do not hold, so a
        // load that wrote some fields before refusing would be noticed.
        QorControllerKey key(9, 9);
        EXPECT_EQ(key.Load(chunk_test::View(stored), 0), QOR_LOAD_FAILED) << text;
        EXPECT_EQ(key.GetTime(), 9.0f);
        EXPECT_EQ(key.GetValue(), 9.0);
    }
}

TEST(QorController, SaveGoldenBytes) {
    auto track = GoldenController();
    // The header takes 8 bytes, the name with its length 7, the type 4, the colour 16, the range
    // 16 and the five integers 20; with the key's 36 that makes 107.
    EXPECT_EQ(track->GetSaveSize(0), 107);
    // The buffer is longer than needed and filled with 0xEE. Saving at offset 5 must return 5 +
    // 107 = 112 and leave the bytes at 4 and 112 alone.
    std::vector<uint8_t> bytes(120, 0xEE);
    EXPECT_EQ(track->Save(bytes.data(), 5), 112);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.begin() + 112), Hex(kControllerChunk));
    EXPECT_EQ(bytes[4], 0xEE);
    EXPECT_EQ(bytes[112], 0xEE);
}

TEST(QorController, LoadGoldenBytes) {
    // Two bytes before the chunk make the offset matter: loading starts at 2 and must return 2 +
    // 107 = 109.
    std::vector<uint8_t> stored = Hex("AA AA");
    const std::vector<uint8_t> chunk = Hex(kControllerChunk);
    stored.insert(stored.end(), chunk.begin(), chunk.end());

    double kept = 0;
    QorParameterControl edit;
    // The range and default differ from the stored ones, so the load has to replace them, while
    // the variable and the edit control set here have no place in the chunk and must survive it.
    auto track = MakeTrack(QorController::kTypeDouble, &kept, 0, 1, 7.0);
    track->SetEditControl(&edit);
    ASSERT_EQ(track->Load(chunk_test::View(stored), 2), 109);
    EXPECT_EQ(track->GetName().ToStdString(), "Fog");
    EXPECT_EQ(track->GetValueType(), QorController::kTypeDouble);
    EXPECT_EQ(track->GetColor().r, 0.95f);
    EXPECT_EQ(track->GetColor().a, 1.0f);
    EXPECT_EQ(track->GetMaximum(), 10.0);
    EXPECT_EQ(track->GetEditControlId(), 1001);
    EXPECT_EQ(track->GetSliderControlId(), 1002);
    EXPECT_EQ(track->GetFlags(), 3u);
    EXPECT_EQ(track->GetKeyCapacity(), 4);
    ASSERT_EQ(track->GetKeyCount(), 1);
    EXPECT_EQ(track->GetKey(0)->GetOutSlope(), -1.0f);
    // The default is not stored: it becomes the minimum.
    EXPECT_EQ(track->GetDefault(), track->GetMinimum());
    // Variable and controls stay as they were.
    EXPECT_EQ(track->GetVariable().GetAddress(), &kept);
    EXPECT_EQ(track->GetEditControl(), &edit);
    EXPECT_EQ(SaveControllerBytes(*track), chunk);
}

TEST(QorController, LoadedTypeThatNoLongerFitsTheVariableUnbindsIt) {
    float narrow = 0;
    auto track = MakeTrack(QorController::kTypeFloat, &narrow);
    const std::vector<uint8_t> stored = Hex(kControllerChunk); // a double track
    // The load succeeds even though the type no longer matches. It is the binding that gives way,
    // since a double written through a pointer to a float would run past it.
    ASSERT_EQ(track->Load(chunk_test::View(stored), 0), 107);
    EXPECT_TRUE(track->GetVariable().IsNull());
    // The loaded key holds 2.5 at time 5, so an apply that still reached the old variable would
    // change it from 0.
    track->ApplyAtTime(5);
    EXPECT_EQ(narrow, 0.0f);
}

// Tells the builder to write the real number of keys. It cannot be -1 or another small negative
// number, because such counts are damage a test may want to write.
constexpr int32_t kCountOfKeys = std::numeric_limits<int32_t>::min();

// Builds a controller chunk field by field, so each damaged case changes one thing.
struct ChunkFields {
    std::string name = "Fog";
    int32_t type = QorController::kTypeDouble;
    uint32_t flags = 0;
    int32_t count = kCountOfKeys;
    int32_t capacity = 4;
    std::vector<std::vector<uint8_t>> keys;
    // Added to the length in the header only. The bytes that follow stay the same, so the header
    // claims more or less than there is.
    int32_t lengthDelta = 0;
};

// Saves the key directly and not through a track, so times InsertKey would refuse, such as NaN,
// can still be put into a chunk. The tag is then overwritten low byte first, as in the file.
std::vector<uint8_t> KeyBytes(float time, double value, uint16_t tag = QOR_CHUNK_CONTROLLER_KEY) {
    std::vector<uint8_t> bytes = SaveControllerBytes(QorControllerKey(time, value));
    bytes[0] = static_cast<uint8_t>(tag & 0xFF);
    bytes[1] = static_cast<uint8_t>(tag >> 8);
    return bytes;
}

std::vector<uint8_t> ControllerBytes(const ChunkFields& f) {
    std::vector<uint8_t> body;
    // Writes the low byte first by shifting, so the result does not depend on the byte order of
    // the machine running the test.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            body.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<uint32_t>(f.name.size()));
    body.insert(body.end(), f.name.begin(), f.name.end());
    put32(static_cast<uint32_t>(f.type));
    for (int i = 0; i < 8; ++i)
        put32(0); // colour (four floats), minimum and maximum (two doubles)
    put32(1001);
    put32(1002);
    put32(f.flags);
    // A count that was set is written even when it disagrees with the keys that follow, which is
    // how the damaged counts are made.
    put32(static_cast<uint32_t>(f.count != kCountOfKeys ? f.count : static_cast<int32_t>(f.keys.size())));
    put32(static_cast<uint32_t>(f.capacity));
    for (const auto& key : f.keys)
        body.insert(body.end(), key.begin(), key.end());
    // The length includes the 8 header bytes. A negative delta wraps around in the unsigned sum
    // and still comes out right: 63 body bytes + 8 - 60 is 11.
    const uint32_t length = static_cast<uint32_t>(body.size() + 8 + static_cast<size_t>(f.lengthDelta));
    body.insert(body.begin(), {0x00, 0x91, 0x00, 0x00, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)});
    return body;
}

// Guards the builder itself. If it wrote a wrong field, the damaged chunks below could be refused
// for that reason and their tests would pass without checking anything.
TEST(QorController, ChunkBuilderMatchesTheFormat) {
    ChunkFields f;
    f.keys = {KeyBytes(1, 1), KeyBytes(2, 2)};
    const std::vector<uint8_t> bytes = ControllerBytes(f);
    auto track = MakeTrack();
    ASSERT_EQ(track->Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(track->GetKeyCount(), 2);
    EXPECT_EQ(SaveControllerBytes(*track), bytes);
}

// ---------------------------------------------------------------------------------------------
// Whole copies and searched insertions against the key-by-key copy they stand for

using key_test::KeyByKeyTrack;

// What a "Fog" track (see ChunkFields) holding the reference's keys saves.
std::vector<uint8_t> SavedFog(const KeyByKeyTrack& track, uint32_t flags) {
    // Name, type, ids, colour and range keep the builder's values, so only the flags, capacity and
    // keys can differ from a track made by LoadedFog.
    ChunkFields f;
    f.flags = flags;
    f.capacity = track.capacity;
    for (const QorControllerKey& key : track.keys)
        f.keys.push_back(SaveControllerBytes(key));
    return ControllerBytes(f);
}

// A track read from a chunk with the given key times, in order and apart, and a stored capacity
// above what its keys need; the fields are those of ChunkFields.
std::unique_ptr<QorController> LoadedFog(const std::vector<float>& times, std::mt19937& random) {
    ChunkFields f;
    // For example, 5 keys store a capacity of 22. A copy that merely took this number over would
    // differ from one whose capacity grew as its keys were inserted.
    f.capacity = static_cast<int32_t>(times.size()) * 3 + 7;
    for (float time : times) {
        QorControllerKey key(time, static_cast<double>(random() % 1000) / 7.0, static_cast<float>(random() % 9),
                             -static_cast<float>(random() % 5));
        // About one key in five carries 1 to 3 data bytes and a reserved word, so the copies have
        // to move more than the fixed fields. The length cannot exceed the three bytes of the
        // array.
        if (random() % 5 == 0) {
            const uint8_t data[] = {static_cast<uint8_t>(random()), 7, 1};
            key.SetData(data, 1 + static_cast<int32_t>(random() % 3));
            key.SetReserved(static_cast<uint32_t>(random()));
        }
        f.keys.push_back(SaveControllerBytes(key));
    }
    auto track = std::make_unique<QorController>("Fog", QorController::kTypeDouble, 1001, 1002, nullptr, 0.0f, 0.0f,
                                                 0.0f, 0.0f, 0.0, 0.0, 0.0);
    const std::vector<uint8_t> bytes = ControllerBytes(f);
    EXPECT_EQ(track->Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    return track;
}

// Gives 0, step, 2 * step and so on; a count of 0 gives an empty list and so a track without keys.
std::vector<float> Spaced(int count, float step) {
    std::vector<float> times;
    for (int i = 0; i < count; ++i)
        times.push_back(static_cast<float>(i) * step);
    return times;
}

// A null reshape leaves the loaded keys in order. The others write times through the key pointers,
// past InsertKey, and so can produce an order that insertion would not.
struct KeyCopyCase {
    const char* name;
    int count;
    // Reshapes the loaded track's key times, as dragging keys in the curve editor does.
    std::function<void(QorController&, std::mt19937&)> reshape;
};

void PrintTo(const KeyCopyCase& c, std::ostream* os) {
    *os << c.name;
}

// The counts sit at the edges of growth: 4 keys fill the first capacity, a fifth doubles it, and
// 1025 is one more than the doubled capacity 1024.
const KeyCopyCase kKeyCopyCases[] = {
    {"NoKeys", 0, nullptr},
    {"OneKey", 1, nullptr},
    {"AsManyAsTheFirstCapacity", 4, nullptr},
    {"OneAboveTheFirstCapacity", 5, nullptr},
    {"OneAboveADoubledCapacity", 1025, nullptr},
    {"ManyKeysInOrder", 3000, nullptr},
    // Near zero the floats lie closer than the merge distance: neighbours merge into one key.
    {"NeighboursCloserThanTheMergeDistance", 600,
     [](QorController& track, std::mt19937&) {
         // Neighbours are 6e-8 apart, below the merge distance of 1e-7, while keys two places
         // apart are 1.2e-7 away and above it. What remains therefore depends on the order in
         // which keys merge.
         for (int i = 0; i < track.GetKeyCount(); ++i)
             track.GetKey(i)->SetTime(static_cast<float>(i) * 6e-8f);
     }},
    {"TimesOutOfOrderWithTiesAndNearTies", 2000,
     [](QorController& track, std::mt19937& random) {
         // 2000 keys share 500 possible times, so equal times are certain. About one key in ten
         // goes near zero in steps of 4e-8 instead, where keys are close without being equal.
         for (int i = 0; i < track.GetKeyCount(); ++i) {
             const unsigned pick = random() % 10;
             float time = static_cast<float>(random() % 500) * 0.5f;
             if (pick == 0)
                 time = static_cast<float>(random() % 8) * 4e-8f;
             track.GetKey(i)->SetTime(time);
         }
     }},
    {"TimesThatAreNotNumbers", 300,
     [](QorController& track, std::mt19937& random) {
         // The stride is 1 to 40 and starts at the first key, so at least one such time is set and
         // good keys usually lie between them.
         for (int i = 0; i < track.GetKeyCount(); i += 1 + static_cast<int>(random() % 40))
             track.GetKey(i)->SetTime(random() % 2 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                        : std::numeric_limits<float>::infinity());
     }},
    // One key dragged past its neighbour: the track is in order again but for that pair.
    {"OneKeyDraggedPastItsNeighbour", 800,
     [](QorController& track, std::mt19937&) { track.GetKey(400)->SetTime(track.GetKey(401)->GetTime() + 0.1f); }},
};

class KeyCopy : public testing::TestWithParam<KeyCopyCase> {};

// Clone, CopyFrom over a track with keys of its own, the undo record of a change and its undo and
// redo give the bytes the key-by-key copy gives: capacity, merged keys, order. Then keys inserted
// into the copy land where the walk puts them.
TEST_P(KeyCopy, EqualsTheKeyByKeyCopyAsSavedBytes) {
    std::mt19937 random(3107u);
    auto source = LoadedFog(Spaced(GetParam().count, 0.5f), random);
    if (GetParam().reshape)
        GetParam().reshape(*source, random);
    // Taken from the source after reshaping and before any copying, so every result below is
    // measured against the same reference.
    const KeyByKeyTrack expected = KeyByKeyTrack::CopyOf(*source);

    const std::unique_ptr<QorController> clone(source->Clone());
    // The expected flags are 0 because a clone does not take the original's over; the copy made by
    // CopyFrom below keeps the flag its target had.
    EXPECT_EQ(SaveControllerBytes(*clone), SavedFog(expected, 0));

    // Gives the target 37 keys of its own, so leftovers from them would show in the saved bytes.
    auto target = LoadedFog(Spaced(37, 3.0f), random);
    target->SetFlags(QorController::kFlagLinearBefore);
    target->CopyFrom(*source);
    EXPECT_EQ(SaveControllerBytes(*target), SavedFog(expected, QorController::kFlagLinearBefore));

    {
        // The history lives in this block and is the sink only within it. It is taken out again
        // before the end, or the shared pointer would refer to a destroyed object.
        QorMessageManager bus;
        QorHistoryManager history(&bus);
        QorController::SetUndoSink(&history);
        // The record holds a clone; undo copies it back, and keeps a clone of the changed track
        // for the redo, which copies that back.
        target->RecordChangeForUndo();
        // Each copy can merge keys again and settle on another capacity, so the reference is
        // copied as often as the track: once for the record, and once more when undo puts it back.
        // Redo likewise takes two copies of the changed track.
        const KeyByKeyTrack recorded = expected.Copy();
        target->InsertKey(QorControllerKey(-50.0f, 1.0));
        KeyByKeyTrack changed = expected;
        changed.Insert(QorControllerKey(-50.0f, 1.0));
        history.Undo();
        EXPECT_EQ(SaveControllerBytes(*target), SavedFog(recorded.Copy(), QorController::kFlagLinearBefore));
        history.Redo();
        EXPECT_EQ(SaveControllerBytes(*target), SavedFog(changed.Copy().Copy(), QorController::kFlagLinearBefore));
        history.Clear();
        QorController::SetUndoSink(nullptr);
    }

    // Insertions into the copy: new times, times already held, times within the merge distance of
    // one, and some that are not numbers.
    KeyByKeyTrack walked = KeyByKeyTrack::CopyOf(*source);
    for (int i = 0; i < 300; ++i) {
        float time = static_cast<float>(random() % 2000) * 0.25f - 10.0f;
        const unsigned pick = random() % 8;
        // With no keys to pick from, this case keeps the ordinary time computed above. Times from
        // -10 to 489.75 cover places before, between and after the keys.
        if (pick == 0 && !walked.keys.empty())
            time = walked.keys[random() % walked.keys.size()].GetTime();
        else if (pick == 1)
            time = static_cast<float>(random() % 10) * 5e-8f;
        else if (pick == 2)
            time = std::numeric_limits<float>::quiet_NaN();
        const QorControllerKey key(time, i, 0.5f, 0.25f);
        // Comparing the index after each insertion names the first one that goes wrong; the saved
        // bytes at the end would show only that something did.
        ASSERT_EQ(clone->InsertKey(key), walked.Insert(key)) << "insertion " << i << " at " << time;
    }
    EXPECT_EQ(SaveControllerBytes(*clone), SavedFog(walked, 0));
}

INSTANTIATE_TEST_SUITE_P(Tracks, KeyCopy, testing::ValuesIn(kKeyCopyCases),
                         [](const testing::TestParamInfo<KeyCopyCase>& info) { return info.param.name; });

struct DamagedCase {
    // The fields describe a chunk that is well formed but for one change.
    const char* name;
    ChunkFields fields;
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedControllerChunk : public testing::TestWithParam<DamagedCase> {};

// A damaged chunk is refused and the controller keeps everything it had.
TEST_P(DamagedControllerChunk, IsRefusedAndChangesNothing) {
    // The saved bytes show that keys, flags, range and name survived. The default value and the
    // variable are not part of those bytes, so they are checked on their own.
    const std::vector<uint8_t> bytes = ControllerBytes(GetParam().fields);
    double value = 0;
    auto track = GoldenController(&value);
    const std::vector<uint8_t> before = SaveControllerBytes(*track);
    EXPECT_EQ(track->Load(chunk_test::View(bytes), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(SaveControllerBytes(*track), before);
    EXPECT_EQ(track->GetDefault(), 4.0);
    EXPECT_EQ(track->GetVariable().GetAddress(), &value);
}

// Starts from three good keys at 1, 2 and 3 and lets the row change one thing. A lambda without
// captures converts to the plain function pointer taken here.
ChunkFields With(void (*change)(ChunkFields&)) {
    ChunkFields f;
    f.keys = {KeyBytes(1, 1), KeyBytes(2, 2), KeyBytes(3, 3)};
    change(f);
    return f;
}

// The last row cuts 10 bytes off the stated length, which leaves 26 of the last key's 36. In the
// key count rows the count disagrees with the keys while the length is still right, so the count
// itself has to be checked.
INSTANTIATE_TEST_SUITE_P(
    Controller, DamagedControllerChunk,
    testing::Values(
        DamagedCase{"KeysNotIncreasing", With([](ChunkFields& f) { f.keys[2] = KeyBytes(1.5f, 3); })},
        DamagedCase{"KeysAtTheSameTime", With([](ChunkFields& f) { f.keys[1] = KeyBytes(1, 3); })},
        DamagedCase{"KeysCloserThanMergeDistance", With([](ChunkFields& f) {
                        f.keys = {KeyBytes(0, 1), KeyBytes(5e-8f, 2)};
                    })},
        DamagedCase{"KeyTimeNotANumber",
                    With([](ChunkFields& f) { f.keys[0] = KeyBytes(std::numeric_limits<float>::quiet_NaN(), 1); })},
        DamagedCase{"KeyTimeInfinite",
                    With([](ChunkFields& f) { f.keys[2] = KeyBytes(std::numeric_limits<float>::infinity(), 1); })},
        DamagedCase{"ValueTypeFive", With([](ChunkFields& f) { f.type = 5; })},
        DamagedCase{"ValueTypeNegative", With([](ChunkFields& f) { f.type = -1; })},
        DamagedCase{"KeyCountBeyondChunk", With([](ChunkFields& f) { f.count = 1000000; })},
        DamagedCase{"KeyCountOneTooMany", With([](ChunkFields& f) { f.count = 4; })},
        DamagedCase{"KeyCountNegative", With([](ChunkFields& f) { f.count = -5; })},
        DamagedCase{"ForeignChunkInKeySlot", With([](ChunkFields& f) { f.keys[1] = KeyBytes(2, 2, 0x9300); })},
        DamagedCase{"NameBeyondChunk", With([](ChunkFields& f) {
                        // Without keys the chunk is 71 bytes long, and the delta makes it claim
                        // 11. Only 3 bytes are then left after the header, fewer than the name's
                        // length field needs.
                        f.keys.clear();
                        f.name = std::string(3, 'x');
                        f.lengthDelta = -60;
                    })},
        DamagedCase{"ChunkEndsInsideTheKeys", With([](ChunkFields& f) { f.lengthDelta = -10; })}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST(QorController, LengthPastTheBufferIsRefused) {
    ChunkFields f;
    // The buffer holds 71 bytes and the header claims 75. The load has to compare the length with
    // the buffer, not just with the fields.
    f.lengthDelta = 4;
    const std::vector<uint8_t> bytes = ControllerBytes(f);
    auto track = MakeTrack();
    EXPECT_EQ(track->Load(chunk_test::View(bytes), 0), QOR_LOAD_FAILED);
}

// A chunk of an unknown kind is not an error: Load returns the offset past it, so a reader can go
// on to the next chunk, and the track keeps its name and stays without keys.
TEST(QorController, OtherTagOrVersionIsSkippedByLength) {
    std::vector<uint8_t> other = Hex(kControllerChunk);
    other[0] = 0x01; // tag 0x9101
    std::vector<uint8_t> newer = Hex(kControllerChunk);
    newer[2] = 0x01; // version 1
    for (const auto& bytes : {other, newer}) {
        auto track = MakeTrack();
        EXPECT_EQ(track->Load(chunk_test::View(bytes), 0), 107);
        EXPECT_EQ(track->GetName().ToStdString(), "Fog Half Distance");
        EXPECT_EQ(track->GetKeyCount(), 0);
    }
}

// The stored capacity is the track's own number: kept when sensible so the file saves back the
// same, raised to the key count, 4 when not positive; memory follows the keys, not the number.
TEST(QorController, StoredCapacity) {
    struct Case {
        int32_t stored;
        int32_t keys;
        int32_t expected;
    };
    // The 4 for a number that is not positive is seen only on tracks without keys: -5 with one key
    // gives 1, the key count. The largest int is kept as it is, and the insertion below must still
    // work with it.
    for (const Case& c : {Case{4, 3, 4}, Case{2, 3, 3}, Case{0, 0, 4}, Case{-5, 1, 1}, Case{-5, 0, 4}, Case{64, 2, 64},
                          Case{0x7FFFFFFF, 1, 0x7FFFFFFF}}) {
        ChunkFields f;
        f.capacity = c.stored;
        for (int i = 0; i < c.keys; ++i)
            f.keys.push_back(KeyBytes(static_cast<float>(i), i));
        const std::vector<uint8_t> bytes = ControllerBytes(f);
        auto track = MakeTrack();
        ASSERT_EQ(track->Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size())) << c.stored;
        EXPECT_EQ(track->GetKeyCapacity(), c.expected) << c.stored;
        EXPECT_EQ(track->GetKeyCount(), c.keys);
        // Inserting still works and keeps the order.
        EXPECT_GE(track->InsertKey(QorControllerKey(-1, 0)), 0);
        EXPECT_EQ(track->GetKey(0)->GetTime(), -1.0f);
    }
}

// Mutated controller chunks never crash, never read outside the buffer, and either load a
// well-formed track or leave the controller as it was.
TEST(QorController, FuzzLoad) {
    ChunkFields f;
    // The name differs from the golden track's "Fog", which lets the loop tell a chunk that was
    // loaded from one that was skipped.
    f.name = "Seed";
    f.keys = {KeyBytes(1, 1), KeyBytes(2, 2), KeyBytes(4, 3)};
    const uint8_t data[] = {1, 2, 3, 4, 5};
    // One key carries data, so the damage can also hit a data length and the bytes behind it.
    QorControllerKey withData(8, 1, 0.5f, 0.25f);
    withData.SetData(data, 5);
    f.keys.push_back(SaveControllerBytes(withData));
    const std::vector<uint8_t> seed = ControllerBytes(f);

    std::mt19937 random(20240611);
    int loaded = 0;
    for (int n = 0; n < 3000; ++n) {
        std::vector<uint8_t> bytes = seed;
        chunk_test::Damage(bytes, random);
        // Exactly sized, so a read past the end is caught by the address sanitizer.
        std::vector<uint8_t> exact(bytes);
        auto track = GoldenController();
        const std::vector<uint8_t> before = SaveControllerBytes(*track);
        const int result = track->Load(chunk_test::View(exact), 0);
        // A refusal must leave the track as it was, compared by its saved bytes. Any other result
        // has to be an offset inside the buffer.
        if (result == QOR_LOAD_FAILED) {
            ASSERT_EQ(SaveControllerBytes(*track), before);
            continue;
        }
        ASSERT_GT(result, 0);
        ASSERT_LE(result, static_cast<int>(exact.size()));
        if (track->GetName().ToStdString() == "Fog")
            continue; // skipped as another tag or version
        // Counted so that the test cannot pass with every chunk refused or skipped, which would
        // leave the checks below without a single run.
        ++loaded;
        ASSERT_GE(track->GetValueType(), 0);
        ASSERT_LE(track->GetValueType(), 4);
        ASSERT_GE(track->GetKeyCapacity(), track->GetKeyCount());
        // Keys closer than the merge distance are refused on loading, so a loaded track has its
        // times in rising order and at least that far apart.
        for (int i = 1; i < track->GetKeyCount(); ++i)
            ASSERT_GE(track->GetKey(i)->GetTime() - track->GetKey(i - 1)->GetTime(), 1e-7f);
        // These times lie before, between and beyond the seed's keys. The results are dropped
        // because damaged values may be anything; the calls only have to finish.
        for (double t : {-1.0, 0.0, 1.5, 3.0, 100.0})
            (void)track->Evaluate(t);
        // A loaded track saves and loads again to the same bytes.
        const std::vector<uint8_t> saved = SaveControllerBytes(*track);
        auto again = MakeTrack();
        ASSERT_EQ(again->Load(chunk_test::View(saved), 0), static_cast<int>(saved.size()));
        ASSERT_EQ(SaveControllerBytes(*again), saved);
    }
    EXPECT_GT(loaded, 0);
}

// The track knows whether its keys lie in order and apart without walking them: after any mix of
// insertions (merging ones too), removals and the undo's own puts and takes, it answers as a walk
// does, and insertions land where the walk puts them.
TEST(QorController, KnowsItsKeysApartWithoutAWalk) {
    std::mt19937 random(9151u);
    QorController track("Fog", QorController::kTypeDouble, 1001, 1002, nullptr, 0.0f, 0.0f, 0.0f, 0.0f, 0.0, 0.0, 0.0);
    KeyByKeyTrack walked;
    // Walks the reference to get the answer the track should know already. The negated comparison
    // also counts a NaN gap as too close, and a track with no key or one key is apart.
    const auto apart = [&walked] {
        for (size_t i = 1; i < walked.keys.size(); ++i)
            if (!(walked.keys[i].GetTime() - walked.keys[i - 1].GetTime() >= QorController::kSameKeyTime))
                return false;
        return true;
    };
    for (int i = 0; i < 3000; ++i) {
        // 9 takes a key away, 8 puts one at an index, and the rest insert. On an empty track 9 has
        // nothing to take and falls through to an insertion.
        const unsigned pick = random() % 10;
        // Near zero the floats lie closer than the merge distance.
        const float time = pick < 4 ? static_cast<float>(random() % 12) * 3e-8f : static_cast<float>(random() % 60);
        const QorControllerKey key(time, i);
        const int count = track.GetKeyCount();
        if (pick == 9 && count > 0) {
            const int at = static_cast<int>(random() % static_cast<unsigned>(count));
            track.TakeKeyAt(at);
            walked.keys.erase(walked.keys.begin() + at);
        } else if (pick == 8) {
            const int at = static_cast<int>(random() % static_cast<unsigned>(count + 1));
            // The index may equal the count, where there is no key to replace, so that case must
            // insert; elsewhere it is an even choice.
            const bool insert = at == count || random() % 2 == 0;
            // Puts the key at the given index without looking at its time, so the track can fall
            // out of order. Later insertions then have to land where a walk over those disordered
            // keys would put them.
            track.PutKeyAt(at, key, insert);
            if (insert)
                walked.keys.insert(walked.keys.begin() + at, key);
            else
                walked.keys[static_cast<size_t>(at)] = key;
        } else {
            ASSERT_EQ(track.InsertKey(key), walked.Insert(key)) << "insertion " << i << " at " << time;
        }
        ASSERT_EQ(track.GetKeyCount(), static_cast<int32_t>(walked.keys.size()));
        // Checked after each step, because one later removal or replacement can bring the keys
        // back in order, and the track has to notice that as well.
        ASSERT_EQ(track.KeysApart(), apart()) << "step " << i;
        // Keys apart copy one by one: the undo's puts leave the capacity such a copy gets.
        if (pick >= 8 && apart()) {
            EXPECT_EQ(track.GetKeyCapacity(), walked.Copy().capacity) << "step " << i;
        }
    }
}

} // namespace
