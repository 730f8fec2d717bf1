/*
 * Checks a modifier that bends points along an axis into a circular arc, from its registration and
 * track table to its geometry, script words, binary chunk and use on a modifier stack. Most
 * geometry tests reuse one worked case, 90 degrees over radius 1, where the point one unit up the
 * axis lands at (r, r) with r = 2/π. The storage tests share one set of field values and compare
 * saved bytes, then load, damage or clone them. The last test runs the bend through a stack and
 * reads both the moved vertices and the event it logs.
 */
#include "modifiers/QorModifierBend.h"

#include "command/QorScriptContext.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierRegistry.h"
#include "core/QorEventManager.h"
#include "modifiers/ModifierTestSupport.h"
#include "scene/QorModifierStack.h"

#include "command/ScriptTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;

// Sines and cosines of multiples of π are not exact in double arithmetic: cos(π/2) comes out near
// 6e-17 rather than 0. This margin absorbs such errors and is still far smaller than the distances
// tested.
constexpr double kBendTolerance = 1e-12;

// Returns 1 for a word that was stored, 0 for an unknown word and -1 for a bad value, whose
// message is then in the context's text. The context points into the tokenized line, so the line
// must outlive it.
int ScriptBend(QorModifierBend& bend, const std::string& text, std::string* error = nullptr) {
    script_test::TokenizedLine line(text);
    QorScriptContext context(&line.line, false, "None");
    const int result = bend.SetParameterFromScript(context);
    if (error != nullptr)
        *error = context.GetText().ToStdString();
    return result;
}

// The position is compared within the tolerance, but w exactly, because the bend must pass w
// through without computing on it.
void ExpectBendNear(const QorVector& got, const QorVector& expected, const std::string& label) {
    EXPECT_NEAR(got.x, expected.x, kBendTolerance) << label;
    EXPECT_NEAR(got.y, expected.y, kBendTolerance) << label;
    EXPECT_NEAR(got.z, expected.z, kBendTolerance) << label;
    EXPECT_EQ(got.w, expected.w) << label;
}

// Sets just these three fields. Weight, direction and bounding keep what the object already has,
// which on a new one is full weight, direction 0 and no bounding.
void ConfigureBend(QorModifierBend& bend, double angle, double radius, int32_t axis) {
    bend.SetAngle(angle);
    bend.SetRadius(radius);
    bend.SetAxis(axis);
}

TEST(QorModifierBend, ClassIsRegisteredUnderItsNumber) {
    const QorModifierDescriptor* descriptor = QorModifierStack::GetRegistry().FindByClassId(0x201);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->GetName(), QorString("Bend"));
    EXPECT_FALSE(descriptor->IsConstructor());
    // Create hands back a raw pointer that the test must free, hence the unique_ptr. The object's
    // own GetDescriptor has to return the very same registry entry, not merely an equal one.
    std::unique_ptr<QorModifier> made(descriptor->Create(nullptr, 0));
    auto* bend = dynamic_cast<QorModifierBend*>(made.get());
    ASSERT_NE(bend, nullptr);
    EXPECT_EQ(bend->GetDescriptor(), descriptor);
    EXPECT_EQ(bend->GetAngle(), 0.0);
    EXPECT_EQ(bend->GetDirection(), 0.0);
    EXPECT_EQ(bend->GetRadius(), 1.0);
    EXPECT_EQ(bend->GetAxis(), QorModifierAxial::kAxisY);
}

TEST(QorModifierBend, TracksInTableOrder) {
    struct Track {
        const char* name;
        int32_t type;
        double minimum, maximum, defaultValue;
        int32_t editId, spinnerId;
    };
    // The bend's own Angle, Direction and Radius sit between the shared weight and the shared
    // bounding tracks. The loop compares by index, so a track added elsewhere shifts the rows
    // after it.
    const Track tracks[] = {
        {"Weight", QorController::kTypeDouble, 0, 1, 1, 1487, 1496},
        {"Angle", QorController::kTypeDouble, -360, 360, 0, 1488, 1497},
        {"Direction", QorController::kTypeDouble, -360, 360, 0, 1489, 1498},
        {"Radius", QorController::kTypeDouble, 0, 10000, 1, 1238, 1512},
        {"Bounding", QorController::kTypeBool, 0, 1, 0, 1493, 0},
        {"Upper Bound", QorController::kTypeDouble, 0, 10000, 1, 1494, 1499},
        {"Lower Bound", QorController::kTypeDouble, -10000, 0, -1, 1495, 1500},
    };
    QorModifierBend bend(nullptr, nullptr, 0);
    const QorAnimatable& table = bend.GetAnimatable();
    ASSERT_EQ(table.GetCount(), 7) << "the axis is not animatable";
    for (int i = 0; i < 7; ++i) {
        const QorController* track = table.GetAt(i);
        const Track& expected = tracks[i];
        EXPECT_EQ(track->GetName(), QorString(expected.name)) << i;
        EXPECT_EQ(track->GetValueType(), expected.type) << expected.name;
        EXPECT_EQ(track->GetMinimum(), expected.minimum) << expected.name;
        EXPECT_EQ(track->GetMaximum(), expected.maximum) << expected.name;
        EXPECT_EQ(track->GetDefault(), expected.defaultValue) << expected.name;
        EXPECT_EQ(track->GetEditControlId(), expected.editId) << expected.name;
        EXPECT_EQ(track->GetSliderControlId(), expected.spinnerId) << expected.name;
    }
}

// With θ as the bend angle at height y and r as the arc's radius, a point goes to x' = r - (r - x)
// cos θ and y' = (r - x) sin θ. For (0.25, 1, 3) θ is π/2, the cosine drops out, and the result is
// (r, r - 0.25, 3).
TEST(QorModifierBend, QuarterTurnOverUnitRadius) {
    QorModifierBend bend(nullptr, nullptr, 0);
    ConfigureBend(bend, 90.0, 1.0, QorModifierAxial::kAxisY);
    // The arc keeps the length of the unit segment it replaces: a quarter circle of length 1 has
    // radius 1 / (π/2) = 2/π, about 0.637.
    const double r = 2.0 / std::numbers::pi;
    ExpectBendNear(bend.DeformPoint(QorVector(0, 1, 0, 1)), QorVector(r, r, 0, 1), "(0,1,0)");
    ExpectBendNear(bend.DeformPoint(QorVector(0, 0, 0, 1)), QorVector(0, 0, 0, 1), "origin stays");
    // Half way: θ = π/4 on the circle of radius R through the origin.
    const double h = std::sqrt(0.5);
    ExpectBendNear(bend.DeformPoint(QorVector(0, 0.5, 0, 1)), QorVector(r - r * h, r * h, 0, 1), "(0,0.5,0)");
    // z rides along untouched, off-axis x is bent about the arc's centre.
    ExpectBendNear(bend.DeformPoint(QorVector(0.25, 1, 3, 1)), QorVector(r, r - 0.25, 3, 1), "(0.25,1,3)");
}

TEST(QorModifierBend, EachAxisBendsInItsOwnPlane) {
    const double r = 2.0 / std::numbers::pi;
    struct Case {
        int32_t axis;
        QorVector input;
        QorVector expected;
    };
    // A bend along x leans toward y, while bends along y and z lean toward x. The 7 sits on the
    // coordinate outside the bending plane and must come back unchanged.
    const Case cases[] = {
        {QorModifierAxial::kAxisX, QorVector(1, 0, 7, 1), QorVector(r, r, 7, 1)},
        {QorModifierAxial::kAxisY, QorVector(0, 1, 7, 1), QorVector(r, r, 7, 1)},
        {QorModifierAxial::kAxisZ, QorVector(0, 7, 1, 1), QorVector(r, 7, r, 1)},
    };
    for (const Case& c : cases) {
        QorModifierBend bend(nullptr, nullptr, 0);
        ConfigureBend(bend, 90.0, 1.0, c.axis);
        ExpectBendNear(bend.DeformPoint(c.input), c.expected, "axis " + std::to_string(c.axis));
    }
}

TEST(QorModifierBend, FlatCasesGiveTheInputBack) {
    const QorVector points[] = {QorVector(0.3, 1.7, -2, 1), QorVector(-4, 0.5, 0.25, 0.5)};
    struct Case {
        const char* label;
        double angle, radius, weight;
    };
    // At angle 0 the arc's radius would be infinite, so flat settings have to skip the formula.
    // The radius of -5e-8 counts as flat while -1 does bend, which shows that the size decides and
    // not the sign.
    const Case cases[] = {
        {"angle 0", 0.0, 1.0, 1.0},   {"angle below 1e-7", 5e-8, 1.0, 1.0},
        {"radius 0", 90.0, 0.0, 1.0}, {"radius below 1e-7", 90.0, -5e-8, 1.0},
        {"weight 0", 90.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        QorModifierBend bend(nullptr, nullptr, 0);
        ConfigureBend(bend, c.angle, c.radius, QorModifierAxial::kAxisY);
        bend.SetWeight(c.weight);
        // A direction other than 0 would expose a turn into the bending plane and back, since that
        // would leave rounding errors. The checks below are exact for this reason.
        bend.SetDirection(33.0);
        for (const QorVector& p : points) {
            const QorVector got = bend.DeformPoint(p);
            EXPECT_EQ(got.x, p.x) << c.label;
            EXPECT_EQ(got.y, p.y) << c.label;
            EXPECT_EQ(got.z, p.z) << c.label;
            EXPECT_EQ(got.w, p.w) << c.label;
        }
    }
}

TEST(QorModifierBend, WeightBlendsAndNegativeRadiusFollowsTheFormula) {
    QorModifierBend bend(nullptr, nullptr, 0);
    ConfigureBend(bend, 90.0, 1.0, QorModifierAxial::kAxisY);
    bend.SetWeight(0.5);
    const double r = 2.0 / std::numbers::pi;
    // Halfway between the input (0, 1) and the bent point (r, r): x is r/2 and y is (1 + r)/2.
    ExpectBendNear(bend.DeformPoint(QorVector(0, 1, 0, 1)), QorVector(r / 2, (1 + r) / 2, 0, 1), "half weight");

    // A negative radius turns the other way round: θ and R both change sign.
    QorModifierBend negative(nullptr, nullptr, 0);
    // Here θ is -π/2 and the arc's radius is -r, so x' = -r + r cos θ = -r, and y' = -r sin θ = r.
    // The point leans to the other side but keeps its height.
    ConfigureBend(negative, 90.0, -1.0, QorModifierAxial::kAxisY);
    ExpectBendNear(negative.DeformPoint(QorVector(0, 1, 0, 1)), QorVector(-r, r, 0, 1), "radius -1");
}

TEST(QorModifierBend, BeyondTheBoundsThePointRunsOnAlongTheEndTangent) {
    QorModifierBend bend(nullptr, nullptr, 0);
    // The bounds stay at their defaults of -1 and 1, so y is clamped to one of these before
    // bending, and the rest is added along the tangent (sin θ, cos θ). At the lower end θ is -π/2
    // and the tangent is (-1, 0). The overshoot of -3 is -2, and the product is +2 along x.
    ConfigureBend(bend, 90.0, 1.0, QorModifierAxial::kAxisY);
    bend.SetBounding(true);
    const double r = 2.0 / std::numbers::pi;
    // Upper end at (R, R) heading along +x; the lower end at (R, -R) heading along +x too.
    ExpectBendNear(bend.DeformPoint(QorVector(0, 1.5, 0, 1)), QorVector(r + 0.5, r, 0, 1), "0.5 past the upper bound");
    ExpectBendNear(bend.DeformPoint(QorVector(0, -3, 0, 1)), QorVector(r + 2, -r, 0, 1), "2 past the lower bound");
    ExpectBendNear(bend.DeformPoint(QorVector(0, 1, 0, 1)), QorVector(r, r, 0, 1), "at the bound");

    // Same object and same point as the first bounded check, so the different result comes from
    // the bounding switch alone.
    bend.SetBounding(false);
    // Unbounded, y = 1.5 goes on round the circle: θ = 3π/4.
    const double t = 0.75 * std::numbers::pi;
    ExpectBendNear(bend.DeformPoint(QorVector(0, 1.5, 0, 1)), QorVector(r - r * std::cos(t), r * std::sin(t), 0, 1),
               "unbounded");
}

TEST(QorModifierBend, DirectionTurnsTheBendingPlaneAboutTheAxis) {
    QorModifierBend bend(nullptr, nullptr, 0);
    ConfigureBend(bend, 90.0, 1.0, QorModifierAxial::kAxisY);
    bend.SetDirection(90.0);
    const QorVector got = bend.DeformPoint(QorVector(0, 1, 0, 1));
    const double r = 2.0 / std::numbers::pi;
    EXPECT_NEAR(got.x, 0.0, kBendTolerance);
    EXPECT_NEAR(got.y, r, kBendTolerance);
    // The sign of z is left open here; the turn back below settles it, since the wrong sign would
    // give x = -r.
    EXPECT_NEAR(std::fabs(got.z), r, kBendTolerance) << "bent into the y-z plane";
    // The same point turned back by the direction matches the undirected bend.
    const QorVector back = QorMatrix::Transform(MatrixRotationY(-90.0), got);
    ExpectBendNear(back, QorVector(r, r, 0, 1), "turned back");
}

TEST(QorModifierBend, AnimatedAngleFollowsTime) {
    QorModifierBend bend(nullptr, nullptr, 0);
    QorController* angle = bend.GetAnimatable().Find("Angle");
    // The keys run from 0 degrees at time 0 to 90 at time 10. The first check therefore meets the
    // flat case and the second the worked quarter turn.
    angle->InsertKey(QorControllerKey(0.0f, 0.0));
    angle->InsertKey(QorControllerKey(10.0f, 90.0));
    EXPECT_TRUE(bend.IsAnimated());
    bend.SetTime(0.0);
    ExpectBendNear(bend.DeformPoint(QorVector(0, 1, 0, 1)), QorVector(0, 1, 0, 1), "time 0");
    bend.SetTime(10.0);
    const double r = 2.0 / std::numbers::pi;
    ExpectBendNear(bend.DeformPoint(QorVector(0, 1, 0, 1)), QorVector(r, r, 0, 1), "time 10");
}

TEST(QorModifierBend, ScriptWords) {
    // One object takes all the lines, and the fields are read only afterwards, so a word that
    // overwrote another's field would be noticed. The 720 lies outside the Angle track's range of
    // -360 to 360 and is stored as it is.
    QorModifierBend bend(nullptr, nullptr, 0);
    EXPECT_EQ(ScriptBend(bend, "weight 0.25"), 1);
    EXPECT_EQ(ScriptBend(bend, "angle 720"), 1) << "script values are not clamped";
    EXPECT_EQ(ScriptBend(bend, "direction -30"), 1);
    EXPECT_EQ(ScriptBend(bend, "radius 0"), 1);
    EXPECT_EQ(ScriptBend(bend, "axis Z"), 1);
    EXPECT_EQ(ScriptBend(bend, "bounding true"), 1);
    EXPECT_EQ(ScriptBend(bend, "upperbound 4"), 1);
    EXPECT_EQ(ScriptBend(bend, "lowerbound -2"), 1);
    EXPECT_EQ(bend.GetWeight(), 0.25);
    EXPECT_EQ(bend.GetAngle(), 720.0);
    EXPECT_EQ(bend.GetDirection(), -30.0);
    EXPECT_EQ(bend.GetRadius(), 0.0);
    EXPECT_EQ(bend.GetAxis(), QorModifierAxial::kAxisZ);
    EXPECT_TRUE(bend.IsBounding());
    EXPECT_EQ(bend.GetUpperBound(), 4.0);
    EXPECT_EQ(bend.GetLowerBound(), -2.0);

    // An unknown word gives 0 rather than -1, which separates "not mine" from "mine, but with a
    // bad value".
    EXPECT_EQ(ScriptBend(bend, "twist 3"), 0);
}

TEST(QorModifierBend, ScriptFailuresKeepTheValuesAndSayWhy) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The axis word has two messages: a number or nothing at all is no symbol, whereas w is a
    // symbol but names no axis.
    const Case cases[] = {
        {"weight x", "Float value expected."},     {"angle x", "Float value expected."},
        {"direction x", "Float value expected."},  {"radius x", "Float value expected."},
        {"axis w", "[x,y,z] value expected."},     {"axis 5", "Symbol value expected."},
        {"axis", "Symbol value expected."},        {"bounding 7x", "Bool value expected."},
        {"upperbound x", "Float value expected."}, {"lowerbound x", "Float value expected."},
    };
    for (const Case& c : cases) {
        QorModifierBend bend(nullptr, nullptr, 0);
        std::string error;
        EXPECT_EQ(ScriptBend(bend, c.line, &error), -1) << c.line;
        EXPECT_EQ(error, c.message) << c.line;
        EXPECT_EQ(bend.GetAxis(), QorModifierAxial::kAxisY) << c.line;
        EXPECT_EQ(bend.GetAngle(), 0.0) << c.line;
        EXPECT_EQ(bend.GetWeight(), 1.0) << c.line;
        EXPECT_FALSE(bend.IsBounding()) << c.line;
    }
}

// Sets plain fields and inserts no keys. Each value differs from its default, so a field left out
// of saving or loading would show up. All of them are exact in binary, which gives the byte
// comparison in ChunkLayout clean patterns.
void MakeKeyed(QorModifierBend& bend) {
    bend.SetWeight(0.5);
    bend.SetAngle(90.0);
    bend.SetDirection(-45.0);
    bend.SetRadius(2.0);
    bend.SetAxis(QorModifierAxial::kAxisZ);
    bend.SetBounding(true);
    bend.SetUpperBound(3.0);
    bend.SetLowerBound(-0.5);
}

TEST(QorModifierBend, ChunkLayout) {
    QorModifierBend bend(nullptr, nullptr, 0);
    MakeKeyed(bend);
    const std::vector<uint8_t> bytes = SaveBytes(bend);
    // The qualified call bypasses the override in the bend class and yields the size of the nested
    // modifier chunk alone.
    const int32_t n = static_cast<const QorModifier&>(bend).QorModifier::GetSaveSize(0);
    // The 61 bytes are an 8-byte header, four doubles (32), the axis as a 4-byte integer, one byte
    // for bounding and two doubles for the bounds (16).
    ASSERT_EQ(static_cast<int32_t>(bytes.size()), n + 61);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0x62);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x00);
    // The stored length counts the whole chunk, header included.
    // AnotherChunkIsSkippedAndATruncatedOneFails relies on this when it shortens the chunk.
    EXPECT_EQ(chunk_test::I32At(bytes, 4), n + 61);
    EXPECT_EQ(bytes[8], 0x00);
    EXPECT_EQ(bytes[9], 0x60) << "the modifier chunk sits at offset 8";
    // The bend's own fields start after the header and the nested chunk, which leaves 53 bytes to
    // compare.
    const std::vector<uint8_t> fields(bytes.begin() + 8 + n, bytes.end());
    const std::vector<uint8_t> golden = vantor_test::Hex("00 00 00 00 00 00 E0 3F"   // weight 0.5
                                                         "00 00 00 00 00 80 56 40"   // angle 90
                                                         "00 00 00 00 00 80 46 C0"   // direction -45
                                                         "00 00 00 00 00 00 00 40"   // radius 2
                                                         "02 00 00 00"               // axis z
                                                         "01"                        // bounding
                                                         "00 00 00 00 00 00 08 40"   // upper 3
                                                         "00 00 00 00 00 00 E0 BF"); // lower -0.5
    EXPECT_EQ(fields, golden);
}

TEST(QorModifierBend, RoundTripKeepsFieldsAndRebindsTracksByName) {
    QorModifierBend bend(nullptr, nullptr, 0);
    MakeKeyed(bend);
    QorController* angle = bend.GetAnimatable().Find("Angle");
    // The keys disagree with the fields on purpose: the Angle field holds 90 while its track runs
    // from 10 to 50. SetTime is not called before saving, so the chunk carries both, and the test
    // can tell a loaded field from a driven one.
    angle->InsertKey(QorControllerKey(0.0f, 10.0));
    angle->InsertKey(QorControllerKey(10.0f, 50.0));
    bend.GetAnimatable().Find("Radius")->InsertKey(QorControllerKey(0.0f, 3.0));
    const std::vector<uint8_t> bytes = SaveBytes(bend);

    QorModifierBend loaded(nullptr, nullptr, 1);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetWeight(), 0.5);
    EXPECT_EQ(loaded.GetAngle(), 90.0);
    EXPECT_EQ(loaded.GetDirection(), -45.0);
    EXPECT_EQ(loaded.GetRadius(), 2.0);
    EXPECT_EQ(loaded.GetAxis(), QorModifierAxial::kAxisZ);
    EXPECT_TRUE(loaded.IsBounding());
    EXPECT_EQ(loaded.GetUpperBound(), 3.0);
    EXPECT_EQ(loaded.GetLowerBound(), -0.5);
    // This has to come before SetTime, which overwrites the loaded fields and would change the
    // saved bytes.
    EXPECT_EQ(SaveBytes(loaded), bytes);

    loaded.SetTime(10.0);
    EXPECT_DOUBLE_EQ(loaded.GetAngle(), 50.0) << "the loaded Angle track drives the loaded field";
    EXPECT_DOUBLE_EQ(loaded.GetRadius(), 3.0);
    EXPECT_EQ(bend.GetAngle(), 90.0);

    // Cloned after SetTime, so the copy takes over the driven values 50 and 3. Moving the copy to
    // time 0 then changes its angle to 10 while the loaded object must stay at 50.
    std::unique_ptr<QorModifier> clone(loaded.Clone(nullptr, 0));
    auto* copy = dynamic_cast<QorModifierBend*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SaveBytes(*copy), SaveBytes(loaded));
    copy->SetTime(0.0);
    EXPECT_DOUBLE_EQ(copy->GetAngle(), 10.0);
    EXPECT_DOUBLE_EQ(loaded.GetAngle(), 50.0) << "the clone drives its own field";
}

TEST(QorModifierBend, AnotherChunkIsSkippedAndATruncatedOneFails) {
    QorModifierBend bend(nullptr, nullptr, 0);
    MakeKeyed(bend);
    std::vector<uint8_t> bytes = SaveBytes(bend);
    std::vector<uint8_t> other = bytes;
    // Changing the first byte makes this a different kind of chunk. Load then returns the offset
    // past it, as it would after a successful read, so the caller must not take that return value
    // as proof that fields were filled.
    other[0] = 0x02;
    QorModifierBend untouched(nullptr, nullptr, 1);
    EXPECT_EQ(untouched.Load(View(other), 0), static_cast<int>(other.size()));
    EXPECT_EQ(untouched.GetAngle(), 0.0);

    // A length that stops short of the lower bound.
    chunk_test::PutU32(bytes, 4, static_cast<uint32_t>(bytes.size() - 4));
    QorModifierBend shortened(nullptr, nullptr, 1);
    EXPECT_EQ(shortened.Load(View(bytes), 0), QOR_LOAD_FAILED);
    // Angle is stored well ahead of the cut, so a value of 0 shows that fields read before the
    // failure were not kept.
    EXPECT_EQ(shortened.GetAngle(), 0.0) << "a failed load changes nothing of the class's fields";
}

TEST(QorModifierBend, FuzzedChunksLoadOrFailCleanly) {
    QorModifierBend keyed(nullptr, nullptr, 0);
    MakeKeyed(keyed);
    const std::vector<uint8_t> good = SaveBytes(keyed);
    // A fixed seed repeats the same 3000 damaged chunks on every run, so a failing index can be
    // reproduced.
    std::mt19937 random(0x6201);
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> bytes = good;
        chunk_test::Damage(bytes, random);
        QorModifierBend bend(nullptr, nullptr, 1);
        const int end = bend.Load(View(bytes), 0);
        // An offset of 0 or one beyond the buffer would make a reader of consecutive chunks stall
        // or run past the end. The point deformed afterwards is not compared, because a damaged
        // chunk may still load with odd values.
        EXPECT_TRUE(end == QOR_LOAD_FAILED || (end > 0 && end <= static_cast<int>(bytes.size()))) << i;
        (void)bend.DeformPoint(QorVector(0.5, 0.5, 0.5, 1));
    }
}

using BendOnAStack = modifier_test::StackFixture;

TEST_F(BendOnAStack, BendsTheObjectsPointsAndLogsTheSurface) {
    QorEventManager log;
    // The log is set through the class, not through an object, and points to a local variable. It
    // is therefore reset right after Evaluate, before any fatal assertion can leave the test
    // early.
    QorModifier::SetEventLog(&log);
    AddConstructor(4);
    auto* bend = static_cast<QorModifierBend*>(QorModifierBend::Create(&Stack(), 0));
    ConfigureBend(*bend, 90.0, 1.0, QorModifierAxial::kAxisY);
    // The test does not delete the bend itself after passing it to the stack.
    Stack().Append(bend, bend->GetDescriptor(), -1);
    Stack().Evaluate();
    QorModifier::SetEventLog(nullptr);
    QorObject* object = Result(Stack().GetFinalResultId());
    ASSERT_NE(object, nullptr);
    const auto* surface = static_cast<const QorSurfacePolygonal*>(object->GetSurface(0));
    const double r = 2.0 / std::numbers::pi;
    // The grid's vertex (0, 1, 0) is the worked point.
    ExpectBendNear(surface->GetVertices()[1].position, QorVector(r, r, 0, 1), "vertex (0,1,0)");
    ExpectBendNear(surface->GetVertices()[0].position, QorVector(0, 0, 0, 1), "vertex at the origin");
    // Guards the index below, which would be -1 for an empty log. The last entry is the one
    // wanted, as the constructor may have logged events before it.
    ASSERT_GE(log.GetCount(), 1);
    const QorEvent event = log.GetEvent(log.GetCount() - 1);
    EXPECT_EQ(event.GetSource(), QorString("QorModifierBend"));
    EXPECT_EQ(event.GetDescription(), QorString("ModifySurfacePolygonal : Grid"));
}

} // namespace
