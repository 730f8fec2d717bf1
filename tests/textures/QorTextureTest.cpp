/*
 * Takes a texture through its life: defaults, evaluation, saving, loading of unknown and damaged
 * data, copying, animation, script edits, nesting and undo. Fixture definitions with simple,
 * predictable colours stand in for real textures, so an expected value can be worked out by hand.
 * Loading finds a definition's class by type id in the installed registry, which is why the
 * fixture installs its own before a test and removes it afterwards. Definitions are shared and
 * edited on a copy that is swapped in, so several tests hold the old pointer and compare. The undo
 * fixture adds a history manager, an agent and a recording bus on top.
 */
#include "QorTextureTestSupport.h"
#include "textures/QorTextureTestSupport.h"

#include "core/BusRecorder.h"
#include "core/QorAnimationTime.h"
#include "core/QorChunkTags.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageManager.h"
#include "core/QorResourceManager.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "support/TestFiles.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"
#include "textures/QorTextureRegistry.h"

#include "command/QorScriptContext.h"
#include "command/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using texture_test::CoordinateDefinition;
using texture_test::DerivedDefinition;
using texture_test::FixtureDescriptor;
using texture_test::HexOf;
using texture_test::LevelDefinition;
using texture_test::SavedBytes;
using texture_test::TextureRef;

// Copies count bytes starting at from. There is no range check, so from + count must not exceed
// the size of the vector; the callers assert the size first or use offsets that are known to fit.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Passes the vector's data pointer and its length as int32_t. Keep the vector alive and unchanged
// while the buffer is being read.
QorLoadBuffer BufferOf(const std::vector<uint8_t>& bytes) {
    return QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The engine's start-up registrations, with the fixture types in a registry of their own.
class TextureTest : public ::testing::Test {
protected:
    // The resource classes come first because scene reading creates textures and filter blocks
    // through them. The two fixture types join the built-in ones, so a saved Level or Coordinate
    // definition can be loaded again by its id.
    void SetUp() override {
        QorTexture::RegisterResourceClasses();
        registry.RegisterBuiltInTypes();
        registry.Register(&levelType);
        registry.Register(&coordinateType);
        QorTextureRegistry::Install(&registry);
    }
    // The installed registry is a member of this fixture and is destroyed with it. Installing null
    // returns to the built-in registry before that happens.
    void TearDown() override { QorTextureRegistry::Install(nullptr); }

    FixtureDescriptor<LevelDefinition> levelType{"Level"};
    FixtureDescriptor<CoordinateDefinition> coordinateType{"Coordinate"};
    // Declared after the two descriptors, so it is destroyed before them. It keeps pointers to
    // them, and the order makes sure those never outlive their targets.
    QorTextureRegistry registry;
};

TEST_F(TextureTest, NewTextureIsAGreyNamedTextureWithoutADefinition) {
    TextureRef texture;
    EXPECT_EQ(texture->GetKind(), QorResource::kTexture);
    EXPECT_EQ(texture->GetKindName().ToStdString(), "Texture");
    EXPECT_EQ(texture->GetName().ToStdString(), "Texture");
    EXPECT_EQ(texture->GetWorld(), nullptr);
    EXPECT_EQ(texture->GetOwnerNodeId(), -1);
    ASSERT_NE(texture->GetFilter(), nullptr);
    EXPECT_EQ(texture->GetFilterSettings().samples, 9);
    EXPECT_EQ(texture->GetDefinition(), nullptr);
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewNew);
    // GetPreview fills a buffer supplied by the caller, which must hold kPreviewBytes, 44100
    // bytes. An undrawn preview is 0x80 in each byte, a mid grey.
    std::vector<uint8_t> preview(QorTexture::kPreviewBytes);
    texture->GetPreview(preview.data());
    EXPECT_EQ(preview, std::vector<uint8_t>(44100, 0x80));
    // With no definition, all four ways of evaluating answer opaque black rather than failing.
    texture_test::ExpectColour(texture->Evaluate(0.5, 0.5), 0, 0, 0, 1);
    texture_test::ExpectColour(texture->Evaluate3D(0.5, 0.5, 0.5), 0, 0, 0, 1);
    texture_test::ExpectColour(texture->EvaluateFiltered(0.5, 0.5, 1, 0.1, 9, false, false), 0, 0, 0, 1);
    texture_test::ExpectColour(texture->EvaluateFiltered3D(0.5, 0.5, 0.5, 1, 0.1, 9, false, false, false), 0, 0, 0, 1);
}

// The entry point: clamp first, then filtered or not. The fixture answers (u, v, u², 0.5), so an
// alpha of 0.5 means unfiltered and 1.0 filtered.
struct EntryCase {
    const char* name;
    int32_t type;
    double size;
    int32_t samples;
    bool filtered;
};

TEST_F(TextureTest, EntryPointClampsAndChoosesTheFilter) {
    // Each of the first three cases breaks one condition for filtering: a type other than 0, a
    // size of at least 1e-7, and more than one sample. The fourth sits exactly on the size limit
    // and is filtered, so the limit itself is included.
    const EntryCase cases[] = {
        {"filter type 0", 0, 0.1, 9, false},
        {"size below 1e-7", 1, 5e-8, 9, false},
        {"exactly one sample", 1, 0.1, 1, false},
        {"size exactly 1e-7", 1, 1e-7, 9, true},
        {"box", 1, 0.002, 9, true},
        {"gaussian", 4, 0.01, 16, true},
    };
    TextureRef texture;
    texture->SetDefinition(new CoordinateDefinition(nullptr));
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The point lies outside the unit square on purpose: u = 1.3 is clamped to 1 and v = -0.2
        // to 0. Unfiltered, the fixture then answers (1, 0, 1 * 1, 0.5).
        const QorColor colour = texture->EvaluateFiltered(1.3, -0.2, c.type, c.size, c.samples, false, false);
        if (c.filtered) {
            EXPECT_EQ(colour.a, 1.0f);
            // Every sample lies around the clamped point (1, 0) and is clamped again.
            EXPECT_NEAR(colour.r, 1.0, c.size + texture_test::kNear);
            EXPECT_NEAR(colour.g, 0.0, c.size + texture_test::kNear);
        } else {
            texture_test::ExpectColour(colour, 1.0, 0.0, 1.0, 0.5);
        }
        // In 3D the blue channel is the third coordinate instead of u squared. Here 2.0 is clamped
        // to 1, so the expected colour is the same as in 2D.
        const QorColor colour3D =
            texture->EvaluateFiltered3D(1.3, -0.2, 2.0, c.type, c.size, c.samples, false, false, false);
        if (c.filtered)
            EXPECT_EQ(colour3D.a, 1.0f);
        else
            texture_test::ExpectColour(colour3D, 1.0, 0.0, 1.0, 0.5);
    }
    // Not-a-number is turned into 0 by the clamp, which gives red 0 and blue 0 while v keeps its
    // 0.25. If it passed through, it would spread into the colour.
    texture_test::ExpectColour(texture->EvaluateFiltered(std::nan(""), 0.25, 0, 0.0, 9, false, false), 0.0, 0.25, 0.0, 0.5);
}

TEST_F(TextureTest, OwnFilterSettingsAreTheOnesPublished) {
    TextureRef texture;
    texture->SetDefinition(new CoordinateDefinition(nullptr));
    EXPECT_EQ(texture->Evaluate(0.5, 0.5).a, 1.0f); // box, 0.002, 9 samples
    // Filter settings are changed inside EditFilter, and the new values are the ones
    // GetFilterSettings and the next evaluation see. With the filter off, the fixture's alpha of
    // 0.5 comes through unchanged.
    texture->EditFilter([](QorTextureFilter& filter) { filter.SetFilterType(QorTextureFilter::kOff); });
    EXPECT_EQ(texture->GetFilterSettings().type, 0);
    texture_test::ExpectColour(texture->Evaluate(0.25, 0.5), 0.25, 0.5, 0.0625, 0.5);
    // Blue is 1.0 because the third coordinate 1.5 is clamped to 1; u squared would have been
    // 0.0625.
    texture_test::ExpectColour(texture->Evaluate3D(0.25, 0.5, 1.5), 0.25, 0.5, 1.0, 0.5);
    texture->EditFilter([](QorTextureFilter& filter) {
        filter.SetFilterType(QorTextureFilter::kQuadratic);
        filter.SetSize(0.01);
        filter.SetAcrossU(true);
    });
    // The worked case of the generic filter, reached through the texture's own settings.
    texture_test::ExpectColour(texture->Evaluate(0.0, 0.5), 0.5, 0.5, 0.4966778, 1.0);
    // Around the centre the samples balance out, so the three coordinates come back as 0.5. The
    // alpha of 1.0 is what shows that the 3D path was filtered too.
    texture_test::ExpectColour(texture->Evaluate3D(0.5, 0.5, 0.5), 0.5, 0.5, 0.5, 1.0);
}

TEST_F(TextureTest, ChunkHoldsResourceTypeIdDefinitionPreviewAndState) {
    TextureRef texture;
    auto* bitmap = new QorTextureBitmap(nullptr);
    texture->SetDefinition(bitmap);
    std::vector<uint8_t> preview(QorTexture::kPreviewBytes);
    // The cast wraps at 256: index 36 gives 252 and index 37 gives 259 - 256 = 3. Neighbouring
    // bytes differ, so a preview stored one byte off would not compare equal.
    for (size_t i = 0; i < preview.size(); ++i)
        preview[i] = static_cast<uint8_t>(i * 7);
    texture->SetPreview(preview.data());
    texture->SetPreviewState(QorTexture::kPreviewCurrent);

    const std::vector<uint8_t> bytes = SavedBytes(*texture);
    // The qualified call skips the override and measures the base resource part alone: name,
    // flags, owner node, parameter table and filter.
    const int32_t resourceSize = texture->QorResource::GetSaveSize(0);
    EXPECT_EQ(resourceSize, 506);
    // The 44116 bytes are the 44100 of the preview plus 16: the outer tag and length (8), the type
    // id (4) and the preview state (4). With 506 for the resource part and 68 for the bitmap
    // chunk, the total is 44690, or 0xAE92, the length written in the header.
    ASSERT_EQ(bytes.size(), 506u + 68u + 44116u);
    EXPECT_EQ(texture->GetSaveSize(0), resourceSize + bitmap->GetSaveSize(0) + 44116);

    // 0x5000 of 44690 bytes | 0x1110 of 506 | base chunk 0x1010 of 25: "Texture", id -1, shown,
    // persistent | owner node -1 | empty parameter table
    EXPECT_EQ(HexOf(Slice(bytes, 0, 57)), "00 50 00 00 92 AE 00 00 10 11 00 00 FA 01 00 00 "
                                          "10 10 00 00 19 00 00 00 07 00 00 00 54 65 78 74 75 72 65 "
                                          "FF FF FF FF 00 01 FF FF FF FF 00 90 00 00 0C 00 00 00 00 00 00 00");
    // The filter chunk follows the 57 bytes checked above and ends the resource part: 57 + 457 =
    // 514 = 8 + 506. The offsets below build on this one, so a change in the size of an earlier
    // part moves them all.
    EXPECT_EQ(Slice(bytes, 57, 457), SavedBytes(*texture->GetFilter()));
    // Type id 0x100, then the bitmap's own chunk.
    EXPECT_EQ(HexOf(Slice(bytes, 514, 4)), "00 01 00 00");
    EXPECT_EQ(Slice(bytes, 518, 68), SavedBytes(*bitmap));
    EXPECT_EQ(Slice(bytes, 586, 44100), preview);
    // The preview state is the last field, stored in four bytes: 586 + 44100 = 44686.
    EXPECT_EQ(HexOf(Slice(bytes, 44686, 4)), "02 00 00 00");
}

TEST_F(TextureTest, SaveLoadSaveKeepsEverything) {
    TextureRef texture;
    texture->SetName("Marble");
    auto* level = new LevelDefinition(nullptr);
    level->level = 0.375;
    // The key gives the level a second value, 0.5 at time 4, beside the stored 0.375. Inserting it
    // does not change the level, so the two can be told apart after loading.
    level->GetAnimatable().GetAt(0)->InsertKey(QorControllerKey(4.0f, 0.5));
    texture->SetDefinition(level);
    texture->EditFilter([](QorTextureFilter& filter) {
        filter.SetFilterType(QorTextureFilter::kQuartic);
        filter.SetSize(0.03);
        filter.SetAcrossV(true);
    });
    std::vector<uint8_t> preview(QorTexture::kPreviewBytes, 0x11);
    texture->SetPreview(preview.data());
    texture->SetPreviewState(QorTexture::kPreviewCurrent);
    const std::vector<uint8_t> bytes = SavedBytes(*texture);

    TextureRef loaded;
    // Load returns the number of bytes it consumed, so equality with the whole size means nothing
    // was left over. Saving the loaded texture again then has to give identical bytes.
    ASSERT_EQ(loaded->Load(BufferOf(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SavedBytes(*loaded), bytes);
    EXPECT_EQ(loaded->GetName().ToStdString(), "Marble");
    const auto definition = std::dynamic_pointer_cast<LevelDefinition>(loaded->GetDefinition());
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->level, 0.375);
    EXPECT_EQ(definition->GetOwner(), loaded.get());
    EXPECT_EQ(loaded->GetFilterSettings().type, 3);
    EXPECT_EQ(loaded->GetFilterSettings().size, 0.03);
    EXPECT_TRUE(loaded->GetFilterSettings().acrossV);
    EXPECT_EQ(loaded->GetPreviewState(), QorTexture::kPreviewCurrent);
    std::vector<uint8_t> loadedPreview(QorTexture::kPreviewBytes);
    loaded->GetPreview(loadedPreview.data());
    EXPECT_EQ(loadedPreview, preview);
    // The loaded track drives the loaded definition.
    loaded->ApplyAtTime(4.0);
    EXPECT_EQ(std::dynamic_pointer_cast<LevelDefinition>(loaded->GetDefinition())->level, 0.5);
}

// The fault: loading a type id without a descriptor dereferenced null. It is skipped by its length,
// reported, and written back unchanged.
TEST_F(TextureTest, TypeWithoutADescriptorIsSkippedReportedAndKept) {
    TextureRef source;
    auto* coordinate = new CoordinateDefinition(nullptr);
    source->SetDefinition(coordinate);
    source->SetPreviewState(QorTexture::kPreviewCurrent);
    std::vector<uint8_t> bytes = SavedBytes(*source);
    // Remembered before the extra chunk is appended, because Load should consume this much and no
    // more.
    const size_t textureSize = bytes.size();
    // A second chunk behind it shows the reader continues at the right place.
    bytes.insert(bytes.end(), {0x00, 0x50, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00});

    QorEventManager log;
    QorMessageManager bus(&log);
    // Loading reports its error through the global bus, and this one writes to the local log. The
    // pointer has to be cleared at the end because both are locals of this test.
    QorMessageManager::SetGlobal(&bus);
    // A registered type whose class is not built: every built-in type has its class.
    const QorTextureTypeDescriptor unbuiltType{"2D Unbuilt",        0x7F03,      0x7F03, QorTextureDescriptor::k2D,
                                               "QorTextureUnbuilt", "2dunbuilt", nullptr};
    // A registry without the fixture types, so the id 0x7F01 in the saved bytes has no descriptor
    // here.
    QorTextureRegistry builtInOnly;
    builtInOnly.RegisterBuiltInTypes();
    builtInOnly.Register(&unbuiltType);
    QorTextureRegistry::Install(&builtInOnly);

    TextureRef loaded;
    EXPECT_EQ(loaded->Load(BufferOf(bytes), 0), static_cast<int>(textureSize));
    EXPECT_EQ(loaded->GetDefinition(), nullptr);
    // The id of the definition that could not be read is kept beside the null definition. The
    // preview state, stored after the skipped chunk, is still read correctly.
    EXPECT_EQ(loaded->GetUnreadTypeId(), CoordinateDefinition::kTypeId);
    EXPECT_EQ(loaded->GetPreviewState(), QorTexture::kPreviewCurrent);
    texture_test::ExpectColour(loaded->Evaluate(0.5, 0.5), 0, 0, 0, 1);
    // One event is expected: its code is the type id as a number and its data the same id as
    // hexadecimal text.
    ASSERT_EQ(log.GetCount(), 1);
    EXPECT_EQ(log.GetEvent(0).GetType(), QOR_EVENT_ERROR);
    EXPECT_EQ(log.GetEvent(0).GetCode(), CoordinateDefinition::kTypeId);
    EXPECT_EQ(log.GetEvent(0).GetDescription().ToStdString(), "Texture type not available");
    EXPECT_EQ(log.GetEvent(0).GetData().ToStdString(), "0x7F01");
    // The skipped definition is written back as it was read, so saving a scene does not lose a
    // texture type that this registry lacks.
    EXPECT_EQ(SavedBytes(*loaded), Slice(bytes, 0, textureSize));

    // Copies keep it too; a definition installed later replaces it.
    TextureRef copy;
    copy->CopyFrom(*loaded);
    EXPECT_EQ(copy->GetUnreadTypeId(), CoordinateDefinition::kTypeId);
    copy->SetDefinition(new QorTextureBitmap(nullptr));
    // -1 means that no unread definition is held. Installing a definition drops the kept bytes,
    // otherwise the next save would have two candidates.
    EXPECT_EQ(copy->GetUnreadTypeId(), -1);

    // A registered type whose class is not built goes the same way.
    std::vector<uint8_t> noise = Slice(bytes, 0, textureSize);
    // The type id follows the 8 header bytes and the resource part. For this texture that is 8 +
    // 506 = 514.
    const size_t typeIdAt = static_cast<size_t>(source->QorResource::GetSaveSize(0)) + 8;
    // The two low bytes, low one first, turn the id 0x7F01 into 0x7F03. The other bytes stay, so
    // the length still matches and the definition chunk can be skipped as before.
    noise[typeIdAt] = 0x03;
    noise[typeIdAt + 1] = 0x7F;
    TextureRef unbuilt;
    EXPECT_EQ(unbuilt->Load(BufferOf(noise), 0), static_cast<int>(textureSize));
    EXPECT_EQ(unbuilt->GetUnreadTypeId(), 0x7F03);
    EXPECT_EQ(SavedBytes(*unbuilt), noise);

    QorMessageManager::SetGlobal(nullptr);
}

TEST_F(TextureTest, DamagedChunkFailsKeepingDefinitionAndPreview) {
    TextureRef source;
    source->SetDefinition(new LevelDefinition(nullptr));
    std::vector<uint8_t> bytes = SavedBytes(*source);

    TextureRef texture;
    // Source and target hold different definition types, so a failed load that had already
    // installed something would be noticed.
    auto* kept = new CoordinateDefinition(nullptr);
    texture->SetDefinition(kept);
    texture->SetPreviewState(QorTexture::kPreviewCurrent);
    // Cut inside the preview, the length made to match: the chunk is whole, its content is not.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 100);
    // Bytes 4 to 7 hold the chunk length. Without this correction the load would fail for a length
    // beyond the buffer and never reach the short content. The 100 missing bytes are the 4 of the
    // state and the last 96 of the preview.
    const uint32_t length = static_cast<uint32_t>(cut.size());
    std::memcpy(&cut[4], &length, 4);
    EXPECT_EQ(texture->Load(BufferOf(cut), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(texture->GetDefinition().get(), kept);
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewCurrent);
    ASSERT_NE(texture->GetFilter(), nullptr);

    // Another tag is skipped whole.
    std::vector<uint8_t> other = bytes;
    // The tag becomes 0x5100. A foreign tag is no error: Load returns the full chunk length so
    // that the caller can step over it, and the texture stays as it was.
    other[1] = 0x51;
    EXPECT_EQ(texture->Load(BufferOf(other), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(texture->GetDefinition().get(), kept);
}

TEST_F(TextureTest, CopiesCloneTheDefinitionButNotThePreview) {
    TextureRef source;
    source->SetName("Granite");
    auto* level = new LevelDefinition(nullptr);
    level->level = 0.125;
    source->SetDefinition(level);
    source->EditFilter([](QorTextureFilter& filter) { filter.SetSamples(25); });
    std::vector<uint8_t> white(QorTexture::kPreviewBytes, 0xFF);
    source->SetPreview(white.data());
    source->SetPreviewState(QorTexture::kPreviewCurrent);

    // Clone returns a base resource pointer, which the reference takes over after the cast. Its
    // argument becomes the owner node id of the copy.
    TextureRef clone(static_cast<QorTexture*>(source->Clone(12)));
    EXPECT_EQ(clone->GetName().ToStdString(), "Granite");
    EXPECT_EQ(clone->GetOwnerNodeId(), 12);
    EXPECT_EQ(clone->GetFilterSettings().samples, 25);
    const auto copied = std::dynamic_pointer_cast<LevelDefinition>(clone->GetDefinition());
    ASSERT_NE(copied, nullptr);
    // The copy must have a definition object of its own that names the clone as owner. A shared
    // one would let an edit of one texture reach the other.
    EXPECT_NE(copied.get(), level);
    EXPECT_EQ(copied->level, 0.125);
    EXPECT_EQ(copied->GetOwner(), clone.get());
    // The clone starts undrawn: the source's white preview and its state are not taken, so it
    // shows the grey of a new texture.
    EXPECT_EQ(clone->GetPreviewState(), QorTexture::kPreviewNew);
    std::vector<uint8_t> preview(QorTexture::kPreviewBytes);
    clone->GetPreview(preview.data());
    EXPECT_EQ(preview, std::vector<uint8_t>(44100, 0x80));
    EXPECT_NE(clone->GetFilter(), source->GetFilter());

    // CopyFrom onto a drawn texture leaves its own preview and state.
    TextureRef drawn;
    std::vector<uint8_t> black(QorTexture::kPreviewBytes, 0x00);
    drawn->SetPreview(black.data());
    drawn->SetPreviewState(QorTexture::kPreviewCurrent);
    // CopyFrom differs from Clone in that the target may already have a preview. The definition is
    // replaced, while the black preview and its state remain.
    drawn->CopyFrom(*source);
    EXPECT_EQ(drawn->GetPreviewState(), QorTexture::kPreviewCurrent);
    drawn->GetPreview(preview.data());
    EXPECT_EQ(preview, black);
    EXPECT_EQ(std::dynamic_pointer_cast<LevelDefinition>(drawn->GetDefinition())->level, 0.125);
}

TEST_F(TextureTest, AnimationOfFilterAndDefinitionOverTime) {
    TextureRef texture;
    auto* level = new LevelDefinition(nullptr);
    texture->SetDefinition(level);
    texture->EditFilter([](QorTextureFilter& filter) {
        filter.SetFilterType(QorTextureFilter::kOff);
        // Track 0 of the filter's table is the size. It runs from 0.0 at time 0 to 0.1 at time 10,
        // so halfway, at time 5, it gives 0.05.
        QorController* size = filter.GetParameterTable().GetAt(0);
        size->InsertKey(QorControllerKey(0.0f, 0.0));
        size->InsertKey(QorControllerKey(10.0f, 0.1));
    });
    level->GetAnimatable().GetAt(0)->InsertKey(QorControllerKey(0.0f, 0.0));
    level->GetAnimatable().GetAt(0)->InsertKey(QorControllerKey(10.0f, 1.0));

    // Set to a value that the track does not give at the times applied below (0.5 and 1.0), so a
    // change to the held definition would be visible.
    level->level = 0.25;

    EXPECT_TRUE(texture->HasKeyAt(10.0));
    EXPECT_FALSE(texture->HasKeyAt(5.0));
    // This reference keeps the old definition alive after the swap. Without it the comparison
    // below would read a freed object.
    const std::shared_ptr<QorTextureDefinition> held = texture->GetDefinition();
    texture->ApplyAtTime(5.0);
    EXPECT_NEAR(texture->GetFilterSettings().size, 0.05, 1e-12);
    // The fixture puts its level into red, green and blue. At time 5 the track gives half of 1.0.
    texture_test::ExpectColour(texture->Evaluate(0.5, 0.5), 0.5, 0.5, 0.5, 1.0);
    // The change arrived on a copy that was swapped in; the old definition is as it was.
    EXPECT_NE(texture->GetDefinition(), held);
    EXPECT_EQ(static_cast<LevelDefinition*>(held.get())->level, 0.25);
    texture->ApplyAtTime(10.0);
    texture_test::ExpectColour(texture->Evaluate(0.5, 0.5), 1.0, 1.0, 1.0, 1.0);

    // Keys at the current time on the filter's tracks and the definition's.
    QorAnimationTime::Get().SetCurrentTime(20.0);
    texture->SetKeysAtCurrentTime();
    // Track 4 had no keys before. It gets one at time 20 as well, so setting keys is not limited
    // to tracks that are already animated.
    EXPECT_TRUE(texture->GetFilter()->GetParameterTable().GetAt(4)->HasKeyAt(20.0));
    EXPECT_TRUE(texture->GetDefinition()->GetAnimatable().GetAt(0)->HasKeyAt(20.0));
    EXPECT_TRUE(texture->HasKeyAt(20.0));
    // The animation time is shared by the whole process, so it is set back for the tests that
    // follow.
    QorAnimationTime::Get().SetCurrentTime(0.0);

    // A definition without keys is not copied.
    TextureRef still;
    auto* coordinate = new CoordinateDefinition(nullptr);
    still->SetDefinition(coordinate);
    still->ApplyAtTime(3.0);
    // The same pointer shows that no copy was made: with no keys there is nothing to apply, and
    // the swap is avoided.
    EXPECT_EQ(still->GetDefinition().get(), coordinate);
}

TEST_F(TextureTest, EditsAreMadeOnACopyThatIsSwappedIn) {
    TextureRef texture;
    auto* level = new LevelDefinition(nullptr);
    level->level = 0.25;
    texture->SetDefinition(level);
    const std::shared_ptr<QorTextureDefinition> held = texture->GetDefinition();
    // The callback receives a duplicate and not the installed definition. Returning true installs
    // it with the texture as owner; returning false discards it, and EditDefinition passes that
    // answer on.
    EXPECT_TRUE(texture->EditDefinition([](QorTextureDefinition& copy) {
        static_cast<LevelDefinition&>(copy).level = 0.75;
        return true;
    }));
    // An evaluation that still holds the old one reads it whole and safely.
    EXPECT_EQ(held.get(), level);
    EXPECT_EQ(level->level, 0.25);
    EXPECT_EQ(std::dynamic_pointer_cast<LevelDefinition>(texture->GetDefinition())->level, 0.75);
    EXPECT_EQ(texture->GetDefinition()->GetOwner(), texture.get());

    EXPECT_FALSE(texture->EditDefinition([](QorTextureDefinition&) { return false; }));
    EXPECT_EQ(std::dynamic_pointer_cast<LevelDefinition>(texture->GetDefinition())->level, 0.75);
    TextureRef empty;
    // Without a definition there is nothing to duplicate, so the result is false even though the
    // callback would answer true.
    EXPECT_FALSE(empty->EditDefinition([](QorTextureDefinition&) { return true; }));
}

// One script line with its outcome. The result is 1 for a word that was accepted, 0 for a word the
// definition does not know and -1 for a bad value. The level is what the texture's current
// definition holds afterwards.
struct TextureWordCase {
    const char* line;
    bool test;
    int result;
    const char* text;
    double level;
};

TEST_F(TextureTest, ScriptWordsOfTheDefinitionAreSwappedInWhenApplied) {
    // With test set, the line is checked but not applied: the second case returns 1 like the
    // first, yet the level stays at 0.25. An unknown word also leaves the prepared text "Success"
    // alone; a bad value replaces it.
    const TextureWordCase cases[] = {
        {"level 0.75", false, 1, "Success", 0.75},
        {"level 0.75", true, 1, "Success", 0.25},
        {"level red", false, -1, "Float value expected.", 0.25},
        {"colour 1", false, 0, "Success", 0.25},
    };
    for (const TextureWordCase& c : cases) {
        SCOPED_TRACE(c.line);
        TextureRef texture;
        auto* level = new LevelDefinition(nullptr);
        level->level = 0.25;
        texture->SetDefinition(level);
        const std::shared_ptr<QorTextureDefinition> held = texture->GetDefinition();
        script_test::TokenizedLine tokens(c.line);
        QorScriptContext context(&tokens.line, c.test, QorString("Success"));
        EXPECT_EQ(texture->ScriptSetDefinition(context), c.result);
        EXPECT_EQ(context.GetText().ToStdString(), c.text);
        EXPECT_NEAR(std::dynamic_pointer_cast<LevelDefinition>(texture->GetDefinition())->level, c.level, 1e-12);
        // The definition installed before the script ran keeps 0.25 in all the cases, even when
        // the word was applied, because the change goes to a copy. The reference in held keeps
        // this pointer valid.
        EXPECT_EQ(level->level, 0.25);
    }
}

TEST_F(TextureTest, TextureFileImageRoundTripsAndRefusesOthers) {
    TextureRef texture;
    texture->SetName("Saved");
    texture->SetDefinition(new LevelDefinition(nullptr));
    const std::vector<uint8_t> file = texture->SaveFileImage();
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(HexOf(Slice(file, 0, 4)), "59 56 54 31"); // "YVT1"
    // Bytes 4 to 7 hold the length of the chunk that follows, without the 8 bytes of magic and
    // length. The rest of the file is exactly the bytes a plain save gives.
    uint32_t length = 0;
    std::memcpy(&length, &file[4], 4);
    EXPECT_EQ(length, file.size() - 8);
    EXPECT_EQ(Slice(file, 8, length), SavedBytes(*texture));

    TextureRef loaded;
    EXPECT_TRUE(loaded->LoadFileImage(file.data(), file.size()));
    EXPECT_EQ(loaded->GetName().ToStdString(), "Saved");
    EXPECT_NE(std::dynamic_pointer_cast<LevelDefinition>(loaded->GetDefinition()), nullptr);

    std::vector<uint8_t> wrongMagic = file;
    // The magic becomes "YVT2". The next three calls cover a file one byte shorter than its length
    // field says, one too short to hold the 8-byte header, and no data at all. Each is refused
    // with false.
    wrongMagic[3] = '2';
    EXPECT_FALSE(loaded->LoadFileImage(wrongMagic.data(), wrongMagic.size()));
    EXPECT_FALSE(loaded->LoadFileImage(file.data(), file.size() - 1));
    EXPECT_FALSE(loaded->LoadFileImage(file.data(), 7));
    EXPECT_FALSE(loaded->LoadFileImage(nullptr, 0));
}

TEST_F(TextureTest, SceneReadingCreatesTexturesAndFilterBlocks) {
    // Scene reading knows a resource only by its kind and a parameter block by its tag. Both must
    // lead to the concrete class, which the registrations in SetUp provide.
    std::unique_ptr<QorResource> resource(QorResourceManager::CreateResource(QorResource::kTexture, nullptr));
    ASSERT_NE(dynamic_cast<QorTexture*>(resource.get()), nullptr);
    std::unique_ptr<QorResourceParameters> block(QorResourceManager::CreateParameterBlock(0x1410));
    ASSERT_NE(dynamic_cast<QorTextureFilter*>(block.get()), nullptr);

    QorResourceManager saved(nullptr);
    auto* texture = new QorTexture();
    texture->SetName("Filed");
    auto* level = new LevelDefinition(nullptr);
    level->level = 0.625;
    texture->SetDefinition(level);
    // The manager assigns the id and saves it with the scene, so the same id finds the texture in
    // the second manager.
    const int32_t id = saved.Add(texture);
    const std::vector<uint8_t> bytes = SavedBytes(saved);

    QorResourceManager loaded(nullptr);
    ASSERT_EQ(loaded.Load(BufferOf(bytes), 0), static_cast<int>(bytes.size()));
    auto* found = dynamic_cast<QorTexture*>(loaded.Find(id, false));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetName().ToStdString(), "Filed");
    // The level arrives through three layers: the manager creates the texture, the texture finds
    // the definition's type in the installed registry, and the definition reads its own value.
    EXPECT_EQ(std::dynamic_pointer_cast<LevelDefinition>(found->GetDefinition())->level, 0.625);
    EXPECT_EQ(SavedBytes(loaded), bytes);
}

// A derived texture that reaches itself, directly or through another, stops after eight levels,
// and the innermost answers opaque black.
TEST_F(TextureTest, SelfReferenceStopsAtEightLevels) {
    TextureRef texture;
    texture->SetDefinition(new DerivedDefinition(nullptr, texture.get()));
    texture->EditFilter([](QorTextureFilter& filter) { filter.SetFilterType(QorTextureFilter::kOff); });
    // The derived fixture adds 1 to the red of its source. Eight levels on top of the innermost
    // black, which has red 0, give 8; green and blue stay 0.
    texture_test::ExpectColour(texture->Evaluate(0.5, 0.5), 8.0, 0.0, 0.0, 1.0);
    // Filtered at the top only: every sample went eight levels deep.
    texture->EditFilter([](QorTextureFilter& filter) { filter.SetFilterType(QorTextureFilter::kBox); });
    // The average of equal samples is again 8. If the inner levels were filtered as well, nine
    // samples at each of eight levels would multiply to 9^8, about 43 million evaluations.
    texture_test::ExpectColour(texture->Evaluate(0.5, 0.5), 8.0, 0.0, 0.0, 1.0);
    // The nesting depth is a static counter, so it has to return to 0 after each evaluation. A
    // leftover level would make later evaluations stop too early.
    EXPECT_EQ(QorTextureDefinition::GetNestingDepth(), 0);

    TextureRef a;
    TextureRef b;
    a->SetDefinition(new DerivedDefinition(nullptr, b.get()));
    b->SetDefinition(new DerivedDefinition(nullptr, a.get()));
    // The two textures call each other in turn, four levels each. The limit counts the whole chain
    // and not the visits to one texture, so the sum is 8 again.
    texture_test::ExpectColour(a->EvaluateFiltered(0.5, 0.5, 0, 0.0, 1, false, false), 8.0, 0.0, 0.0, 1.0);
}

TEST_F(TextureTest, SourceInsideADerivedTextureIsNotFiltered) {
    TextureRef source;
    source->SetDefinition(new CoordinateDefinition(nullptr));
    TextureRef derived;
    derived->SetDefinition(new DerivedDefinition(nullptr, source.get()));
    derived->EditFilter([](QorTextureFilter& filter) { filter.SetFilterType(QorTextureFilter::kOff); });
    // The source's own box filter is on, but inside the derived texture its answer keeps alpha 0.5.
    texture_test::ExpectColour(derived->Evaluate(0.25, 0.5), 1.25, 0.5, 0.0625, 0.5);
    // Evaluated directly, the same source is filtered again, so the nested evaluation has not
    // changed its settings.
    EXPECT_EQ(source->Evaluate(0.25, 0.5).a, 1.0f);
}

// Undo of texture changes, performed by the shading subsystem's undo agent.
class TextureUndoTest : public TextureTest {
protected:
    // The base fixture goes first so that the registry is installed. The definitions then get the
    // history that RecordUndo writes to, and the agent gets its services before it joins the bus,
    // where undo requests can reach it.
    void SetUp() override {
        TextureTest::SetUp();
        QorTextureDefinition::SetHistoryManager(&history);
        agent.SetServices(&history, &agentResources);
        agent.JoinBus(recorder.Bus());
    }
    // Runs in the reverse order. The agent leaves the bus and the static history pointer is
    // cleared while the members they refer to still exist.
    void TearDown() override {
        agent.JoinBus(nullptr);
        QorTextureDefinition::SetHistoryManager(nullptr);
        TextureTest::TearDown();
    }
    // Answers -1.0 when the texture has no definition or one of another type, a value that no test
    // here uses as a level. A failed undo then shows as a wrong number instead of a crash.
    double Level(const TextureRef& texture) const {
        const auto definition = std::dynamic_pointer_cast<LevelDefinition>(texture->GetDefinition());
        return definition != nullptr ? definition->level : -1.0;
    }
    // Keeps the three texture messages in the order they were sent and leaves out other traffic on
    // the bus, so a test can compare the complete list.
    std::vector<vantor_test::SentMessage> TextureMessages() const {
        std::vector<vantor_test::SentMessage> found;
        for (const auto& message : recorder.messages)
            if (message.id == QOR_MESSAGE_TEXTURE_CHANGED || message.id == QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_TYPE ||
                message.id == QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_DEFINITION)
                found.push_back(message);
        return found;
    }

    vantor_test::BusRecorder recorder;
    // Built on the recorder's bus, so the recorder must be declared before it. The agent comes
    // last and is destroyed first, while the history and resources it was given still exist.
    QorHistoryManager history{recorder.Bus()};
    QorResourceManager agentResources{nullptr};
    QorShaderUndoRedoAgent agent;
};

TEST_F(TextureUndoTest, DefinitionChangeUndoesAndRedoes) {
    TextureRef texture;
    texture->SetName("Sky");
    auto* level = new LevelDefinition(nullptr);
    level->level = 0.25;
    texture->SetDefinition(level);
    QorResourceManager manager(nullptr);
    const int32_t id = manager.Add(texture.get());

    // As a panel does: record, then change.
    texture->GetDefinition()->RecordUndo();
    texture->EditDefinition([](QorTextureDefinition& copy) {
        static_cast<LevelDefinition&>(copy).level = 0.75;
        return true;
    });
    ASSERT_EQ(history.GetUndoCount(), 1);

    history.Undo();
    // Undo puts the recorded definition back with this texture as its owner and leaves a redo
    // record of the same kind, 58, for the state it replaced.
    EXPECT_EQ(Level(texture), 0.25);
    EXPECT_EQ(texture->GetDefinition()->GetOwner(), texture.get());
    ASSERT_EQ(history.GetRedoCount(), 1);
    EXPECT_EQ(history.GetRedoAt(0)->GetKind(), 58);
    EXPECT_EQ(history.GetRedoAt(0)->GetDescription().ToStdString(), "Texture Defintion Change - Sky");
    // The change message carries the texture's id and goes out before the request to update the
    // definition, whose last field is 0. The order is part of the comparison.
    const std::vector<vantor_test::SentMessage> expected = {
        {"QorShaderUndoRedoAgent", QOR_MESSAGE_TEXTURE_CHANGED, 255, id},
        {"QorShaderUndoRedoAgent", QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_DEFINITION, 255, 0},
    };
    EXPECT_EQ(TextureMessages(), expected);

    history.Redo();
    EXPECT_EQ(Level(texture), 0.75);
    // Redo moves the record back, one to undo and none to redo. The second undo then shows that
    // the replaced state was recorded again and the pair can be repeated.
    EXPECT_EQ(history.GetUndoCount(), 1);
    EXPECT_EQ(history.GetRedoCount(), 0);
    history.Undo();
    EXPECT_EQ(Level(texture), 0.25);
    manager.Clear();
}

TEST_F(TextureUndoTest, TypeChangeUndoesAndRedoes) {
    TextureRef texture;
    texture->SetName("Floor");
    auto* level = new LevelDefinition(nullptr);
    level->level = 0.375;
    texture->SetDefinition(level);

    // As the editor does: the record takes the replaced definition, a new type is installed.
    auto* record = new QorHistoryRecord(56, QorString("Texture Type Change - ") + texture->GetName());
    record->SetResource(0, texture.get());
    // The record needs a duplicate of its own, because the installed definition is about to be
    // replaced and may be released. It must be taken before SetDefinition.
    record->SetDefinitionCopy(0, texture->GetDefinition()->Duplicate(texture.get()));
    history.PushUndo(record);
    texture->SetDefinition(coordinateType.Create(texture.get()));
    // Filter type 0 leaves the fixture's alpha at 0.5, which proves that the new type is answering
    // before the undo is tried.
    texture_test::ExpectColour(texture->EvaluateFiltered(0.25, 0.5, 0, 0.0, 1, false, false), 0.25, 0.5, 0.0625, 0.5);

    history.Undo();
    EXPECT_EQ(Level(texture), 0.375);
    ASSERT_EQ(history.GetRedoCount(), 1);
    EXPECT_EQ(history.GetRedoAt(0)->GetKind(), 56);
    // Kind 56 ends with the message for a changed type, where kind 58 above ends with the one for
    // a changed definition.
    EXPECT_EQ(TextureMessages().back().id, QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_TYPE);
    history.Redo();
    // Redo has to bring back the other class and not only other values, hence the cast to the
    // coordinate type. The last undo returns to the level type with its 0.375 intact.
    EXPECT_NE(std::dynamic_pointer_cast<CoordinateDefinition>(texture->GetDefinition()), nullptr);
    history.Undo();
    EXPECT_EQ(Level(texture), 0.375);
}

} // namespace
