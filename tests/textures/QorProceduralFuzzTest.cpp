// Seeded mutations of every procedural type's chunk: each loads or fails cleanly, and whatever
// loads evaluates, saves and loads again to the same bytes.

#include "ImageTestSupport.h"
#include "ProceduralTestSupport.h"

#include "core/QorController.h"
#include "textures/QorNoise.h"
#include "textures/QorTextureRegistry.h"
#include "textures/QorTextureWaves.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

// Each test saves a valid object to bytes, passes mutated copies to Load and exercises whatever is
// accepted. Load's result steers the loop: a negative value ends that mutation, any other is the
// offset where reading stopped and must lie within the input. One generator with a constant seed
// serves all rows of the first test in turn, so adding or skipping a type shifts the mutations
// that later types get.
constexpr uint32_t kSeed = 7110;
constexpr int kMutations = 300;

// A definition of the row's type with a key on its first track and, for the waves, two waves.
std::unique_ptr<QorTextureDefinition> Sample(const QorTextureTypeDescriptor& row) {
    std::unique_ptr<QorTextureDefinition> definition(row.Create(nullptr));
    if (auto* waves = dynamic_cast<QorTextureWaves*>(definition.get())) {
        waves->AddWave(new QorTextureWave());
        // The first wave stays as constructed and this one gets a key, so the saved chunk holds
        // both an unkeyed and a keyed wave.
        auto* ripple = new QorTextureWave();
        ripple->type = QorTextureWave::kRipple;
        ripple->GetAt(0)->InsertKey(QorControllerKey(2.0f, 0.3));
        waves->AddWave(ripple);
    }
    // GetAt(0) needs at least one track; a type without tracks is saved as built.
    if (definition->GetAnimatable().GetCount() > 0)
        definition->GetAnimatable().GetAt(0)->InsertKey(QorControllerKey(1.0f, 0.25));
    return definition;
}

TEST(QorProceduralFuzzTest, MutatedChunksOfEveryTypeLoadOrFailCleanly) {
    procedural_test::Sources sources;
    // These are positions in the registry's built-in order, so reordering that table means
    // updating this set.
    const std::set<int> imageTypes = {0, 4, 6, 7, 8};
    image_test::Mutator mutator(kSeed);
    for (int index = 0; index < QorTextureRegistry::kBuiltInCount; ++index) {
        if (imageTypes.count(index) != 0)
            continue;
        const QorTextureTypeDescriptor& row = *QorTextureRegistry::GetBuiltInType(index);
        SCOPED_TRACE(row.GetClassName());
        const std::vector<uint8_t> valid = texture_test::SavedBytes(*Sample(row));
        int loaded = 0;
        for (int i = 0; i < kMutations; ++i) {
            const std::vector<uint8_t> input = mutator.Mutate(valid);
            std::unique_ptr<QorTextureDefinition> definition(row.Create(nullptr));
            const int end = definition->Load(QorLoadBuffer(input.data(), static_cast<int32_t>(input.size())), 0);
            ASSERT_LE(end, static_cast<int>(input.size()));
            if (end < 0)
                continue;
            ++loaded;
            definition->ApplyAtTime(1.0);
            definition->Evaluate(0.3, 0.7);
            definition->Evaluate3D(0.9, -0.1, 1.5);
            definition->GetDimension();
            const std::vector<uint8_t> saved = texture_test::SavedBytes(*definition);
            std::unique_ptr<QorTextureDefinition> again(row.Create(nullptr));
            // A mutated chunk may end before its input does, but a chunk just saved must be
            // consumed to its last byte.
            ASSERT_EQ(again->Load(QorLoadBuffer(saved.data(), static_cast<int32_t>(saved.size())), 0),
                      static_cast<int>(saved.size()))
                << "mutation " << i;
            // The comparison is with the first save, not the mutated input, so Load may normalise
            // values as long as the next save repeats them.
            ASSERT_EQ(texture_test::SavedBytes(*again), saved) << "mutation " << i;
        }
        // Both outcomes must occur: 0 or 300 loads out of 300 would leave one path untested.
        EXPECT_GT(loaded, 0);
        EXPECT_LT(loaded, kMutations);
        EXPECT_EQ(QorTextureDefinition::GetNestingDepth(), 0);
    }
}

TEST(QorProceduralFuzzTest, MutatedNoiseBlocksLoadOrFailCleanly) {
    QorNoise noise;
    noise.GetAnimatable().Find("Depth")->InsertKey(QorControllerKey(1.0f, 3.0));
    const std::vector<uint8_t> valid = texture_test::SavedBytes(noise);
    image_test::Mutator mutator(kSeed + 1);
    for (int i = 0; i < kMutations; ++i) {
        const std::vector<uint8_t> input = mutator.Mutate(valid);
        QorNoise loaded;
        const int end = loaded.Load(QorLoadBuffer(input.data(), static_cast<int32_t>(input.size())), 0);
        ASSERT_LE(end, static_cast<int>(input.size()));
        if (end < 0)
            continue;
        loaded.GetAnimatable().ApplyAtTime(1.0);
        const double value = loaded.Fractal3D(0.2, 0.4, 0.6);
        // A NaN fails both comparisons, so it is caught here too.
        ASSERT_TRUE(value >= 0.0 && value <= 1.0);
    }
}

} // namespace
