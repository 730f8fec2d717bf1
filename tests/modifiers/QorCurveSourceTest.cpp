/*
 * Checks the record with which a modifier refers to a curve-bearing node, from its stored bytes up
 * to the user's pick. The first tests use the record alone: it is saved, loaded, damaged and asked
 * for sample counts and parameters along a curve. The linked tests add a second node whose stack
 * makes a polyline, and follow the link through the dependency tables of both nodes. There the
 * link id names a live dependency, while the stored node id is what a link can be rebuilt from.
 * The last fixture drives the same linking through a pick and watches the undo history and the
 * message bus.
 */
#include "modifiers/QorCurveSource.h"

#include "core/QorDependency.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "modifiers/ModifierTestSupport.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"

#include "core/ChunkTestSupport.h"
#include "scene/CurveTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using curve_test::MakeCurve;
using curve_test::P;

// Builds a Curves resource of one straight polyline on every run of its stack.
class CurvesMaker : public QorModifier {
public:
    CurvesMaker(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t flag)
        : QorModifier(owner, descriptor, flag) {}
    // Needs a context with a node, because the world and id are read from it directly. The curve
    // is released from its smart pointer, so the Curves resource takes over its ownership.
    void Modify(QorModifierContext& context) override {
        QorWorldNode* node = context.GetNode();
        auto* curves = new QorCurves(node->GetWorld(), node->GetId());
        curves->AddCurve(MakeCurve({P(0, 0), P(1, 0), P(x, 0)}, 1).release());
        context.SetResult(curves);
    }
    // End of the polyline; a test changes it and evaluates the source stack again to produce a
    // changed source.
    double x = 4.0;
};

// Pins the stored form byte for byte, then sends non-default values through a save and a load.
TEST(QorCurveSource, RecordDefaultsAndLayout) {
    QorCurveSource source;
    EXPECT_EQ(source.GetLinkId(), -1);
    EXPECT_EQ(source.GetStoredNodeId(), -1);
    EXPECT_EQ(source.GetMode(), QorCurveSource::kModeUniform);
    EXPECT_EQ(source.GetUniformCount(), 16);
    EXPECT_EQ(source.GetInBetweenCount(), 1);
    // The buffer is filled with 0xEE so that any byte Save leaves unwritten, padding included,
    // fails the comparison below.
    std::vector<uint8_t> bytes(QorCurveSource::kStoredSize, 0xEE);
    EXPECT_EQ(source.Save(bytes.data(), 0), 40);
    EXPECT_EQ(bytes, vantor_test::Hex("FF FF FF FF FF FF FF FF 00 00 00 00 10 00 00 00 01 00 00 00 00 00 00 00"
                                      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));

    source.SetMode(QorCurveSource::kModeInBetween);
    source.SetUniformCount(40);
    source.SetInBetweenCount(3);
    source.SetCarriedValue(2.5);
    source.SetCarriedFlag(true);
    source.Save(bytes.data(), 0);
    EXPECT_EQ(chunk_test::F64At(bytes, 24), 2.5);
    EXPECT_EQ(bytes[32], 1);
    QorCurveSource loaded;
    ASSERT_EQ(loaded.Load(chunk_test::View(bytes), 0), 40);
    EXPECT_EQ(loaded.GetMode(), QorCurveSource::kModeInBetween);
    EXPECT_EQ(loaded.GetUniformCount(), 40);
    EXPECT_EQ(loaded.GetInBetweenCount(), 3);
    EXPECT_EQ(loaded.GetCarriedValue(), 2.5);
    EXPECT_TRUE(loaded.GetCarriedFlag());

    // One byte short of a full record. The load has to fail and leave the uniform count at its
    // default 16, though the bytes hold 40.
    bytes.resize(39);
    QorCurveSource cut;
    EXPECT_EQ(cut.Load(chunk_test::View(bytes), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(cut.GetUniformCount(), 16);
}

// Each round damages a valid 40-byte record. Loading must either report failure or consume exactly
// 40 bytes, and sampling with whatever was read must stay within the curve.
TEST(QorCurveSource, FuzzedRecordsLoadOrFailCleanly) {
    QorCurveSource source;
    source.SetMode(QorCurveSource::kModeInBetween);
    std::vector<uint8_t> good(40);
    source.Save(good.data(), 0);
    // The fixed seed makes each run damage the same bytes, so the round number printed on failure
    // can be reproduced.
    std::mt19937 random(0x5104);
    const auto curve = MakeCurve({P(0, 0), P(1, 1), P(2, 0), P(3, 1), P(4, 0)}, 3);
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> bytes = good;
        chunk_test::Damage(bytes, random);
        QorCurveSource loaded;
        const int end = loaded.Load(chunk_test::View(bytes), 0);
        EXPECT_TRUE(end == QOR_LOAD_FAILED || end == 40) << i;
        // Whatever counts were read, sampling stays inside the curve's records.
        const int32_t count = loaded.GetSampleCount(*curve);
        // A damaged count can be enormous, so at most the first 64 samples of each round are
        // evaluated.
        for (int32_t s = 0; s < count && s < 64; ++s)
            (void)loaded.GetSampleParameter(*curve, s);
    }
}

// In the in-between mode, n knot positions with k samples in each gap give n + (n - 1) * k
// samples. The clamped curve has 3 positions, so k = 1 gives 5, k = 4 gives 11 and k = 0 gives the
// 3 positions alone. The uniform mode returns the set count whatever the curve's knots are, except
// that a curve without points gives 0.
TEST(QorCurveSource, SampleCounts) {
    const auto clamped = MakeCurve({P(0, 0), P(1, 1), P(2, 0), P(3, 1), P(4, 0)}, 3);
    const auto open = MakeCurve({P(0, 0), P(1, 1), P(2, 0), P(3, 1), P(4, 0)}, 3, QorCurve::kOpenKnots);
    const auto closed = MakeCurve({P(0, 0), P(1, 1), P(2, 0), P(3, 1), P(4, 0)}, 3, QorCurve::kClosedKnots);
    QorCurve empty;
    QorCurveSource source;
    EXPECT_EQ(source.GetSampleCount(*clamped), 16);
    source.SetMode(QorCurveSource::kModeInBetween);
    EXPECT_EQ(source.GetSampleCount(*clamped), 5) << "c = 5 - 3 + 1 = 3 knot positions, one between each";
    // The closed curve has 6 knot positions and so 5 gaps, one sample in each.
    EXPECT_EQ(source.GetSampleCount(*closed), 6 + 5);
    // The open curve's positions are derived from its knot count, less the degree 3 and one more;
    // n positions with one sample per gap give 2n - 1.
    const int32_t openPositions = open->GetKnotCount() - 3 - 1;
    EXPECT_EQ(source.GetSampleCount(*open), openPositions + openPositions - 1);
    source.SetInBetweenCount(4);
    EXPECT_EQ(source.GetSampleCount(*clamped), 3 + 2 * 4);
    source.SetInBetweenCount(0);
    EXPECT_EQ(source.GetSampleCount(*clamped), 3);
    EXPECT_EQ(source.GetSampleCount(empty), 0) << "no points, no samples";
    // 7 is neither of the two modes, and an unknown mode yields no samples instead of falling back
    // to one of them.
    source.SetMode(7);
    EXPECT_EQ(source.GetSampleCount(*clamped), 0);
    source.SetMode(QorCurveSource::kModeUniform);
    EXPECT_EQ(source.GetSampleCount(empty), 0);
    // A single sample has no spacing to work from, so it is pinned to the start of the curve: knot
    // 3, the index equal to the degree.
    source.SetUniformCount(1);
    EXPECT_EQ(source.GetSampleCount(*clamped), 1);
    EXPECT_EQ(source.GetSampleParameter(*clamped, 0), clamped->GetKnot(3).weight) << "one sample at the start";
}

TEST(QorCurveSource, UniformSamplesAreEvenlySpacedByLength) {
    // Two legs of length 1 and 3: by parameter the middle sample would fall at the corner.
    auto curve = MakeCurve({P(0, 0), P(1, 0), P(4, 0)}, 1);
    // The total length is 4, so five samples stand one unit apart. Sample 3 is expected at x = 3,
    // two thirds of the way along the second leg.
    curve->BuildLengthTable(2);
    QorCurveSource source;
    source.SetUniformCount(5);
    for (int i = 0; i < 5; ++i) {
        const QorVector p = curve->EvaluatePoint(source.GetSampleParameter(*curve, i));
        // Within the length table's sampling; by parameter they would lie at 0, 0.5, 1, 2.5, 4.
        EXPECT_NEAR(p.x, i * 1.0, 0.02) << i;
    }
}

// Samples alternate between knots and gap midpoints: even indices 0, 2 and 4 are the knots U3, U4
// and U5, odd ones the points between. With no in-between samples the index steps straight from
// knot to knot.
TEST(QorCurveSource, InBetweenSamplesLieBetweenTheKnots) {
    const auto curve = MakeCurve({P(0, 0), P(1, 1), P(2, 0), P(3, 1), P(4, 0)}, 3);
    const std::vector<double> knots = curve_test::KnotValues(*curve);
    QorCurveSource source;
    source.SetMode(QorCurveSource::kModeInBetween);
    source.SetInBetweenCount(1);
    // Knot positions U3, U4, U5 with one sample half way between each pair.
    const double expected[] = {knots[3], (knots[3] + knots[4]) / 2, knots[4], (knots[4] + knots[5]) / 2, knots[5]};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(source.GetSampleParameter(*curve, i), expected[i]) << i;
    source.SetInBetweenCount(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(source.GetSampleParameter(*curve, i), knots[static_cast<size_t>(3 + i)]) << i;
    EXPECT_EQ(source.GetSampleParameter(*curve, 1000), 0.0) << "beyond the records reads a fresh record";
}

// An owner node with a test constructor and a Curves node whose stack makes a polyline.
class LinkedSource : public modifier_test::StackFixture {
protected:
    // The source stack is evaluated here so that its curves exist before any test links to them.
    // The move by 3 along y is what tests look for in element [1][3] of the source matrix.
    LinkedSource() {
        source =
            new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf, 18, nullptr);
        world.GetRoot()->AddChild(source);
        maker = static_cast<CurvesMaker*>(makerDescriptor.Create(&source->GetStack(), 0));
        source->GetStack().Append(maker, &makerDescriptor, -1);
        source->GetStack().Evaluate();
        source->GetTransform().SetTranslate(0, 3, 0, 1);
        source->GetTransform().UpdateMatrices();
        source->UpdateTransform();
        constructor = AddConstructor();
    }
    // A test that leaves the source in the scene stores its id in sourceId_, and the node is
    // removed here. This has to happen in the destructor body: makerDescriptor belongs to this
    // class and dies before the base fixture's world, while the maker was created with its
    // address.
    ~LinkedSource() override {
        if (world.GetRoot()->FindChildById(sourceId()) != nullptr)
            world.GetRoot()->RemoveChildById(sourceId(), true);
    }
    int32_t sourceId() const { return sourceId_; }

    // The id differs from those of the shared test classes. This descriptor is not registered,
    // because the maker is created directly and not loaded.
    modifier_test::TestDescriptor<CurvesMaker> makerDescriptor{"Curves Maker", 0x1F1};
    QorWorldNode* source;
    CurvesMaker* maker;
    modifier_test::TestConstructor* constructor;
    int32_t sourceId_ = -1;
};

// Walks one link through its life: no source, linked, source changed, cleared. The dependency is
// checked from both ends, as one outgoing record on the owner and one incoming on the source.
TEST_F(LinkedSource, LinkFindsTheSourceAndItsCurves) {
    sourceId_ = source->GetId();
    QorCurveSource link;
    EXPECT_TRUE(link.GetSourceMatrix(*node).m[0][0] == 1.0 && link.GetSourceMatrix(*node).m[1][3] == 0.0)
        << "identity without a source";
    link.SetSourceNode(*node, source->GetId());
    ASSERT_GE(link.GetLinkId(), 0);
    const QorDependency* record = node->GetDependencies().FindOutgoing(link.GetLinkId());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetName(), QorString("Transformation Curve Source"));
    EXPECT_EQ(record->GetType(), 2);
    EXPECT_EQ(source->GetDependencies().GetIncomingCount(), 1);
    EXPECT_EQ(link.GetSourceNodeId(*node), source->GetId());
    EXPECT_EQ(link.GetSourceNode(*node), source);
    QorCurves* curves = link.GetSourceCurves(*node);
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->GetCurveCount(), 1);
    EXPECT_EQ(link.GetSourceObject(*node), nullptr);
    EXPECT_EQ(link.GetSourceMatrix(*node).m[1][3], 3.0);

    // A change of the source re-evaluates the node that links to it.
    const int64_t before = Stack().GetEvaluationCount();
    maker->x = 6.0;
    source->GetStack().Evaluate();
    EXPECT_EQ(Stack().GetEvaluationCount() - before, 1);

    // Passing -1 as the node id clears the link and must remove the record at both ends.
    link.SetSourceNode(*node, -1);
    EXPECT_EQ(link.GetLinkId(), -1);
    EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), 0);
    EXPECT_EQ(source->GetDependencies().GetIncomingCount(), 0);
}

// Separates the ways of letting go of a source. Unlink removes the dependency but remembers the
// node id, while ResetLink forgets the link id and leaves the dependency alone.
TEST_F(LinkedSource, UnlinkRelinkResetAndRefusals) {
    sourceId_ = source->GetId();
    QorCurveSource link;
    link.SetSourceNode(*node, source->GetId());
    link.Unlink(*node);
    EXPECT_EQ(link.GetLinkId(), -1);
    EXPECT_EQ(link.GetStoredNodeId(), source->GetId()) << "kept for Relink";
    EXPECT_EQ(link.GetSourceNodeId(*node), -1);
    link.Relink(*node);
    EXPECT_EQ(link.GetSourceNodeId(*node), source->GetId());

    // A copy forgets the original's link before it can drop it.
    QorCurveSource copy = link;
    // Copying duplicates the link id, so both records name the same dependency. Without this reset
    // the Unlink on the copy would take away the original's link.
    copy.ResetLink();
    copy.Unlink(*node);
    EXPECT_EQ(link.GetSourceNodeId(*node), source->GetId()) << "the original's link survives";

    // A node may not be its own source: no dependency is made, yet the requested id is still
    // stored. An id that matches no node also leaves the link id at -1.
    QorCurveSource self;
    self.SetSourceNode(*node, node->GetId());
    EXPECT_EQ(self.GetLinkId(), -1);
    EXPECT_EQ(self.GetStoredNodeId(), node->GetId());
    EXPECT_EQ(self.GetSourceNodeId(*node), -1);
    QorCurveSource missing;
    missing.SetSourceNode(*node, 9999);
    EXPECT_EQ(missing.GetLinkId(), -1);
    EXPECT_EQ(missing.GetSourceCurves(*node), nullptr);
}

// Simulates a scene load, where the link id in the bytes refers to a dependency that is gone and
// only the node id is still of use.
TEST_F(LinkedSource, SurvivesSaveAndLoadAndRelinks) {
    sourceId_ = source->GetId();
    QorCurveSource link;
    link.SetSourceNode(*node, source->GetId());
    link.SetInBetweenCount(5);
    std::vector<uint8_t> bytes(40);
    link.Save(bytes.data(), 0);
    QorCurveSource loaded;
    ASSERT_EQ(loaded.Load(chunk_test::View(bytes), 0), 40);
    EXPECT_EQ(loaded.GetStoredNodeId(), source->GetId());
    EXPECT_EQ(loaded.GetInBetweenCount(), 5);
    // After a load the scene's records are rebuilt: the loaded record relinks by its node id.
    link.Unlink(*node);
    // The reset discards the link id that came with the bytes, so that Relink starts from the
    // stored node id.
    loaded.ResetLink();
    loaded.Relink(*node);
    EXPECT_EQ(loaded.GetSourceNodeId(*node), source->GetId());
    EXPECT_NE(loaded.GetSourceCurves(*node), nullptr);
}

// sourceId_ stays at -1 here, because the test removes the node itself and leaves the destructor
// nothing to clean up. With the source gone the matrix falls back to the identity, so the 3
// becomes 0.
TEST_F(LinkedSource, DeletingTheSourceNodeDropsTheLink) {
    QorCurveSource link;
    link.SetSourceNode(*node, source->GetId());
    world.GetRoot()->RemoveChildById(source->GetId(), true);
    EXPECT_EQ(link.GetSourceNodeId(*node), -1);
    EXPECT_EQ(link.GetSourceCurves(*node), nullptr);
    EXPECT_EQ(link.GetSourceMatrix(*node).m[1][3], 0.0);
}

// Notes the messages the pick sends.
class BusRecorder : public QorMessageClient {
public:
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        messages.push_back({id, param, static_cast<int64_t>(data)});
        return 0;
    }
    QorString GetClientName() const override { return "BusRecorder"; }
    struct Message {
        int32_t id, param;
        int64_t data;
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> messages;
};

class SourcePick : public LinkedSource {
protected:
    // The history manager is set on the modifier class as a whole, not on one instance, so the
    // destructor has to reset it before this fixture's history dies. The recorder is likewise
    // taken off the bus while both still exist.
    SourcePick() : history(&bus) {
        sourceId_ = source->GetId();
        bus.AddClient(&recorder);
        QorModifier::SetHistoryManager(&history);
        // Each mode pairs a pick id with the setter to call. The lambdas capture the fixture and
        // write to two separate records, which lets a test see that only the chosen one was
        // linked.
        modes = {{QorSourcePickModes::kPolyExtrudeProfile,
                  [this](QorWorldNode& owner, int32_t id) { profile.SetSourceNode(owner, id); }},
                 {QorSourcePickModes::kPolyExtrudePath,
                  [this](QorWorldNode& owner, int32_t id) { path.SetSourceNode(owner, id); }}};
    }
    ~SourcePick() override {
        QorModifier::SetHistoryManager(nullptr);
        bus.RemoveClient(&recorder);
    }
    bool Pick(int32_t mode, int32_t id, int32_t kind = QorWorldNode::kKindCurves) {
        return QorSourcePick::Pick(*constructor, "QorModifierCtrExtrudePoly", modes, kind, mode, id, &bus);
    }

    // Declared before the history, which receives its address during construction and is destroyed
    // ahead of it.
    QorMessageManager bus;
    BusRecorder recorder;
    QorHistoryManager history;
    QorCurveSource profile, path;
    std::vector<QorSourcePick::Mode> modes;
};

TEST_F(SourcePick, APickInTheClassModeLinksWithOneUndoStepAndTwoMessages) {
    ASSERT_TRUE(Pick(QorSourcePickModes::kPolyExtrudePath, source->GetId()));
    EXPECT_EQ(path.GetSourceNodeId(*node), source->GetId());
    EXPECT_EQ(profile.GetLinkId(), -1);
    EXPECT_EQ(history.GetUndoCount(), 1);
    EXPECT_FALSE(constructor->IsUndoArmed()) << "the change the pick makes records no second step";
    const std::vector<BusRecorder::Message> expected = {{QOR_MESSAGE_MODIFIER_CHANGED, 255, 0},
                                                        {QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0}};
    std::vector<BusRecorder::Message> sent;
    // Other messages may pass over the bus, so only the two kinds of interest are kept. Comparing
    // vectors also fixes their order and number: the modifier change first, then the view update.
    for (const auto& m : recorder.messages)
        if (m.id == QOR_MESSAGE_MODIFIER_CHANGED || m.id == QOR_MESSAGE_UI_VIEW_UPDATE)
            sent.push_back(m);
    EXPECT_EQ(sent, expected);
}

// Each case spoils one condition of a valid pick: the mode, the node's existence or the node's
// kind. A refusal must return false and leave the undo history, the link and the modifier-changed
// message untouched.
TEST_F(SourcePick, RefusedPicksChangeNothing) {
    struct Case {
        const char* label;
        int32_t mode, id, kind;
    };
    const Case cases[] = {
        {"another constructor's mode", QorSourcePickModes::kNURBSLoftAppend, source->GetId(),
         QorWorldNode::kKindCurves},
        {"no node under the cursor", QorSourcePickModes::kPolyExtrudePath, 9999, QorWorldNode::kKindCurves},
        {"an Object node for a curve source", QorSourcePickModes::kPolyExtrudePath, node->GetId(),
         QorWorldNode::kKindCurves},
        {"a Curves node for an object source", QorSourcePickModes::kPolyExtrudePath, source->GetId(),
         QorWorldNode::kKindObject},
    };
    // The fixture is shared by all cases, so an undo step or link made by one would also show up
    // in those after it.
    for (const Case& c : cases) {
        EXPECT_FALSE(Pick(c.mode, c.id, c.kind)) << c.label;
        EXPECT_EQ(history.GetUndoCount(), 0) << c.label;
        EXPECT_EQ(path.GetLinkId(), -1) << c.label;
    }
    for (const auto& m : recorder.messages)
        EXPECT_NE(m.id, QOR_MESSAGE_MODIFIER_CHANGED);
}

} // namespace
