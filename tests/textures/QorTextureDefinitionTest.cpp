/*
 * Checks what texture definitions inherit from their base: saving, cloning, the generic 2D and 3D
 * sample filters, the nesting guard and undo recording. The filter tests use a fixture that
 * answers its own coordinates, so recorded positions and returned colours show where samples were
 * taken and how they were weighted. Its alpha tells two paths apart: 1 after filtering, 0.5 for a
 * plain evaluation. The nesting depth and the history pointer outlive a single test, so entered
 * levels have to be left again and the undo fixture clears the pointer afterwards.
 */
#include "QorTextureTestSupport.h"
#include "textures/QorTextureTestSupport.h"

#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageManager.h"
#include "support/TestFiles.h"
#include "textures/QorTextureDefinition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using texture_test::CoordinateDefinition;
using texture_test::HexOf;
using texture_test::LevelDefinition;
using texture_test::SavedBytes;
using texture_test::TextureRef;

// The distinct values in order of first appearance.
std::vector<double> Distinct(const std::vector<double>& values) {
    // Exact equality suits the caller: samples of one filter row share the same v bit for bit.
    // Values that differ only by rounding would count as separate rows.
    std::vector<double> distinct;
    for (double value : values) {
        bool seen = false;
        for (double d : distinct)
            seen = seen || d == value;
        if (!seen)
            distinct.push_back(value);
    }
    return distinct;
}

TEST(QorTextureDefinitionTest, BaseAnswersOpaqueBlackAndKnowsNoWords) {
    QorTextureDefinition definition(nullptr, 0x100);
    EXPECT_EQ(definition.GetTypeId(), 0x100);
    EXPECT_EQ(definition.GetDimension(), 0);
    texture_test::ExpectColour(definition.Evaluate(0.3, 0.7), 0, 0, 0, 1);
    texture_test::ExpectColour(definition.Evaluate3D(0.3, 0.7, 0.1), 0, 0, 0, 1);
    QorScriptContext context;
    EXPECT_EQ(definition.ScriptSet(context), 0);
    EXPECT_EQ(definition.CreateEditPanel(nullptr), nullptr);
    EXPECT_TRUE(definition.IsUndoArmed());
    EXPECT_EQ(definition.GetAnimatable().GetCount(), 0);
}

TEST(QorTextureDefinitionTest, BaseChunkGoldenBytesAndRoundTrip) {
    const QorTextureDefinition definition(nullptr, 0x100);
    // 0x6000, 24 bytes | empty parameter table 0x9000 | type id 0x100
    const std::string golden = "00 60 00 00 18 00 00 00 00 90 00 00 0C 00 00 00 00 00 00 00 00 01 00 00";
    // The 12 bytes beyond the table are the chunk's tag and size and the type id, 4 bytes each.
    // The empty table takes another 12, which makes 24.
    EXPECT_EQ(definition.GetSaveSize(0), definition.GetAnimatable().GetSaveSize(0) + 12);
    EXPECT_EQ(HexOf(SavedBytes(definition)), golden);

    const std::vector<uint8_t> bytes = vantor_test::Hex(golden);
    const QorLoadBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    QorTextureDefinition loaded(nullptr, 0x100);
    EXPECT_EQ(loaded.Load(buffer, 0), 24);

    std::vector<uint8_t> otherTag = bytes;
    // Turns the tag 0x6000 into 0x6100. Load still answers 24, so this tag is not rejected. A
    // stored size beyond the buffer is a failure: 24 bytes announced, 22 present.
    otherTag[1] = 0x61;
    EXPECT_EQ(loaded.Load(QorLoadBuffer(otherTag.data(), 24), 0), 24);
    EXPECT_EQ(loaded.Load(QorLoadBuffer(bytes.data(), 22), 0), QOR_LOAD_FAILED);
}

TEST(QorTextureDefinitionTest, CloneCopiesTypeAndTracksForTheNewOwnerArmed) {
    TextureRef texture;
    LevelDefinition level(nullptr);
    level.level = 0.25;
    level.GetAnimatable().GetAt(0)->InsertKey(QorControllerKey(10.0f, 0.75));
    // Disarms the source so the two ways of copying can be told apart: Clone arms its result,
    // Duplicate carries the disarmed state over. The clone still saves the same bytes, so the flag
    // is not part of the chunk.
    level.SuppressNextUndo();
    std::unique_ptr<QorTextureDefinition> clone(level.Clone(texture.get()));
    EXPECT_EQ(clone->GetOwner(), texture.get());
    EXPECT_EQ(clone->GetTypeId(), LevelDefinition::kTypeId);
    EXPECT_TRUE(clone->IsUndoArmed());
    EXPECT_EQ(HexOf(SavedBytes(*clone)), HexOf(SavedBytes(level)));
    // The clone's track drives the clone.
    clone->ApplyAtTime(10.0);
    EXPECT_EQ(static_cast<LevelDefinition*>(clone.get())->level, 0.75);
    EXPECT_EQ(level.level, 0.25);

    std::unique_ptr<QorTextureDefinition> duplicate(level.Duplicate(texture.get()));
    EXPECT_FALSE(duplicate->IsUndoArmed());
}

// Sample positions of the generic 2D filter, placed by repeated addition.
struct PositionCase {
    const char* name;
    double u, v, size;
    int32_t samples;
    bool acrossU;
    std::vector<double> columns; // u evaluated along the first row
    std::vector<double> rows;    // v of each row
};

TEST(QorTextureDefinitionTest, GenericFilterSamplePositions) {
    const double third = 1.0 / 3.0;
    // The window runs from centre minus size to centre plus size. With 9 samples the step is 0.2 /
    // 3; with 16 it is 0.05, and the added steps overshoot 0.6 slightly, so four positions remain.
    // Around u = 0 the walk visits -0.01, -0.00333 and 0.00333 and misses 0.01 the same way;
    // clamping turns the negative ones into 0, wrapping into 0.99 and 0.99667.
    const PositionCase cases[] = {
        {"samples 9 give n + 1 positions",
         0.5,
         0.5,
         0.1,
         9,
         false,
         {0.4, 0.4 + 0.2 * third, 0.6 - 0.2 * third, 0.6},
         {0.4, 0.4 + 0.2 * third, 0.6 - 0.2 * third, 0.6}},
        {"samples 16 lose 0.6 to rounding", 0.5, 0.5, 0.1, 16, false, {0.4, 0.45, 0.5, 0.55}, {0.4, 0.45, 0.5, 0.55}},
        {"across U clear clamps to the border",
         0.0,
         0.5,
         0.01,
         9,
         false,
         {0.0, 0.0, 0.01 * third},
         {0.49, 0.49 + 0.02 * third, 0.51 - 0.02 * third, 0.51}},
        {"across U set wraps to the far side",
         0.0,
         0.5,
         0.01,
         9,
         true,
         {0.99, 1.0 - 0.01 * third, 0.01 * third},
         {0.49, 0.49 + 0.02 * third, 0.51 - 0.02 * third, 0.51}},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinateDefinition definition(nullptr);
        definition.record = true;
        definition.EvaluateFiltered(c.u, c.v, 1, c.size, c.samples, c.acrossU, false);
        // A fatal check, because the loop below indexes by the expected count and would read past
        // the end of a shorter record.
        ASSERT_EQ(definition.evaluated.size(), c.columns.size() * c.rows.size());
        for (size_t k = 0; k < c.columns.size(); ++k)
            EXPECT_NEAR(definition.evaluated[k].first, c.columns[k], 1e-12) << k;
        std::vector<double> vs;
        for (const auto& [u, v] : definition.evaluated)
            vs.push_back(v);
        const std::vector<double> rows = Distinct(vs);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t k = 0; k < rows.size(); ++k)
            EXPECT_NEAR(rows[k], c.rows[k], 1e-12) << k;
    }
}

// Worked answers of the fixture that answers (u, v, u²): each is the weighted mean of the
// positions above under the filter's weights.
struct WorkedCase {
    const char* name;
    int32_t type;
    double u, v, size;
    int32_t samples;
    bool acrossU;
    double r, g, b;
};

TEST(QorTextureDefinitionTest, GenericFilterWorkedValues) {
    // Symmetric weights leave red and green at 0.5, so the u² in blue gives the weights away. Box:
    // (0.16 + 0.21778 + 0.28444 + 0.36) / 4 = 0.25556. Quadratic: (0.21778 + 0.28444) / 2 =
    // 0.25111, as only the inner positions count. Distance is measured in units of size: an inner
    // sample is 1/3 off on both axes, so r² = 1/9 + 1/9, while a sample on the edge has at least 1
    // + 1/9.
    const WorkedCase cases[] = {
        // 16 samples weigh 1 each.
        {"box", 1, 0.5, 0.5, 0.1, 9, false, 0.5, 0.5, 0.2555556},
        // Only the four inner samples (r² = 2/9) weigh more than 0.
        {"quadratic", 2, 0.5, 0.5, 0.1, 9, false, 0.5, 0.5, 0.2511111},
        {"quartic", 3, 0.5, 0.5, 0.1, 9, false, 0.5, 0.5, 0.2511111},
        {"gaussian", 4, 0.5, 0.5, 0.1, 9, false, 0.5, 0.5, 0.2515478},
        {"any other type is a box", 7, 0.5, 0.5, 0.1, 9, false, 0.5, 0.5, 0.2555556},
        {"box over positions that miss 0.6", 1, 0.5, 0.5, 0.1, 16, false, 0.475, 0.475, 0.22875},
        {"box clamped at the border", 1, 0.0, 0.5, 0.01, 9, false, 0.0011111, 0.5, 0.0000037},
        {"box wrapped across U", 1, 0.0, 0.5, 0.01, 9, true, 0.6633333, 0.5, 0.6578185},
        // Wrapped samples keep the weight of their unwrapped distance.
        {"quadratic wrapped across U", 2, 0.0, 0.5, 0.01, 9, true, 0.5, 0.5, 0.4966778},
        // One position per axis at each corner: every weight is 0 and the sum is taken as 1e-14.
        {"quadratic with only corner samples", 2, 0.5, 0.5, 0.1, 1, false, 0.0, 0.0, 0.0},
    };
    for (const WorkedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CoordinateDefinition definition(nullptr);
        // Alpha 1.0: the samples' alpha of 0.5 is not used.
        texture_test::ExpectColour(definition.EvaluateFiltered(c.u, c.v, c.type, c.size, c.samples, c.acrossU, false), c.r, c.g, c.b,
                     1.0);
    }
}

TEST(QorTextureDefinitionTest, GenericFilter3DCountsAndDistances) {
    // n = ceil((samples + 1)^(1/3)): 7 samples give n = 2 (27 positions), 8 give n = 3 (64).
    struct CountingDefinition : CoordinateDefinition {
        using CoordinateDefinition::CoordinateDefinition;
        QorColor Evaluate3D(double u, double v, double w) const override {
            ++count;
            return CoordinateDefinition::Evaluate3D(u, v, w);
        }
        mutable int count = 0;
    };
    // The cube root of 8 is 2, so 7 samples stay at n = 2 with 3³ = 27 positions, and one sample
    // more tips n to 3. For 26 the root of 27 is 3, which rounding must not push up to 4, or 125
    // positions would be evaluated.
    for (const auto& [samples, count] : {std::pair{7, 27}, std::pair{8, 64}, std::pair{26, 64}}) {
        CountingDefinition definition(nullptr);
        definition.EvaluateFiltered3D(0.5, 0.5, 0.5, 1, 0.1, samples, false, false, false);
        EXPECT_EQ(definition.count, count) << samples;
    }

    const CoordinateDefinition definition(nullptr);
    texture_test::ExpectColour(definition.EvaluateFiltered3D(0.5, 0.5, 0.5, 1, 0.1, 9, false, false, false), 0.5, 0.5, 0.5, 1.0);
    texture_test::ExpectColour(definition.EvaluateFiltered3D(0.3, 0.5, 0.7, 2, 0.1, 26, false, false, false), 0.3, 0.5, 0.7, 1.0);
    // The same wrapped samples as in 2D are weighed by their wrapped distance (0.99 from 0) and
    // get weight 0: only the sample at 0.00333 counts.
    texture_test::ExpectColour(definition.EvaluateFiltered3D(0.0, 0.5, 0.5, 2, 0.01, 9, true, false, false), 0.0033333, 0.5, 0.5,
                 1.0);
    texture_test::ExpectColour(definition.EvaluateFiltered(0.0, 0.5, 2, 0.01, 9, true, false), 0.5, 0.5, 0.4966778, 1.0);
}

TEST(QorTextureDefinitionTest, SampleCountsOutsideTheRangeStayBounded) {
    CoordinateDefinition definition(nullptr);
    definition.record = true;
    // Zero and negative counts may take at most 2 positions per axis, the largest int at most 257.
    // Unbounded, that last call would need about 46341 steps per axis, over two billion
    // evaluations.
    definition.EvaluateFiltered(0.5, 0.5, 1, 0.1, 0, false, false);
    EXPECT_LE(definition.evaluated.size(), 4u);
    definition.evaluated.clear();
    definition.EvaluateFiltered(0.5, 0.5, 1, 0.1, -5, false, false);
    EXPECT_LE(definition.evaluated.size(), 4u);
    definition.evaluated.clear();
    definition.EvaluateFiltered(0.5, 0.5, 1, 0.1, 2147483647, false, false);
    EXPECT_LE(definition.evaluated.size(), 257u * 257u);
    // A window of size 0, reachable only by calling the filter directly: every distance is 0 / 0.
    definition.evaluated.clear();
    texture_test::ExpectColour(definition.EvaluateFiltered(0.5, 0.5, 2, 0.0, 9, false, false), 0, 0, 0, 1);
    // A step too small to move the position does not stall the filter.
    definition.evaluated.clear();
    // 1.0 + 1e-300 is still 1.0 in double precision, so a loop that waits for the position to pass
    // the end would not finish.
    definition.EvaluateFiltered(1.0, 0.5, 1, 1e-300, 9, false, false);
    EXPECT_LE(definition.evaluated.size(), 16u);
}

TEST(QorTextureDefinitionTest, NestingGuardRefusesTheNinthLevel) {
    ASSERT_EQ(QorTextureDefinition::GetNestingDepth(), 0);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_TRUE(QorTextureDefinition::EnterNesting());
        EXPECT_EQ(QorTextureDefinition::GetNestingDepth(), i);
    }
    // A refused entry is not counted, so it must not be paired with LeaveNesting: that would
    // release a level belonging to an outer evaluation.
    EXPECT_FALSE(QorTextureDefinition::EnterNesting());
    EXPECT_EQ(QorTextureDefinition::GetNestingDepth(), 8);
    for (int i = 7; i >= 0; --i) {
        QorTextureDefinition::LeaveNesting();
        EXPECT_EQ(QorTextureDefinition::GetNestingDepth(), i);
    }
    // One leave too many stops at 0. A negative depth would let later chains go deeper than eight
    // levels.
    QorTextureDefinition::LeaveNesting();
    EXPECT_EQ(QorTextureDefinition::GetNestingDepth(), 0);
}

TEST(QorTextureDefinitionTest, InsideAnotherTextureNothingIsFiltered) {
    const CoordinateDefinition definition(nullptr);
    // The entered level stands for a surrounding derived texture. The filter then answers with one
    // plain evaluation: blue is 0.3² = 0.09 and alpha stays 0.5.
    ASSERT_TRUE(QorTextureDefinition::EnterNesting());
    // Unfiltered: the type's own alpha.
    texture_test::ExpectColour(definition.EvaluateFiltered(0.3, 0.5, 1, 0.1, 9, false, false), 0.3, 0.5, 0.09, 0.5);
    texture_test::ExpectColour(definition.EvaluateFiltered3D(0.3, 0.5, 0.7, 1, 0.1, 9, false, false, false), 0.3, 0.5, 0.7, 0.5);
    QorTextureDefinition::LeaveNesting();
}

// The fault of one shared counter: a thread deep inside derived textures switched off the
// filtering of every other thread and used up their levels.
TEST(QorTextureDefinitionTest, NestingDepthIsPerThread) {
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(QorTextureDefinition::EnterNesting());
    int32_t otherDepth = -1;
    bool otherEntered = false;
    QorColor otherColour;
    // The depth is read first, before the thread enters a level of its own. Results go into plain
    // variables and are checked after join, which makes the writes visible to this thread without
    // atomics.
    std::thread other([&] {
        otherDepth = QorTextureDefinition::GetNestingDepth();
        const CoordinateDefinition definition(nullptr);
        otherColour = definition.EvaluateFiltered(0.5, 0.5, 1, 0.1, 9, false, false);
        otherEntered = QorTextureDefinition::EnterNesting();
        QorTextureDefinition::LeaveNesting();
    });
    other.join();
    for (int i = 0; i < 8; ++i)
        QorTextureDefinition::LeaveNesting();
    EXPECT_EQ(otherDepth, 0);
    EXPECT_TRUE(otherEntered);
    EXPECT_EQ(otherColour.a, 1.0f); // filtered
}

class DefinitionUndoTest : public ::testing::Test {
protected:
    // The history pointer is static and points into this fixture. TearDown clears it before the
    // members are destroyed, or later definitions would record into a dead object.
    void SetUp() override { QorTextureDefinition::SetHistoryManager(&history); }
    void TearDown() override { QorTextureDefinition::SetHistoryManager(nullptr); }

    // Each later member takes the address of the one before it, so the declaration order has to
    // stay; destruction then runs from the history back to the log.
    QorEventManager log;
    QorMessageManager bus{&log};
    QorHistoryManager history{&bus};
};

TEST_F(DefinitionUndoTest, RecordUndoPushesKind58WithItsOwnClone) {
    TextureRef texture;
    texture->SetName("Wood");
    auto* level = new LevelDefinition(texture.get());
    level->level = 0.25;
    texture->SetDefinition(level);
    level->RecordUndo();
    ASSERT_EQ(history.GetUndoCount(), 1);
    const QorHistoryRecord* record = history.GetUndoAt(0);
    EXPECT_EQ(record->GetKind(), 58);
    EXPECT_EQ(record->GetDescription().ToStdString(), "Texture Defintion Change - Wood");
    EXPECT_EQ(record->GetResource(0), texture.get());
    // The cast gives null when there is no copy or when it has another type, so this also checks
    // that the clone kept its concrete type.
    const auto* copy = dynamic_cast<const LevelDefinition*>(record->GetDefinitionCopy(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, level);
    EXPECT_EQ(copy->level, 0.25);
    EXPECT_EQ(copy->GetOwner(), texture.get());
}

TEST_F(DefinitionUndoTest, SuppressedRecordReArmsAndRecordsNothing) {
    TextureRef texture;
    auto* level = new LevelDefinition(texture.get());
    texture->SetDefinition(level);
    level->SuppressNextUndo();
    EXPECT_FALSE(level->IsUndoArmed());
    level->RecordUndo();
    EXPECT_EQ(history.GetUndoCount(), 0);
    EXPECT_TRUE(level->IsUndoArmed());
    level->RecordUndo();
    EXPECT_EQ(history.GetUndoCount(), 1);
}

TEST_F(DefinitionUndoTest, NothingIsRecordedWithoutAnOwnerOrAHistory) {
    // Here a history is installed but the definition has no owner; further down there is an owner
    // but no history.
    LevelDefinition orphan(nullptr);
    orphan.RecordUndo();
    EXPECT_EQ(history.GetUndoCount(), 0);
    TextureRef texture;
    auto* level = new LevelDefinition(texture.get());
    texture->SetDefinition(level);
    QorTextureDefinition::SetHistoryManager(nullptr);
    level->RecordUndo();
    EXPECT_EQ(history.GetUndoCount(), 0);
}

} // namespace
