// The class chunks of the surface modifiers, one table: golden bytes, round trips with the tracks
// bound again, a foreign chunk skipped, a short one refused, fuzzed ones survived; and their
// registration, parameter-change undo and redo.

#include "core/ChunkTestSupport.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "core/QorHistoryManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "modifiers/ModifierTestSupport.h"
#include "modifiers/QorModifierDisplacement.h"
#include "modifiers/QorModifierMapping.h"
#include "modifiers/QorModifierNoise.h"
#include "modifiers/QorModifierSubdivide.h"
#include "modifiers/QorModifierTessellate.h"
#include "modifiers/QorModifierTessellateNURBS.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;

// One row per class chunk. The tests loop over the rows inside a single test, so an ASSERT that
// fails for one class also ends the run for the classes after it; SCOPED_TRACE tells which one it
// was.
struct ChunkCase {
    // A label for SCOPED_TRACE, not the registered name: "Mapping" here is registered as "Mapping
    // (Projected Textures)".
    const char* name;
    int32_t classId;
    // Size of the class chunk without the modifier chunk nested in it, so it counts the 8 header
    // bytes as well as the fields. Noise has one int and four doubles: 8 + 4 + 32 = 44.
    int32_t fieldsSize;
    // A modifier (no stack) with every field away from its default.
    std::function<QorModifier*()> make;
    // Its fields after the modifier chunk.
    const char* golden;
    // The first track of its table, keyed in the round trip; null for a class without tracks.
    const char* track;
};

// Built on first use, so the fixture's BuiltIn can read it during member initialization as well.
// What make returns is owned by the caller.
const std::vector<ChunkCase>& Cases() {
    static const std::vector<ChunkCase> cases = {
        {"Subdivide", 0x20A, 24,
         [] {
             auto* m = new QorModifierSubdivide(nullptr, nullptr, 0);
             m->SetIterations(3);
             m->SetWeight(0.25);
             m->SetUseFacesEdges(true);
             m->SetRecomputeNormals(false);
             m->SetDisplayInput(true);
             return m;
         },
         "03 00 00 00"             // iterations
         "00 00 00 00 00 00 D0 3F" // weight 0.25
         "01 00 00 01",            // use faces edges, freeze contour, recompute normals, display input
         "Weight"},
        {"Tessellate", 0x208, 12,
         [] {
             auto* m = new QorModifierTessellate(nullptr, nullptr, 0);
             m->SetIterations(9);
             return m;
         },
         "09 00 00 00", nullptr},
        {"Tessellate NURBS", 0x20B, 17,
         [] {
             auto* m = new QorModifierTessellateNURBS(nullptr, nullptr, 0);
             m->SetSubdivisionsU(5);
             // A negative count shows that the field is a signed 32-bit number: -1 is saved as FF
             // FF FF FF. The flag after it takes one byte without padding, so the size is 8 + 4 +
             // 4 + 1 = 17.
             m->SetSubdivisionsV(-1);
             m->SetFlipNormals(true);
             return m;
         },
         "05 00 00 00 FF FF FF FF 01", "Flip Normals"},
        {"Noise", 0x20C, 44,
         [] {
             auto* m = new QorModifierNoise(nullptr, nullptr, 0);
             m->SetType(QorModifierNoise::kTypeUniform);
             m->SetStrength(2.0);
             m->SetCenter(0.0);
             m->SetMinimumThreshold(0.25);
             m->SetMaximumThreshold(0.75);
             return m;
         },
         "01 00 00 00"              // type
         "00 00 00 00 00 00 00 40"  // strength 2
         "00 00 00 00 00 00 00 00"  // center 0
         "00 00 00 00 00 00 D0 3F"  // minimum 0.25
         "00 00 00 00 00 00 E8 3F", // maximum 0.75
         "Strength"},
        {"Displacement", 0x20D, 48,
         [] {
             auto* m = new QorModifierDisplacement(nullptr, nullptr, 0);
             m->SetTextureId(42);
             m->SetChannel(2);
             m->SetStrength(1.5);
             m->SetCenter(0.0);
             m->SetMinimumThreshold(0.25);
             m->SetMaximumThreshold(0.5);
             return m;
         },
         "2A 00 00 00 02 00 00 00"  // texture id, channel
         "00 00 00 00 00 00 F8 3F"  // strength 1.5
         "00 00 00 00 00 00 00 00"  // center 0
         "00 00 00 00 00 00 D0 3F"  // minimum 0.25
         "00 00 00 00 00 00 E0 3F", // maximum 0.5
         "Strength"},
        {"Mapping", 0x209, 44,
         [] {
             auto* m = new QorModifierMapping(nullptr, nullptr, 0);
             m->SetHelperNodeId(7);
             m->SetChannel(2);
             // The type is saved as its number, 3 for the cube, so renumbering the constants would
             // change the meaning of saved scenes and break the golden bytes.
             m->SetType(QorModifierMapping::kTypeCube);
             m->SetLength(2.0);
             m->SetWidth(0.5);
             m->SetHeight(3.0);
             return m;
         },
         "07 00 00 00 02 00 00 00 03 00 00 00" // helper node id, channel, type
         "00 00 00 00 00 00 00 40"             // length 2
         "00 00 00 00 00 00 E0 3F"             // width 0.5
         "00 00 00 00 00 00 08 40",            // height 3
         "Length"},
    };
    return cases;
}

// A fresh modifier of the case's class, as a stack being loaded makes it.
std::unique_ptr<QorModifier> Blank(const ChunkCase& c) {
    // The class must be in the installed registry when this runs, as the descriptor is used
    // straight away. Flag 1 marks an object that is about to be loaded.
    const QorModifierDescriptor* descriptor = QorModifierStack::GetRegistry().FindByClassId(c.classId);
    return std::unique_ptr<QorModifier>(descriptor->Create(nullptr, 1));
}

TEST(SurfaceModifierChunks, RegisteredUnderTheirNumbersAndNames) {
    const struct {
        int32_t classId;
        const char* name;
    } rows[] = {{0x208, "Tessellate"},
                {0x209, "Mapping (Projected Textures)"},
                {0x20A, "Subdivide (Smooth)"},
                {0x20B, "Tessellate NURBS"},
                {0x20C, "Noise"},
                {0x20D, "Displacement"}};
    for (const auto& row : rows) {
        const QorModifierDescriptor* descriptor = QorModifierStack::GetRegistry().FindByClassId(row.classId);
        ASSERT_NE(descriptor, nullptr) << row.name;
        EXPECT_EQ(descriptor->GetName(), QorString(row.name));
        EXPECT_FALSE(descriptor->IsConstructor());
        std::unique_ptr<QorModifier> made(descriptor->Create(nullptr, 0));
        ASSERT_NE(made, nullptr) << row.name;
        EXPECT_EQ(made->GetDescriptor(), descriptor);
        EXPECT_EQ(made->GetName(), QorString(row.name)) << "the display name names a new modifier";
    }
}

TEST(SurfaceModifierChunks, GoldenFieldsAfterTheModifierChunk) {
    for (const ChunkCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QorModifier> modifier(c.make());
        const std::vector<uint8_t> bytes = SaveBytes(*modifier);
        // The qualified name calls the base version instead of the override, which gives the size
        // n of the nested modifier chunk alone.
        const int32_t n = modifier->QorModifier::GetSaveSize(0);
        ASSERT_EQ(static_cast<int32_t>(bytes.size()), n + c.fieldsSize);
        EXPECT_EQ(chunk_test::U32At(bytes, 0), static_cast<uint32_t>(0x6000 + c.classId)) << "tag, version 0";
        EXPECT_EQ(chunk_test::I32At(bytes, 4), n + c.fieldsSize);
        EXPECT_EQ(chunk_test::U32At(bytes, 8) & 0xFFFF, 0x6000u) << "the modifier chunk sits at offset 8";
        // The layout is tag and version at 0, size at 4, the modifier chunk from 8 to 8 + n, then
        // the class's own fields. For Tessellate just 4 bytes are left, the iteration count.
        const std::vector<uint8_t> fields(bytes.begin() + 8 + n, bytes.end());
        EXPECT_EQ(fields, vantor_test::Hex(c.golden));
    }
}

TEST(SurfaceModifierChunks, RoundTripKeepsFieldsAndTracksDriveTheLoadedFields) {
    for (const ChunkCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QorModifier> original(c.make());
        if (c.track != nullptr) {
            QorController* track = original->GetAnimatable().Find(c.track);
            ASSERT_NE(track, nullptr);
            // The value 0 at time 10 differs from what make sets in the tracked fields. It also
            // works for a flag: Flip Normals is true in the saved bytes and false at time 10.
            track->InsertKey(QorControllerKey(0.0f, 1.0));
            track->InsertKey(QorControllerKey(10.0f, 0.0));
        }
        const std::vector<uint8_t> bytes = SaveBytes(*original);
        std::unique_ptr<QorModifier> loaded = Blank(c);
        ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(SaveBytes(*loaded), bytes);

        std::unique_ptr<QorModifier> clone(loaded->Clone(nullptr, 1));
        // Mapping is the one class whose clone differs from its source. The id 7 is put back by
        // hand so that the byte comparison below can cover the remaining fields.
        if (auto* mapping = dynamic_cast<QorModifierMapping*>(clone.get())) {
            EXPECT_EQ(mapping->GetHelperNodeId(), -1) << "a copy never shares the helper node";
            mapping->SetHelperNodeId(7);
        }
        EXPECT_EQ(SaveBytes(*clone), bytes) << "a clone copies every field";
        if (c.track == nullptr)
            continue;
        // The original is moved to the same time, so equal bytes mean that both tracks reached
        // their own object's field. The clone's time is not set, so it must still match the bytes
        // saved at the start.
        loaded->SetTime(10.0);
        original->SetTime(10.0);
        EXPECT_EQ(SaveBytes(*loaded), SaveBytes(*original)) << "the loaded track drives the loaded field";
        EXPECT_NE(SaveBytes(*loaded), bytes);
        EXPECT_EQ(SaveBytes(*clone), bytes) << "and not the clone's";
    }
}

TEST(SurfaceModifierChunks, AForeignChunkIsSkippedAndAShortOneFails) {
    for (const ChunkCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QorModifier> keyed(c.make());
        std::vector<uint8_t> bytes = SaveBytes(*keyed);
        const std::vector<uint8_t> fresh = SaveBytes(*Blank(c));

        std::vector<uint8_t> foreign = bytes;
        // Changes the tag but not the size, for example 0x620A to 0x621A for Subdivide, so Load
        // can still find the end of the chunk it skips.
        foreign[0] ^= 0x10;
        std::unique_ptr<QorModifier> skipped = Blank(c);
        EXPECT_EQ(skipped->Load(View(foreign), 0), static_cast<int>(foreign.size()));
        EXPECT_EQ(SaveBytes(*skipped), fresh);

        std::vector<uint8_t> versioned = bytes;
        versioned[2] = 1;
        std::unique_ptr<QorModifier> newer = Blank(c);
        EXPECT_EQ(newer->Load(View(versioned), 0), static_cast<int>(versioned.size()));
        EXPECT_EQ(SaveBytes(*newer), fresh);

        // A length that stops one byte short of the last field.
        chunk_test::PutU32(bytes, 4, static_cast<uint32_t>(bytes.size() - 1));
        std::unique_ptr<QorModifier> shortened = Blank(c);
        EXPECT_EQ(shortened->Load(View(bytes), 0), QOR_LOAD_FAILED);
    }
}

TEST(SurfaceModifierChunks, FuzzedChunksLoadOrFailCleanly) {
    for (const ChunkCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QorModifier> keyed(c.make());
        const std::vector<uint8_t> good = SaveBytes(*keyed);
        std::mt19937 random(static_cast<uint32_t>(c.classId));
        for (int i = 0; i < 1500; ++i) {
            std::vector<uint8_t> bytes = good;
            chunk_test::Damage(bytes, random);
            std::unique_ptr<QorModifier> modifier = Blank(c);
            // A failed load does not end the round: the modifier must still be able to save
            // itself, whatever part of the damaged chunk it had read.
            const int end = modifier->Load(View(bytes), 0);
            EXPECT_TRUE(end == QOR_LOAD_FAILED || (end > 0 && end <= static_cast<int>(bytes.size()))) << i;
            // Whatever was read must save again within its own size.
            const std::vector<uint8_t> again = SaveBytes(*modifier);
            EXPECT_EQ(static_cast<int32_t>(again.size()), modifier->GetSaveSize(0)) << i;
        }
    }
}

// A node of the engine's scene with each class appended to its stack in turn: a parameter change
// recorded by the modifier is undone and redone through the engine's history.
class SurfaceModifierUndo : public ::testing::Test {
protected:
    // The test registry gets the built-in classes next to its own constructor, so one stack can
    // hold both. The constructor becomes entry 0 and stays there, while the test appends and
    // removes the other classes after it.
    SurfaceModifierUndo() {
        for (const QorModifierDescriptor* descriptor : builtIn)
            registries.registry.Register(descriptor);
        node = new QorWorldNode(global.GetWorld(), global.GetWorld()->GetRoot(), QorWorldNode::kKindObject,
                                QorWorldNode::kRoleLeaf, 3, nullptr);
        global.GetWorld()->GetRoot()->AddChild(node);
        auto* constructor = registries.constructor.Create(&node->GetStack(), 0);
        node->GetStack().Append(constructor, &registries.constructor, -1);
    }
    // The body of a destructor runs before the members go, so the records are dropped while the
    // node and the registries still exist, even if an ASSERT left the test early.
    ~SurfaceModifierUndo() override { global.GetHistory().Clear(); }

    // Taken before the test registry stands in for the built-in one.
    static std::vector<const QorModifierDescriptor*> BuiltIn() {
        std::vector<const QorModifierDescriptor*> descriptors;
        for (const ChunkCase& c : Cases())
            descriptors.push_back(QorModifierStack::GetRegistry().FindByClassId(c.classId));
        return descriptors;
    }

    // Has to stay above registries: members are initialized in declaration order, and the lookup
    // must see the built-in classes.
    const std::vector<const QorModifierDescriptor*> builtIn = BuiltIn();
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    modifier_test::TestRegistry registries;
    QorWorldNode* node;
};

TEST_F(SurfaceModifierUndo, AParameterChangeIsUndoneAndRedone) {
    for (const ChunkCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const QorModifierDescriptor* descriptor = registries.registry.FindByClassId(c.classId);
        QorModifier* modifier = descriptor->Create(&node->GetStack(), 0);
        node->GetStack().Append(modifier, descriptor, -1);
        node->GetStack().Evaluate();
        // Counted after Append and Evaluate, so a helper node that Mapping makes for itself is
        // already included and later changes in the count come from the recording or the history.
        const int32_t children = node->GetChildCount();
        const std::vector<uint8_t> before = SaveBytes(*modifier);

        modifier->RecordUndo();
        std::unique_ptr<QorModifier> keyed(c.make());
        modifier->CopyFrom(*keyed);
        // Set after CopyFrom, so the modifier carries its registered name whatever name the copy
        // brought along.
        modifier->SetName(descriptor->GetName());
        node->GetStack().Evaluate();
        const std::vector<uint8_t> after = SaveBytes(*modifier);
        ASSERT_NE(after, before);
        // The history is cleared at the end of each turn, so the count starts from 0 for every
        // class.
        ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
        EXPECT_EQ(node->GetChildCount(), children) << "the undo copy makes no helper node";

        global.GetHistory().Undo();
        // The last entry is read again after Undo and once more after Redo, because either may
        // replace the modifier object; the pointer from Create is not used past this point.
        QorModifier* live = node->GetStack().GetEntry(node->GetStack().GetCount() - 1)->modifier;
        EXPECT_EQ(SaveBytes(*live), before);
        global.GetHistory().Redo();
        live = node->GetStack().GetEntry(node->GetStack().GetCount() - 1)->modifier;
        EXPECT_EQ(SaveBytes(*live), after);
        EXPECT_EQ(node->GetChildCount(), children) << "undo and redo leave the helper nodes alone";
        // Cleared before Remove, so no record is left that refers to the modifier being taken out.
        // Afterwards the stack holds just the constructor again, and the next class becomes the
        // last entry.
        global.GetHistory().Clear();
        node->GetStack().Remove(live);
    }
}

} // namespace
