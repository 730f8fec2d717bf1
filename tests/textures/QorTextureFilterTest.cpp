/*
 * Checks the filter settings block against a stored byte block and through its animation tracks.
 * The block is compared in both directions: a filter set up by hand must save to exactly those
 * bytes, and those bytes must load back into the same fields. Several tests insert a key into a
 * track and call ApplyAtTime, because a changed field shows that the track points at the fields of
 * that very object, also after a load or a clone. Other tests damage the block or change its tag
 * to see which offset Load returns and which fields survive.
 */
#include "QorTextureTestSupport.h"

#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "support/TestFiles.h"
#include "textures/QorTextureFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using texture_test::HexOf;
using texture_test::SavedBytes;
using vantor_test::Hex;

// Type 4, size 0.25, 16 samples, across U and W: the block as stored, field by field.
const std::string kGaussianBlock =
    "10 14 00 00 C9 01 00 00 "             // 0x1410, 457 bytes
    "00 14 00 00 AE 01 00 00 "             // base block 0x1400, 430 bytes
    "00 90 00 00 A6 01 00 00 05 00 00 00 " // parameter table, 422 bytes, five tracks
    // "Filter Size": double, black, 0 .. 0.5, controls 2745 and 2744, no flags, no keys, room for 4
    "00 91 00 00 4F 00 00 00 0B 00 00 00 46 69 6C 74 65 72 20 53 69 7A 65 "
    "03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 E0 3F B9 0A 00 00 B8 0A 00 00 00 00 00 00 00 00 00 00 04 00 00 00 "
    // "Filter Samples": int, 1 .. 256, controls 2743 and 1745
    "00 91 00 00 52 00 00 00 0E 00 00 00 46 69 6C 74 65 72 20 53 61 6D 70 6C 65 73 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F "
    "00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 70 40 B7 0A 00 00 D1 06 00 00 00 00 00 00 00 00 00 00 04 00 00 00 "
    // "Filter Across U": bool, 0 .. 1, control 1714
    "00 91 00 00 53 00 00 00 0F 00 00 00 46 69 6C 74 65 72 20 41 63 72 6F 73 73 20 55 "
    "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F B2 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 "
    // "Filter Across V": control 1720
    "00 91 00 00 53 00 00 00 0F 00 00 00 46 69 6C 74 65 72 20 41 63 72 6F 73 73 20 56 "
    "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F B8 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 "
    // "Filter Across W": control 1721
    "00 91 00 00 53 00 00 00 0F 00 00 00 46 69 6C 74 65 72 20 41 63 72 6F 73 73 20 57 "
    "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F B9 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 "
    // type 4, size 0.25, samples 16, across U 1, V 0, W 1
    "04 00 00 00 00 00 00 00 00 00 D0 3F 10 00 00 00 01 00 01";

// Sets the values that the stored block holds. Across V is left alone, so it must still be false
// by default for the bytes to match.
void MakeGaussian(QorTextureFilter& filter) {
    filter.SetFilterType(QorTextureFilter::kGaussian);
    filter.SetSize(0.25);
    filter.SetSamples(16);
    filter.SetAcrossU(true);
    filter.SetAcrossW(true);
}

// The expected numbers are written out, not taken from the class, because the failed and skipped
// loads below are recognised by these same values: type 1, size 0.002, 9 samples.
TEST(QorTextureFilterTest, NewBlockHasTheDefaults) {
    const QorTextureFilter filter;
    const QorTextureFilterSettings settings = filter.GetSettings();
    EXPECT_EQ(settings.type, 1);
    EXPECT_EQ(settings.size, 0.002);
    EXPECT_EQ(settings.samples, 9);
    EXPECT_FALSE(settings.acrossU);
    EXPECT_FALSE(settings.acrossV);
    EXPECT_FALSE(settings.acrossW);
}

// The order matters as well as the content: other tests here reach the tracks by index, 0 for
// size, 1 for samples and 2 to 4 for across U, V and W.
TEST(QorTextureFilterTest, FiveTracksInOrderWithTheirRangesAndControls) {
    struct Track {
        const char* name;
        int32_t valueType;
        double minimum, maximum, reset;
        int32_t edit, slider;
    };
    // The size track resets to 0.2, not to the field's default of 0.002.
    const Track expected[] = {
        {"Filter Size", QorController::kTypeDouble, 0.0, 0.5, 0.2, 2745, 2744},
        {"Filter Samples", QorController::kTypeInt, 1.0, 256.0, 9.0, 2743, 1745},
        {"Filter Across U", QorController::kTypeBool, 0.0, 1.0, 0.0, 1714, 0},
        {"Filter Across V", QorController::kTypeBool, 0.0, 1.0, 0.0, 1720, 0},
        {"Filter Across W", QorController::kTypeBool, 0.0, 1.0, 0.0, 1721, 0},
    };
    QorTextureFilter filter;
    const QorAnimatable& table = filter.GetParameterTable();
    ASSERT_EQ(table.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        // Adds the track's name to a failure message, since the checks in the loop are otherwise
        // the same for five tracks.
        SCOPED_TRACE(expected[i].name);
        const QorController* track = table.GetAt(i);
        EXPECT_EQ(track->GetName().ToStdString(), expected[i].name);
        EXPECT_EQ(track->GetValueType(), expected[i].valueType);
        EXPECT_EQ(track->GetMinimum(), expected[i].minimum);
        EXPECT_EQ(track->GetMaximum(), expected[i].maximum);
        EXPECT_EQ(track->GetDefault(), expected[i].reset);
        EXPECT_EQ(track->GetEditControlId(), expected[i].edit);
        EXPECT_EQ(track->GetSliderControlId(), expected[i].slider);
        EXPECT_EQ(track->GetColor().r, 0.0f);
        EXPECT_EQ(track->GetColor().g, 0.0f);
        EXPECT_EQ(track->GetColor().b, 0.0f);
    }
    // Bound to the fields: a key written at a time lands in the field.
    table.GetAt(0)->InsertKey(QorControllerKey(0.0f, 0.125));
    // Keys carry doubles whatever the track's type is. Here 25.0 must arrive in an int field as
    // 25, and the 1.0 below must arrive in a bool field as true.
    table.GetAt(1)->InsertKey(QorControllerKey(0.0f, 25.0));
    table.GetAt(3)->InsertKey(QorControllerKey(0.0f, 1.0));
    // Inserting a key is followed by an explicit apply; the fields are read after this call.
    filter.ApplyAtTime(0.0);
    EXPECT_EQ(filter.GetSize(), 0.125);
    EXPECT_EQ(filter.GetSamples(), 25);
    EXPECT_TRUE(filter.GetAcrossV());
}

TEST(QorTextureFilterTest, SavesTheGoldenBytes) {
    QorTextureFilter filter;
    MakeGaussian(filter);
    EXPECT_EQ(filter.GetSaveSize(0), 457);
    // The 27 bytes on top of the base block are the chunk header (8), type (4), size (8), samples
    // (4) and the three across bytes (3), so 430 + 27 = 457.
    EXPECT_EQ(filter.GetSaveSize(0), filter.QorResourceParameters::GetSaveSize(0) + 27);
    // Both sides are turned into hex text so that a mismatch prints readable bytes.
    EXPECT_EQ(HexOf(SavedBytes(filter)), HexOf(Hex(kGaussianBlock)));
}

TEST(QorTextureFilterTest, LoadsTheGoldenBytesAndBindsTheTracksAgain) {
    const std::vector<uint8_t> bytes = Hex(kGaussianBlock);
    QorTextureFilter filter;
    // Load returns the offset where the chunk ends, so a chunk of 457 bytes read from offset 0
    // gives 457.
    ASSERT_EQ(filter.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), 457);
    EXPECT_EQ(filter.GetFilterType(), 4);
    EXPECT_EQ(filter.GetSize(), 0.25);
    EXPECT_EQ(filter.GetSamples(), 16);
    EXPECT_TRUE(filter.GetAcrossU());
    EXPECT_FALSE(filter.GetAcrossV());
    EXPECT_TRUE(filter.GetAcrossW());
    EXPECT_EQ(HexOf(SavedBytes(filter)), HexOf(bytes));

    // The stored tracks have no keys. This key has to move the size from the loaded 0.25 to 0.375,
    // which works only if the loaded track is tied to this filter's field.
    filter.GetParameterTable().GetAt(0)->InsertKey(QorControllerKey(0.0f, 0.375));
    filter.ApplyAtTime(0.0);
    EXPECT_EQ(filter.GetSize(), 0.375);
}

TEST(QorTextureFilterTest, ChunkOfAnotherTagIsSkippedAndDamageFailsKeepingTheFields) {
    std::vector<uint8_t> bytes = Hex(kGaussianBlock);
    // The tag is stored low byte first, so this one byte turns 0x1410 into 0x1420. The length
    // stays 457, and that is how Load can step over the chunk and still return its end.
    bytes[0] = 0x20; // tag 0x1420
    QorTextureFilter skipped;
    EXPECT_EQ(skipped.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), 457);
    EXPECT_EQ(skipped.GetFilterType(), 1);
    EXPECT_EQ(skipped.GetSize(), 0.002);

    // The chunk ends inside the three across bytes.
    std::vector<uint8_t> cut = Hex(kGaussianBlock);
    // Cutting two bytes leaves 455, or 0x1C7, so the length bytes become C7 01. With the length
    // matching the buffer, the chunk header itself is consistent and the base block of 430 bytes
    // is still whole; the data runs out after across U.
    cut.resize(cut.size() - 2);
    cut[4] = static_cast<uint8_t>(cut.size());
    cut[5] = static_cast<uint8_t>(cut.size() >> 8);
    QorTextureFilter damaged;
    EXPECT_EQ(damaged.Load(QorLoadBuffer(cut.data(), static_cast<int32_t>(cut.size())), 0), QOR_LOAD_FAILED);
    // Type and samples lie before the cut and hold 4 and 16 there, yet the defaults must remain: a
    // failed load may not leave the fields half filled.
    EXPECT_EQ(damaged.GetFilterType(), 1);
    EXPECT_EQ(damaged.GetSamples(), 9);
}

TEST(QorTextureFilterTest, CloneCopiesFieldsAndKeysAndDrivesItsOwnFields) {
    QorTextureFilter filter;
    MakeGaussian(filter);
    // The key makes the track data part of the comparison, and it later tells the two objects
    // apart: at time 10 the samples become 64 in the clone, while the original keeps 16.
    filter.GetParameterTable().GetAt(1)->InsertKey(QorControllerKey(10.0f, 64.0));
    std::unique_ptr<QorResourceParameters> clone(filter.Clone());
    // Clone returns the base class, so the cast also checks that the clone has the derived type.
    auto* copy = dynamic_cast<QorTextureFilter*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(HexOf(SavedBytes(*copy)), HexOf(SavedBytes(filter)));
    copy->ApplyAtTime(10.0);
    EXPECT_EQ(copy->GetSamples(), 64);
    EXPECT_EQ(filter.GetSamples(), 16);
}

TEST(QorTextureFilterTest, ScriptAndDisplayNamesOfTheFiveTypes) {
    const char* const script[] = {"off", "box", "quadratic", "quartic", "gaussian"};
    const char* const display[] = {"Off", "Box Filter", "Quadratic Filter", "Quartic Filter", "Gaussian Filter"};
    // The type number is the index into both name lists, from 0 for off to 4 for gaussian, and the
    // script name must lead back to the same number.
    for (int32_t type = 0; type < 5; ++type) {
        EXPECT_STREQ(QorTextureFilter::GetTypeScriptName(type), script[type]);
        EXPECT_STREQ(QorTextureFilter::GetTypeDisplayName(type), display[type]);
        EXPECT_EQ(QorTextureFilter::FindTypeByScriptName(script[type]), type);
    }
    // The lookup by script name ignores case and answers -1 for an unknown word. The two lookups
    // by number answer an empty string, not null, on either side of the range 0 to 4.
    EXPECT_EQ(QorTextureFilter::FindTypeByScriptName("GAUSSIAN"), 4);
    EXPECT_EQ(QorTextureFilter::FindTypeByScriptName("cubic"), -1);
    EXPECT_STREQ(QorTextureFilter::GetTypeScriptName(5), "");
    EXPECT_STREQ(QorTextureFilter::GetTypeDisplayName(-1), "");
}

} // namespace
