// What the six point deformers Twist, Taper, Skew, Mirror, Stretch and Squeeze share, tried on
// each: the class table, a stack stage with its log line, both surface kinds, the cage's
// placement, copies, the chunk round trip and its damaged forms, and undo of a parameter change.

#include "core/QorControllerKey.h"
#include "engine/QorEngine.h"
#include "core/QorEventManager.h"
#include "engine/QorGlobal.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "modifiers/DeformerTestSupport.h"
#include "modifiers/ModifierTestSupport.h"
#include "modifiers/QorModifierMirror.h"
#include "modifiers/QorModifierSkew.h"
#include "modifiers/QorModifierSqueeze.h"
#include "modifiers/QorModifierStretch.h"
#include "modifiers/QorModifierTaper.h"
#include "modifiers/QorModifierTwist.h"

#include "scene/NurbsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;
using namespace deformer_test;

// One row per deformer class, and the only parameter of the three suites below. The tests take the
// concrete class from this data, with branches just for Mirror, which has neither a weight nor
// tracks.
struct Deformer {
    // Key into the class registry and part of the chunk tag: 0x202 for Twist gives the tag 0x6000
    // + 0x202 = 0x6202.
    int32_t classId;
    const char* name;
    const char* baseName;
    // Words that make the deformation visible everywhere, and one more change for undo.
    std::vector<const char*> setup;
    // Must bring in a value the setup has not already set, because the undo test asserts that the
    // saved bytes differ afterwards. Twist goes from startangle 60 to 10.
    const char* change;
    // A track the setup leaves unkeyed, keyed by the round-trip test (none for Mirror).
    const char* track;
    std::function<bool(const QorDrawSink&, QorModifier&)> draw;
};

// The static_cast is unchecked, so M must be the class that the row's classId creates. The
// const_cast takes back the const that the std::function signature adds, which is valid because
// the tests pass lists that are not const themselves.
template <typename M> std::function<bool(const QorDrawSink&, QorModifier&)> Drawer() {
    return [](const QorDrawSink& sink, QorModifier& modifier) {
        return static_cast<M&>(modifier).DrawGizmoTo(const_cast<QorDrawSink&>(sink));
    };
}

// A new class joins all three suites by a row here. Script must answer 1 to each setup line, and
// together the lines must move at least one grid vertex in x or y, or the stack test fails.
const Deformer kDeformers[] = {
    {0x202,
     "Twist",
     "QorModifierTwist",
     {"startangle 60", "endangle -20", "weight 0.8", "lowerbound -0.5"},
     "startangle 10",
     "End Angle",
     Drawer<QorModifierTwist>()},
    {0x203,
     "Taper",
     "QorModifierTaper",
     {"ratio 0.5", "curvature 0.3", "symmetry true", "applyz false"},
     "ratio -1",
     "Ratio",
     Drawer<QorModifierTaper>()},
    {0x204,
     "Skew",
     "QorModifierSkew",
     {"ratio 0.7", "direction 30", "axis x", "weight 0.9"},
     "direction 60",
     "Direction",
     Drawer<QorModifierSkew>()},
    {0x205, "Mirror", "QorModifierMirror", {"axis zx"}, "axis y", nullptr, Drawer<QorModifierMirror>()},
    {0x206,
     "Stretch",
     "QorModifierStretch",
     {"ratio 1.5", "multiplier 0.5", "axis z", "bounding true"},
     "multiplier -2",
     "Multiplier",
     Drawer<QorModifierStretch>()},
    {0x207,
     "Squeeze",
     "QorModifierSqueeze",
     {"bulgeratio 0.5", "bulgecurvature 1", "taperratio 0.5", "modifylower false", "upperbound 2"},
     "tapercurvature 1",
     "Taper Ratio",
     Drawer<QorModifierSqueeze>()},
};

// GoogleTest finds this by argument-dependent lookup and prints the class name for a failing
// parameter; without it the struct would be shown as raw bytes.
void PrintTo(const Deformer& d, std::ostream* out) {
    *out << d.name;
}

// Gives the suffix of the test names, as in Each/PointDeformer.IsInTheClassTable/Twist. GoogleTest
// needs the suffixes to be unique and free of spaces and punctuation.
std::string Name(const ::testing::TestParamInfo<Deformer>& info) {
    return info.param.name;
}

// Searches whichever registry is installed at the moment of the call, so the fixtures have to call
// it while the built-in classes are in place.
const QorModifierDescriptor* DescriptorOf(const Deformer& d) {
    return QorModifierStack::GetRegistry().FindByClassId(d.classId);
}

// Gives null if the class is not registered. The tests pass flag 1 for an object that is about to
// be loaded and leave it 0 otherwise. The caller owns the result until it is released into a
// stack.
std::unique_ptr<QorModifier> Make(const Deformer& d, QorModifierStack* stack = nullptr, int32_t flag = 0) {
    const QorModifierDescriptor* descriptor = DescriptorOf(d);
    return std::unique_ptr<QorModifier>(descriptor != nullptr ? descriptor->Create(stack, flag) : nullptr);
}

// Returns void because ASSERT_EQ needs it. A refused line ends this helper early but not the
// calling test, which runs on with the failure recorded.
void ConfigureDeformer(const Deformer& d, QorModifier& modifier) {
    for (const char* line : d.setup)
        ASSERT_EQ(Script(modifier, line), 1) << d.name << ": " << line;
}

// The third point has w 0.5 where the others have 1, and the last is the origin.
const QorVector kProbes[] = {QorVector(0.5, 0.75, -0.25, 1), QorVector(-1.5, 2.5, 1, 1), QorVector(2, -0.5, 0.5, 0.5),
                             QorVector(0, 0, 0, 1)};

class PointDeformer : public ::testing::TestWithParam<Deformer> {};

TEST_P(PointDeformer, IsInTheClassTable) {
    const Deformer& d = GetParam();
    const QorModifierDescriptor* descriptor = DescriptorOf(d);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->GetName(), QorString(d.name));
    EXPECT_FALSE(descriptor->IsConstructor());
    EXPECT_EQ(descriptor->GetChunkTag(), 0x6000 + d.classId);
    const std::unique_ptr<QorModifier> made = Make(d);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), QorString(d.name));
    EXPECT_EQ(made->GetBaseName(), QorString(d.baseName));
    EXPECT_EQ(made->GetDescriptor(), descriptor);
    EXPECT_TRUE(made->IsEnabled());
}

TEST_P(PointDeformer, DefaultsLeaveEveryPointAlone) {
    const std::unique_ptr<QorModifier> made = Make(GetParam());
    // Mirror has no neutral default, so it is checked on a worked point instead: the default axis
    // y turns 2 into -2 and leaves x, z and w as they were.
    if (GetParam().classId == QorModifierMirror::kClassId) {
        ExpectSame(made->DeformPoint(QorVector(1, 2, 3, 0.5)), QorVector(1, -2, 3, 0.5), "the default axis y");
        return;
    }
    for (const QorVector& p : kProbes)
        ExpectSame(made->DeformPoint(p), p, GetParam().name);
}

TEST_P(PointDeformer, WeightZeroGivesTheInputBack) {
    const Deformer& d = GetParam();
    const std::unique_ptr<QorModifier> made = Make(d);
    if (d.classId == QorModifierMirror::kClassId) {
        EXPECT_EQ(Script(*made, "weight 0"), 0) << "Mirror has no weight";
        return;
    }
    // The setup comes first so that weight 0 has a real deformation to cancel. On a fresh modifier
    // the test would pass through the defaults alone, which already return the input.
    ConfigureDeformer(d, *made);
    ASSERT_EQ(Script(*made, "weight 0"), 1);
    for (const QorVector& p : kProbes)
        ExpectSame(made->DeformPoint(p), p, d.name);
}

using StackFixture = modifier_test::StackFixture;

// The fixture's registry of test classes also gets the deformer's class.
class PointDeformerOnAStack : public StackFixture, public ::testing::WithParamInterface<Deformer> {
protected:
    PointDeformerOnAStack() {
        // The base fixture's test registry does not know the deformer yet. Setting null brings the
        // built-in classes back for the lookup; then the test registry gets the descriptor and is
        // installed again, so the stack finds the test classes and the deformer in one place.
        QorModifierStack::SetRegistry(nullptr);
        const QorModifierDescriptor* descriptor = DescriptorOf(GetParam());
        registries.registry.Register(descriptor);
        QorModifierStack::SetRegistry(&registries.registry);
    }
};

// Runs a constructor and the deformer as two stages and compares the cached result of stage 0 with
// the final one. Each output vertex must equal DeformPoint of the input vertex at the same index,
// which ties the mesh path to the single-point path.
TEST_P(PointDeformerOnAStack, DeformsTheStageBelowAndLogsTheSurface) {
    const Deformer& d = GetParam();
    QorEventManager log;
    QorModifier::SetEventLog(&log);
    AddConstructor(8);
    QorModifier* deformer = Make(d, &Stack()).release();
    ConfigureDeformer(d, *deformer);
    Stack().Append(deformer, deformer->GetDescriptor(), -1);
    Stack().Evaluate();
    // The log is a local object behind a static pointer, so it is taken out before the ASSERTs
    // below, which could leave the test and destroy it.
    QorModifier::SetEventLog(nullptr);

    QorObject* input = Result(CachedId(0));
    QorObject* output = Result(Stack().GetFinalResultId());
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    // The deformer must write to an object of its own, or the cached result of the stage below
    // would be changed along with it.
    ASSERT_NE(input, output);
    const auto& before = static_cast<const QorSurfacePolygonal*>(input->GetSurface(0))->GetVertices();
    const auto& after = static_cast<const QorSurfacePolygonal*>(output->GetSurface(0))->GetVertices();
    ASSERT_EQ(before.size(), after.size());
    bool moved = false;
    for (size_t i = 0; i < before.size(); ++i) {
        ExpectSame(after[i].position, deformer->DeformPoint(before[i].position), "vertex " + std::to_string(i));
        // z is not compared, so a setup has to show itself in x or y; one moved vertex is enough.
        moved = moved || after[i].position.x != before[i].position.x || after[i].position.y != before[i].position.y;
    }
    EXPECT_TRUE(moved) << "the setup deforms the grid";
    ASSERT_GE(log.GetCount(), 1);
    const QorEvent event = log.GetEvent(log.GetCount() - 1);
    EXPECT_EQ(event.GetSource(), QorString(d.baseName));
    EXPECT_EQ(event.GetDescription(), QorString("ModifySurfacePolygonal : Grid"));
}

TEST_P(PointDeformerOnAStack, NURBSControlPointsAreDeformed) {
    const Deformer& d = GetParam();
    QorEventManager log;
    QorModifier::SetEventLog(&log);
    const std::unique_ptr<QorModifier> deformer = Make(d, &Stack());
    ConfigureDeformer(d, *deformer);
    QorSurfaceNURBS sheet(&node->GetSurfaceInfos());
    // Sixteen control points centred on the origin in x and y and rising with u: point (0, 0) lies
    // at (-1.5, -1.5, 0) and point (3, 3) at (1.5, 1.5, 0.75).
    nurbs_test::AddGridPatch(sheet, 4, 4, [](int u, int v) { return QorVector(u - 1.5, v - 1.5, 0.25 * u, 1); });
    // The result is a new surface that the caller deletes. The sheet must stay unchanged, because
    // the loop below computes the expected points from it.
    std::unique_ptr<QorSurface> result(deformer->ModifySurfaceNURBS(sheet));
    QorModifier::SetEventLog(nullptr);
    auto* moved = dynamic_cast<QorSurfaceNURBS*>(result.get());
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(moved->GetControlPointCount(), sheet.GetControlPointCount());
    for (int i = 0; i < moved->GetControlPointCount(); ++i) {
        const QorVector expected = deformer->DeformPoint(sheet.GetControlPoint(i)->GetPosition());
        ExpectSame(moved->GetControlPoint(i)->GetPosition(), expected, "control point " + std::to_string(i));
    }
    ASSERT_GE(log.GetCount(), 1);
    const QorEvent event = log.GetEvent(log.GetCount() - 1);
    EXPECT_EQ(event.GetSource(), QorString(d.baseName));
    EXPECT_EQ(event.GetDescription().ToStdString().rfind("ModifySurfaceNURBS : ", 0), 0u);
}

// A node moved and turned: with the end result shown every cage point is the node's world matrix
// applied to the point drawn without it.
TEST_P(PointDeformerOnAStack, CageFollowsTheNodeWithTheEndResultShown) {
    const Deformer& d = GetParam();
    node->GetTransform().SetTranslate(5, -2, 1, 1);
    node->GetTransform().SetRotate(0, 30, 90, 0);
    node->GetTransform().UpdateMatrices();
    node->UpdateTransform();
    QorModifier* deformer = Make(d, &Stack()).release();
    ConfigureDeformer(d, *deformer);
    Stack().Append(deformer, deformer->GetDescriptor(), -1);

    // The stack starts with the end result shown, so this first list gets the placed cage. The
    // second is drawn after the switch and holds the bare points.
    QorDrawCommandList placed(true, 96.0, QorVector(0, 0, 1, 0));
    ASSERT_TRUE(d.draw(placed, *deformer));
    Stack().SetShowEndResult(false);
    QorDrawCommandList computed(true, 96.0, QorVector(0, 0, 1, 0));
    ASSERT_TRUE(d.draw(computed, *deformer));

    const QorMatrix world = node->GetWorldMatrix();
    ASSERT_EQ(placed.GetCommands().size(), computed.GetCommands().size());
    ASSERT_GT(placed.GetCommands().size(), 1u);
    for (size_t c = 0; c < placed.GetCommands().size(); ++c) {
        const auto& on = placed.GetCommands()[c].points;
        const auto& off = computed.GetCommands()[c].points;
        ASSERT_EQ(on.size(), off.size());
        for (size_t p = 0; p < on.size(); ++p)
            ExpectNear(on[p], QorMatrix::Transform(world, off[p]), d.name, 1e-9);
    }
    EXPECT_NEAR(placed.GetCommands().back().points[0].x,
                QorMatrix::Transform(world, computed.GetCommands().back().points[0]).x, 1e-9);
}

// The first constructor argument chooses between batched output and one command per line or
// marker. The number of commands can therefore differ, so the points are gathered by kind in
// drawing order and compared as flat lists.
TEST_P(PointDeformer, SoftwarePathDrawsTheSameCage) {
    const Deformer& d = GetParam();
    const std::unique_ptr<QorModifier> made = Make(d);
    ConfigureDeformer(d, *made);
    QorDrawCommandList batched(true, 50.0, QorVector(0, 0, 1, 0));
    QorDrawCommandList software(false, 50.0, QorVector(0, 0, 1, 0));
    ASSERT_TRUE(d.draw(batched, *made));
    ASSERT_TRUE(d.draw(software, *made));
    std::vector<QorVector> batchedLines, softwareLines, batchedMarkers, softwareMarkers;
    for (const auto& c : batched.GetCommands()) {
        auto& into = c.kind == QorDrawCommandList::Kind::Lines ? batchedLines : batchedMarkers;
        into.insert(into.end(), c.points.begin(), c.points.end());
    }
    for (const auto& c : software.GetCommands()) {
        ASSERT_TRUE(c.kind == QorDrawCommandList::Kind::Line || c.kind == QorDrawCommandList::Kind::Point);
        EXPECT_EQ(c.size, c.kind == QorDrawCommandList::Kind::Line ? 2 : 7);
        auto& into = c.kind == QorDrawCommandList::Kind::Line ? softwareLines : softwareMarkers;
        into.insert(into.end(), c.points.begin(), c.points.end());
    }
    ASSERT_EQ(batchedLines.size(), softwareLines.size());
    for (size_t i = 0; i < batchedLines.size(); ++i)
        ExpectSame(batchedLines[i], softwareLines[i], "line point " + std::to_string(i));
    ASSERT_EQ(batchedMarkers.size(), softwareMarkers.size());
    for (size_t i = 0; i < batchedMarkers.size(); ++i)
        ExpectSame(batchedMarkers[i], softwareMarkers[i], "marker " + std::to_string(i));
}

TEST_P(PointDeformer, RoundTripCloneAndTracksDrivingTheLoadedFields) {
    const Deformer& d = GetParam();
    const std::unique_ptr<QorModifier> source = Make(d);
    ConfigureDeformer(d, *source);
    if (d.track != nullptr) {
        QorController* track = source->GetAnimatable().Find(d.track);
        ASSERT_NE(track, nullptr);
        // Keyed before saving so that the keys are part of the chunk. The tracked field is then
        // 0.125 at time 0 and 0.5 at time 10.
        track->InsertKey(QorControllerKey(0.0f, 0.125));
        track->InsertKey(QorControllerKey(10.0f, 0.5));
    }
    const std::vector<uint8_t> bytes = SaveBytes(*source);

    const std::unique_ptr<QorModifier> loaded = Make(d, nullptr, 1);
    // Load returns the offset just past the chunk. That is the buffer's size here, since reading
    // starts at 0 and the buffer holds one class chunk.
    ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(*loaded), bytes);
    for (const QorVector& p : kProbes)
        ExpectSame(loaded->DeformPoint(p), source->DeformPoint(p), "loaded");

    const std::unique_ptr<QorModifier> clone(loaded->Clone(nullptr, 0));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetBaseName(), QorString(d.baseName));
    EXPECT_EQ(SaveBytes(*clone), bytes);
    for (const QorVector& p : kProbes)
        ExpectSame(clone->DeformPoint(p), source->DeformPoint(p), "clone");

    if (d.track == nullptr) {
        EXPECT_EQ(loaded->GetAnimatable().GetCount(), 0);
        return;
    }
    // The loaded track drives the loaded object's field, and the clone's its own.
    loaded->SetTime(10.0);
    source->SetTime(10.0);
    // This has to come after the loaded object's SetTime. If the clone's track were bound to the
    // loaded object's field, it would put that field back from 0.5 to 0.125 and the comparison
    // with the source would fail.
    clone->SetTime(0.0);
    for (const QorVector& p : kProbes)
        ExpectSame(loaded->DeformPoint(p), source->DeformPoint(p), "loaded at time 10");
    EXPECT_NE(SaveBytes(*clone), SaveBytes(*loaded)) << "the clone is at time 0";
    loaded->SetTime(0.0);
    EXPECT_EQ(SaveBytes(*clone), SaveBytes(*loaded));
}

TEST_P(PointDeformer, AnotherChunkIsSkippedAndAShortOneFails) {
    const Deformer& d = GetParam();
    const std::unique_ptr<QorModifier> source = Make(d);
    ConfigureDeformer(d, *source);
    std::vector<uint8_t> bytes = SaveBytes(*source);
    const std::vector<uint8_t> fresh = SaveBytes(*Make(d));

    std::vector<uint8_t> other = bytes;
    // Turns Twist's tag 0x6202 into 0x6212, since the low byte comes first. The chunk is then
    // foreign to the class, and Load must step over it to its end.
    other[0] ^= 0x10;
    const std::unique_ptr<QorModifier> skipped = Make(d, nullptr, 1);
    EXPECT_EQ(skipped->Load(View(other), 0), static_cast<int>(other.size()));
    EXPECT_EQ(SaveBytes(*skipped), fresh) << "left at its defaults";

    std::vector<uint8_t> newer = bytes;
    // The first four bytes hold the tag in the low half and the version in the high half, so byte
    // 2 is the low byte of the version.
    newer[2] = 1;
    const std::unique_ptr<QorModifier> versioned = Make(d, nullptr, 1);
    EXPECT_EQ(versioned->Load(View(newer), 0), static_cast<int>(newer.size()));
    EXPECT_EQ(SaveBytes(*versioned), fresh) << "version 1 is skipped";

    // The size stored at offset 4 now ends the chunk one byte early while the buffer keeps its
    // length, so the last read must be checked against the chunk and not the buffer.
    chunk_test::PutU32(bytes, 4, static_cast<uint32_t>(bytes.size() - 1));
    const std::unique_ptr<QorModifier> shortened = Make(d, nullptr, 1);
    EXPECT_EQ(shortened->Load(View(bytes), 0), QOR_LOAD_FAILED);
    for (const QorVector& p : kProbes)
        ExpectSame(shortened->DeformPoint(p), Make(d)->DeformPoint(p), "a failed load keeps the class's fields");
}

TEST_P(PointDeformer, FuzzedChunksLoadOrFailCleanly) {
    const Deformer& d = GetParam();
    const std::unique_ptr<QorModifier> source = Make(d);
    ConfigureDeformer(d, *source);
    if (d.track != nullptr)
        source->GetAnimatable().Find(d.track)->InsertKey(QorControllerKey(0.0f, 0.25));
    const std::vector<uint8_t> good = SaveBytes(*source);
    // A fixed seed per class, so that a failing round is met again at the same index.
    std::mt19937 random(static_cast<uint32_t>(0x6000 + d.classId));
    QorDrawCommandList list(true, 96.0, QorVector(0, 0, 1, 0));
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> bytes = good;
        chunk_test::Damage(bytes, random);
        const std::unique_ptr<QorModifier> loaded = Make(d, nullptr, 1);
        const int end = loaded->Load(View(bytes), 0);
        // A successful load must move forward and stay inside the buffer. An end of 0 would keep a
        // reader of several chunks on the same spot, and one past the size would send it outside.
        ASSERT_TRUE(end == QOR_LOAD_FAILED || (end > 0 && end <= static_cast<int>(bytes.size()))) << i;
        // Whatever was read, the modifier still works: time, points, cage, save.
        loaded->SetTime(0.0);
        for (const QorVector& p : kProbes)
            (void)loaded->DeformPoint(p);
        list.Clear();
        EXPECT_TRUE(d.draw(list, *loaded)) << i;
        EXPECT_EQ(SaveBytes(*loaded).size(), static_cast<size_t>(loaded->GetSaveSize(0)));
    }
}

// A parameter change recorded by the modifier, undone and redone through the engine's history.
class PointDeformerUndo : public ::testing::TestWithParam<Deformer> {
protected:
    // Builds a stack of two entries, the test constructor at 0 and the deformer at 1, and
    // evaluates it so that a first result exists before anything is recorded. The node is handed
    // to the world's root and not deleted here.
    PointDeformerUndo() {
        registries.registry.Register(descriptor);
        node = new QorWorldNode(global.GetWorld(), global.GetWorld()->GetRoot(), QorWorldNode::kKindObject,
                                QorWorldNode::kRoleLeaf, 3, nullptr);
        global.GetWorld()->GetRoot()->AddChild(node);
        auto* constructor = static_cast<modifier_test::TestConstructor*>(registries.constructor.Create(&Stack(), 0));
        constructor->vertices = 6;
        Stack().Append(constructor, &registries.constructor, -1);
        QorModifier* deformer = descriptor->Create(&Stack(), 0);
        ConfigureDeformer(GetParam(), *deformer);
        Stack().Append(deformer, descriptor, -1);
        Stack().Evaluate();
    }
    QorModifierStack& Stack() { return node->GetStack(); }
    // Looked up anew at each call, because undo and redo may put another object into the entry and
    // leave an older pointer dangling.
    QorModifier* Current() { return Stack().GetEntry(1)->modifier; }
    // Gives an empty list if the final result is not an object in the resource manager.
    std::vector<QorVector> FinalPoints() {
        std::vector<QorVector> points;
        auto* object = dynamic_cast<QorObject*>(global.GetResourceManager().Find(Stack().GetFinalResultId(), false));
        if (object != nullptr)
            for (const auto& vertex : static_cast<QorSurfacePolygonal*>(object->GetSurface(0))->GetVertices())
                points.push_back(vertex.position);
        return points;
    }
    static void ExpectPoints(const std::vector<QorVector>& got, const std::vector<QorVector>& expected,
                             const char* label) {
        ASSERT_EQ(got.size(), expected.size()) << label;
        for (size_t i = 0; i < got.size(); ++i)
            ExpectSame(got[i], expected[i], label);
    }

    // Declared first because members are initialized in declaration order: the lookup has to
    // happen before TestRegistry below stands in for the built-in registry.
    const QorModifierDescriptor* descriptor = DescriptorOf(GetParam());
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    modifier_test::TestRegistry registries;
    QorWorldNode* node;
};

TEST_P(PointDeformerUndo, AParameterChangeIsUndoneAndRedone) {
    const std::vector<uint8_t> before = SaveBytes(*Current());
    const std::vector<QorVector> pointsBefore = FinalPoints();
    // Must come before the script line, since the record has to capture the state that Undo will
    // bring back.
    Current()->RecordUndo();
    ASSERT_EQ(Script(*Current(), GetParam().change), 1);
    Stack().Evaluate();
    const std::vector<uint8_t> after = SaveBytes(*Current());
    const std::vector<QorVector> pointsAfter = FinalPoints();
    ASSERT_NE(after, before);
    ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetDescription(),
              QorString("Transformation Change - ") + GetParam().name);

    // No Evaluate follows Undo or Redo here, so the history itself has to bring the final result
    // up to date; comparing bytes alone would not show a stale mesh.
    global.GetHistory().Undo();
    EXPECT_EQ(SaveBytes(*Current()), before);
    ExpectPoints(FinalPoints(), pointsBefore, "undone");
    global.GetHistory().Redo();
    EXPECT_EQ(SaveBytes(*Current()), after);
    ExpectPoints(FinalPoints(), pointsAfter, "redone");
    // The history is emptied while the node, its stack and the test registry still stand, before
    // the fixture takes them down.
    global.GetHistory().Clear();
}

INSTANTIATE_TEST_SUITE_P(Each, PointDeformer, ::testing::ValuesIn(kDeformers), Name);
INSTANTIATE_TEST_SUITE_P(Each, PointDeformerOnAStack, ::testing::ValuesIn(kDeformers), Name);
INSTANTIATE_TEST_SUITE_P(Each, PointDeformerUndo, ::testing::ValuesIn(kDeformers), Name);

} // namespace
