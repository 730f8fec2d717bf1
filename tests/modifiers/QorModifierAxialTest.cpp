/*
 * Exercises the shared base of modifiers that deform points along one chosen axis: its script
 * words, tracks, weight blend and clamping to bounds. A small test class shifts x by the axis
 * coordinate it is handed, so a single deformed point shows coordinate, blend and kept w at once.
 * Values reach the frame fields through setters, script lines or keyed tracks, and keys take
 * effect only when SetTime is called. The last tests check that copied and loaded objects have
 * tracks that write to their own fields.
 */
#include "modifiers/QorModifierAxial.h"

#include "command/QorScriptContext.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"

#include "command/ScriptTestSupport.h"
#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;

// Moves a point along x by its (clamped) axis coordinate and gives it w 9, so that the blend and
// the kept w show; notes the overshoot it was handed. Its table follows the class order: the
// weight, one track of its own, then the bounding and the bounds.
class ShiftAxial : public QorModifierAxial {
public:
    // The order of these calls is the order of the tracks in the table, which DefaultsAndTracks
    // checks by index. The Gain track takes control ids 1 and 2, and its last three arguments are
    // minimum, maximum and default.
    ShiftAxial() : QorModifierAxial(nullptr, nullptr, 0) {
        AddWeightParameter();
        GetAnimatable().Add(new QorController("Gain", QorController::kTypeDouble, 1, 2, &gain, 0, 0, 0, 1, -10, 10, 1));
        AddBoundingParameter();
        AddBoundParameters();
    }
    // Neither the owner nor the flag is used here: a default object is built and then filled
    // through CopyFrom. The caller owns the returned object.
    QorModifier* Clone(QorModifierStack* owner, int32_t flag) const override {
        auto* copy = new ShiftAxial();
        copy->CopyFrom(*this);
        return copy;
    }
    // The base part is copied first. The dynamic_cast leaves gain alone when the other modifier is
    // of a different class. The still and lastOvershoot members are not copied, so a clone starts
    // with their defaults.
    void CopyFrom(const QorModifier& other) override {
        QorModifierAxial::CopyFrom(other);
        if (const auto* same = dynamic_cast<const ShiftAxial*>(&other))
            gain = same->gain;
    }

    double gain = 1.0;
    bool still = false;
    // Mutable because DeformAlongAxis is const and still has to record its argument for the test.
    mutable double lastOvershoot = 0.0;

protected:
    // The axial value arrives already clamped: with bounds [-1, 2] and y 5 it is 2 and the
    // overshoot is 3. The overshoot is only recorded, so x moves by 2 at gain 1.
    QorVector DeformAlongAxis(const QorVector& point, double axial, double overshoot) const override {
        lastOvershoot = overshoot;
        return QorVector(point.x + gain * axial, point.y, point.z, 9.0);
    }
    bool LeavesPointsUnchanged() const override { return still; }
    // A track writes to its field through an address, so a copied or loaded table needs the
    // addresses of this object's fields. Binding goes by name, which must match the name given in
    // the constructor.
    void BindParameters() override {
        QorModifierAxial::BindParameters();
        GetAnimatable().BindVariable("Gain", &gain);
    }
};

// A class whose axis word reports its two failures with texts of its own.
class OwnAxisMessages : public ShiftAxial {
protected:
    AxisMessages GetAxisMessages() const override { return {"Symbol value expected.", "[x,y,z] value expected."}; }
};

// Runs one script line and returns the modifier's answer: 1 for a word it took, 0 for a word it
// does not know, -1 for a known word with a bad value. The context holds the address of the
// tokenized line, so the line has to be declared first and outlive it.
int ScriptAxial(QorModifierAxial& modifier, const std::string& text, bool test = false, std::string* error = nullptr) {
    script_test::TokenizedLine line(text);
    QorScriptContext context(&line.line, test, "None");
    const int result = modifier.SetParameterFromScript(context);
    if (error != nullptr)
        *error = context.GetText().ToStdString();
    return result;
}

// The cases fill this by position: {0.5, 1, false, 1, -1} is weight 0.5, axis y, no bounding,
// upper 1, lower -1. Swapping the last two members would still compile and would change what the
// cases mean.
struct Frame {
    double weight;
    int32_t axis;
    bool bounding;
    double upper;
    double lower;
};

Frame FrameOf(const QorModifierAxial& modifier) {
    return {modifier.GetWeight(), modifier.GetAxis(), modifier.IsBounding(), modifier.GetUpperBound(),
            modifier.GetLowerBound()};
}

// Compares exactly, since the fields should hold values just as they were set, parsed or keyed.
// The label identifies the case, because a failure is reported at the line in this helper.
void ExpectFrame(const QorModifierAxial& modifier, const Frame& expected, const std::string& label) {
    const Frame got = FrameOf(modifier);
    EXPECT_EQ(got.weight, expected.weight) << label;
    EXPECT_EQ(got.axis, expected.axis) << label;
    EXPECT_EQ(got.bounding, expected.bounding) << label;
    EXPECT_EQ(got.upper, expected.upper) << label;
    EXPECT_EQ(got.lower, expected.lower) << label;
}

constexpr Frame kDefaults{1.0, QorModifierAxial::kAxisY, false, 1.0, -1.0};

void ExpectPoint(const QorVector& got, const QorVector& expected, const std::string& label) {
    EXPECT_DOUBLE_EQ(got.x, expected.x) << label;
    EXPECT_DOUBLE_EQ(got.y, expected.y) << label;
    EXPECT_DOUBLE_EQ(got.z, expected.z) << label;
    EXPECT_DOUBLE_EQ(got.w, expected.w) << label;
}

TEST(QorModifierAxial, DefaultsAndTracks) {
    ShiftAxial modifier;
    ExpectFrame(modifier, kDefaults, "defaults");

    struct Track {
        const char* name;
        int32_t type;
        int32_t editId;
        int32_t spinnerId;
        double minimum;
        double maximum;
        double defaultValue;
    };
    const Track tracks[] = {
        {"Weight", QorController::kTypeDouble, 1487, 1496, 0, 1, 1},
        {"Gain", QorController::kTypeDouble, 1, 2, -10, 10, 1},
        {"Bounding", QorController::kTypeBool, 1493, 0, 0, 1, 0},
        {"Upper Bound", QorController::kTypeDouble, 1494, 1499, 0, 10000, 1},
        {"Lower Bound", QorController::kTypeDouble, 1495, 1500, -10000, 0, -1},
    };
    const QorAnimatable& table = modifier.GetAnimatable();
    // Fatal, so that the loop does not index past the end of a shorter table.
    ASSERT_EQ(table.GetCount(), 5) << "the axis is not animatable";
    for (int i = 0; i < 5; ++i) {
        const QorController* track = table.GetAt(i);
        const Track& expected = tracks[i];
        EXPECT_EQ(track->GetName(), QorString(expected.name)) << i;
        EXPECT_EQ(track->GetValueType(), expected.type) << expected.name;
        EXPECT_EQ(track->GetEditControlId(), expected.editId) << expected.name;
        EXPECT_EQ(track->GetSliderControlId(), expected.spinnerId) << expected.name;
        EXPECT_EQ(track->GetMinimum(), expected.minimum) << expected.name;
        EXPECT_EQ(track->GetMaximum(), expected.maximum) << expected.name;
        EXPECT_EQ(track->GetDefault(), expected.defaultValue) << expected.name;
        EXPECT_EQ(track->GetColor().r, 0.0f) << expected.name;
        EXPECT_EQ(track->GetColor().a, 1.0f) << expected.name;
    }
}

TEST(QorModifierAxial, TracksDriveTheFrameFields) {
    ShiftAxial modifier;
    const QorAnimatable& table = modifier.GetAnimatable();
    // InsertKey fills only the track; the field follows when SetTime evaluates it. The bool track
    // turns the keyed 1.0 into true, and the axis, having no track, stays at y.
    table.Find("Weight")->InsertKey(QorControllerKey(0.0f, 0.25));
    table.Find("Bounding")->InsertKey(QorControllerKey(0.0f, 1.0));
    table.Find("Upper Bound")->InsertKey(QorControllerKey(0.0f, 7.0));
    table.Find("Lower Bound")->InsertKey(QorControllerKey(0.0f, -7.0));
    modifier.SetTime(0.0);
    ExpectFrame(modifier, {0.25, QorModifierAxial::kAxisY, true, 7.0, -7.0}, "keyed");
}

struct ScriptCase {
    const char* line;
    int result;
    const char* error; // for -1
    Frame after;
};

TEST(QorModifierAxial, ScriptWords) {
    // Each line runs on a fresh modifier, so the expected frame differs from the defaults by that
    // line alone. Axis names are taken in either case and with or without quotes, but a number is
    // refused although the axis is stored as one. An upper bound of -2 is kept even though its
    // track starts at 0.
    const ScriptCase cases[] = {
        {"weight 0.5", 1, "", {0.5, 1, false, 1, -1}},
        {"WEIGHT 2", 1, "", {2, 1, false, 1, -1}}, // stored without the track's range
        {"weight wide", -1, "Float value expected.", kDefaults},
        {"weight", -1, "Float value expected.", kDefaults},
        {"bounding true", 1, "", {1, 1, true, 1, -1}},
        {"bounding 0.5", -1, "Bool value expected.", kDefaults},
        {"upperbound 3.5", 1, "", {1, 1, false, 3.5, -1}},
        {"upperbound -2", 1, "", {1, 1, false, -2, -1}},
        {"upperbound high", -1, "Float value expected.", kDefaults},
        {"lowerbound -4", 1, "", {1, 1, false, 1, -4}},
        {"lowerbound", -1, "Float value expected.", kDefaults},
        {"axis x", 1, "", {1, 0, false, 1, -1}},
        {"axis Z", 1, "", {1, 2, false, 1, -1}},
        {"Axis \"X\"", 1, "", {1, 0, false, 1, -1}},
        {"axis \"z\"", 1, "", {1, 2, false, 1, -1}},
        {"axis y", 1, "", kDefaults},
        {"axis w", -1, "[x,y,z] expected.", kDefaults},
        {"axis xy", -1, "[x,y,z] expected.", kDefaults},
        {"axis 2", -1, "[x,y,z] expected.", kDefaults},
        {"axis", -1, "[x,y,z] expected.", kDefaults},
        {"ratio 2", 0, "", kDefaults},
        {"enabled false", 0, "", kDefaults},
    };
    for (const ScriptCase& c : cases) {
        ShiftAxial modifier;
        std::string error;
        EXPECT_EQ(ScriptAxial(modifier, c.line, false, &error), c.result) << c.line;
        if (c.result == -1) {
            EXPECT_EQ(error, c.error) << c.line;
        }
        ExpectFrame(modifier, c.after, c.line);

        // Test mode parses alike and answers alike, but stores nothing.
        ShiftAxial tested;
        std::string testError;
        EXPECT_EQ(ScriptAxial(tested, c.line, true, &testError), c.result) << "test mode: " << c.line;
        if (c.result == -1) {
            EXPECT_EQ(testError, c.error) << "test mode: " << c.line;
        }
        ExpectFrame(tested, kDefaults, std::string("test mode: ") + c.line);
    }
}

TEST(QorModifierAxial, ClassTextsForAFailedAxisWord) {
    // A missing value and a symbol that names no axis get different texts here, while the base
    // class gives one text for both. The same object is used throughout, so the last word also
    // shows that earlier failures do not block a valid one.
    OwnAxisMessages modifier;
    std::string error;
    EXPECT_EQ(ScriptAxial(modifier, "axis", false, &error), -1);
    EXPECT_EQ(error, "Symbol value expected.");
    EXPECT_EQ(ScriptAxial(modifier, "axis w", false, &error), -1);
    EXPECT_EQ(error, "[x,y,z] value expected.");
    EXPECT_EQ(modifier.GetAxis(), QorModifierAxial::kAxisY);
    EXPECT_EQ(ScriptAxial(modifier, "axis X"), 1);
    EXPECT_EQ(modifier.GetAxis(), QorModifierAxial::kAxisX);
}

TEST(QorModifierAxial, WeightBlendsTheInputWithTheDeformationAndKeepsW) {
    // The input w differs from the 9 returned by the test class, so blending w would show: at
    // weight 0.5 it would come out as 4.75.
    const QorVector p(2.0, 3.0, -4.0, 0.5);
    struct Case {
        double weight;
        QorVector expected;
    };
    // The deformation moves x by the y coordinate, 3.
    const Case cases[] = {
        {0.0, QorVector(2.0, 3.0, -4.0, 0.5)},
        {1.0, QorVector(5.0, 3.0, -4.0, 0.5)},
        {0.5, QorVector(3.5, 3.0, -4.0, 0.5)},
        {0.25, QorVector(2.75, 3.0, -4.0, 0.5)},
    };
    // The expected x is 2 + weight * (5 - 2), so weight 0.25 gives 2 + 0.75 = 2.75.
    for (const Case& c : cases) {
        ShiftAxial modifier;
        modifier.SetWeight(c.weight);
        ExpectPoint(modifier.DeformPoint(p), c.expected, "weight " + std::to_string(c.weight));
    }

    // Weight 0 gives the input back bit for bit.
    ShiftAxial modifier;
    modifier.SetWeight(0.0);
    // 0.1 and 0.7 have no exact binary form and 1e-300 vanishes beside any ordinary term, so a
    // stray rounding step would fail the exact comparisons.
    const QorVector odd(0.1, 0.7, 1e-300, 3.0);
    const QorVector back = modifier.DeformPoint(odd);
    EXPECT_EQ(back.x, odd.x);
    EXPECT_EQ(back.y, odd.y);
    EXPECT_EQ(back.z, odd.z);
    EXPECT_EQ(back.w, odd.w);
}

TEST(QorModifierAxial, APointTheClassLeavesAloneComesBackExactly) {
    ShiftAxial modifier;
    modifier.still = true;
    // A weight strictly between 0 and 1 makes sure the result does not come from the zero-weight
    // case. Without the still flag, x would become 0.1 + 0.3 * 0.2 = 0.16.
    modifier.SetWeight(0.3);
    const QorVector p(0.1, 0.2, 0.3, 0.7);
    const QorVector got = modifier.DeformPoint(p);
    EXPECT_EQ(got.x, p.x);
    EXPECT_EQ(got.y, p.y);
    EXPECT_EQ(got.z, p.z);
    EXPECT_EQ(got.w, p.w);
}

TEST(QorModifierAxial, TheAxisChoosesTheCoordinate) {
    const QorVector p(1.0, 2.0, 3.0, 1.0);
    // The three coordinates of p differ, so reading the wrong axis gives a wrong x: the right
    // answers are 2, 3 and 4.
    const double moved[] = {1.0 + 1.0, 1.0 + 2.0, 1.0 + 3.0};
    for (int32_t axis = 0; axis < 3; ++axis) {
        ShiftAxial modifier;
        modifier.SetAxis(axis);
        // Each comparison counts as 1 or 0, which leaves only the chosen coordinate: axis 1 gives
        // 0 + 2 + 0 = 2.
        EXPECT_DOUBLE_EQ(modifier.AxisCoordinate(p), p.x * (axis == 0) + p.y * (axis == 1) + p.z * (axis == 2));
        EXPECT_DOUBLE_EQ(modifier.DeformPoint(p).x, moved[axis]) << axis;
    }
}

TEST(QorModifierAxial, BoundingClampsTheAxisCoordinateAndReportsTheOvershoot) {
    // The overshoot is signed, the raw coordinate minus the clamped one: 5 - 2 = 3 above and -4 -
    // (-1) = -3 below. It is 0 inside the bounds, exactly on a bound, and whenever bounding is
    // off.
    struct Case {
        bool bounding;
        double y;
        double expectedX; // x 0 moved by the clamped y
        double overshoot;
    };
    // Bounds [-1, 2].
    const Case cases[] = {
        {true, 0.5, 0.5, 0.0},    {true, 2.0, 2.0, 0.0},  {true, 5.0, 2.0, 3.0},    {true, -1.0, -1.0, 0.0},
        {true, -4.0, -1.0, -3.0}, {false, 5.0, 5.0, 0.0}, {false, -4.0, -4.0, 0.0},
    };
    for (const Case& c : cases) {
        ShiftAxial modifier;
        modifier.SetBounding(c.bounding);
        // Only the upper bound is set; the lower one of the [-1, 2] range is the default.
        modifier.SetUpperBound(2.0);
        const QorVector got = modifier.DeformPoint(QorVector(0.0, c.y, 0.0, 1.0));
        const std::string label = std::string(c.bounding ? "bounded " : "free ") + std::to_string(c.y);
        EXPECT_DOUBLE_EQ(got.x, c.expectedX) << label;
        EXPECT_DOUBLE_EQ(got.y, c.y) << label << ": the point's own coordinate is left to the class";
        EXPECT_DOUBLE_EQ(modifier.lastOvershoot, c.overshoot) << label;
    }
}

TEST(QorModifierAxial, CopyAndCloneTakeTheFrame) {
    ShiftAxial source;
    ASSERT_EQ(ScriptAxial(source, "weight 0.4"), 1);
    ASSERT_EQ(ScriptAxial(source, "axis z"), 1);
    ASSERT_EQ(ScriptAxial(source, "bounding true"), 1);
    ASSERT_EQ(ScriptAxial(source, "upperbound 6"), 1);
    ASSERT_EQ(ScriptAxial(source, "lowerbound -6"), 1);
    const Frame expected{0.4, 2, true, 6.0, -6.0};

    ShiftAxial copy;
    copy.CopyFrom(static_cast<const QorModifier&>(source));
    ExpectFrame(copy, expected, "copy");
    std::unique_ptr<QorModifier> clone(source.Clone(nullptr, 1));
    // The static_cast is valid because ShiftAxial::Clone creates a ShiftAxial.
    ExpectFrame(*static_cast<ShiftAxial*>(clone.get()), expected, "clone");

    // The copy's tracks drive the copy's own fields, not the source's.
    copy.GetAnimatable().Find("Upper Bound")->InsertKey(QorControllerKey(0.0f, 9.0));
    copy.SetTime(0.0);
    EXPECT_EQ(copy.GetUpperBound(), 9.0);
    EXPECT_EQ(source.GetUpperBound(), 6.0);
}

// The frame's fields are saved by each class among its own; the modifier chunk carries the tracks,
// which after a load must drive the loaded object's frame fields again.
TEST(QorModifierAxial, LoadedTracksDriveTheLoadedFrame) {
    ShiftAxial source;
    const QorAnimatable& table = source.GetAnimatable();
    table.Find("Weight")->InsertKey(QorControllerKey(0.0f, 0.75));
    table.Find("Bounding")->InsertKey(QorControllerKey(0.0f, 1.0));
    table.Find("Upper Bound")->InsertKey(QorControllerKey(0.0f, 3.0));
    table.Find("Lower Bound")->InsertKey(QorControllerKey(0.0f, -2.0));
    // SetTime has not run on the source, so its fields still hold the defaults. The values
    // expected in the loaded object can therefore come only from its tracks.
    const std::vector<uint8_t> bytes = SaveBytes(static_cast<const QorModifier&>(source));

    ShiftAxial loaded;
    // Load returns the offset just past the chunk, so starting from 0 it must equal the full size.
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    ASSERT_EQ(loaded.GetAnimatable().GetCount(), 5);
    loaded.SetTime(0.0);
    ExpectFrame(loaded, {0.75, QorModifierAxial::kAxisY, true, 3.0, -2.0}, "loaded");
    ExpectFrame(source, kDefaults, "source untouched");
}

} // namespace
