/*
 * Checks the 2D and 3D checker textures, which split each axis in two and fill the resulting
 * fields with a colour or another texture. Evaluation first picks the field under the point, then
 * answers its colour or asks its texture, found by id among the registered sources. The tests
 * therefore register a source before they point a field at its id. Other tests cover the script
 * words, the saved chunk and the animation tracks, which reach the same widths and field values by
 * different routes.
 */
#include "ProceduralTestSupport.h"

#include "textures/QorTexture.h"
#include "textures/QorTextureChecker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using procedural_test::ExpectColour;
using procedural_test::PartsOf;
using procedural_test::RunWord;

constexpr double kWhite = 1.0;
constexpr double kBlack = 0.0;

// With the default widths each axis splits at 0.5. A point exactly on the split, such as (0.5,
// 0.5), counts as the lower field on both axes and is white.
TEST(QorTextureCheckerTest, DefaultFieldsAlternateAndASplitBelongsToTheLowerField) {
    const QorTextureChecker flat(nullptr);
    struct Case {
        double u, v, grey;
    };
    for (const Case& c : {Case{0.25, 0.25, kWhite}, Case{0.75, 0.25, kBlack}, Case{0.25, 0.75, kBlack},
                          Case{0.75, 0.75, kWhite}, Case{0.5, 0.5, kWhite}}) {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        ExpectColour(flat.Evaluate(c.u, c.v), c.grey, c.grey, c.grey, 1.0);
        ExpectColour(flat.Evaluate3D(c.u, c.v, 0.9), c.grey, c.grey, c.grey, 1.0);
    }
    const QorTextureChecker3D solid(nullptr);
    struct Case3 {
        double u, v, w, grey;
    };
    // Here a point in the upper half of one or of all three axes is black, and one in the upper
    // half of two axes is white.
    for (const Case3& c : {Case3{0.25, 0.25, 0.75, kBlack}, Case3{0.75, 0.75, 0.75, kBlack},
                           Case3{0.25, 0.75, 0.75, kWhite}, Case3{0.75, 0.25, 0.25, kBlack}}) {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v << ", " << c.w);
        ExpectColour(solid.Evaluate3D(c.u, c.v, c.w), c.grey, c.grey, c.grey, 1.0);
    }
    // 2D on the 3D checker is w = 0.
    ExpectColour(solid.Evaluate(0.75, 0.75), kWhite, kWhite, kWhite, 1.0);
}

// The expected colour is the coordinate at which the probe is asked: red is u, green v and blue w.
// Field 1 covers u from 0.2 to 1 and v from 0 to 0.5, and local mapping stretches that to 0 to 1.
TEST(QorTextureCheckerTest, TextureFieldsShowTheirTextureMappedOntoTheField) {
    procedural_test::Sources sources;
    const QorTexture* probe = sources.Add("probe", new procedural_test::Probe());
    QorTextureChecker checker(nullptr);
    checker.width[0] = 0.2;
    checker.fieldType[1] = QorTextureChecker::kFieldTexture;
    checker.fieldTexture[1] = probe->GetId();
    // (0.6 - 0.2) / 0.8 and 0.3 / 0.5.
    ExpectColour(checker.Evaluate(0.6, 0.3), 0.5, 0.6, 0.0, 1.0, 1e-6);
    // Without local mapping the texture is asked at the point itself.
    checker.localMapping[1] = 0;
    ExpectColour(checker.Evaluate(0.6, 0.3), 0.6, 0.3, 0.0, 1.0, 1e-6);

    // A field without extent shows its texture at the border.
    checker.localMapping[1] = 1;
    // The split at 1 leaves field 1 no width, and u = 1.5 still falls into it. Mapping would
    // divide by 0, so the border value 1 is expected; v is mapped as usual, 0.3 / 0.5 = 0.6.
    checker.width[0] = 1.0;
    ExpectColour(checker.Evaluate(1.5, 0.3), 1.0, 0.6, 0.0, 1.0, 1e-6);
    checker.fieldType[0] = QorTextureChecker::kFieldTexture;
    checker.fieldTexture[0] = probe->GetId();
    // The opposite border: field 0 has no width, yet u = 0 lies on the split and so belongs to it.
    // Its texture is asked at u = 0.
    checker.width[0] = 0.0;
    ExpectColour(checker.Evaluate(0.0, 0.3), 0.0, 0.6, 0.0, 1.0, 1e-6);

    // The 3D checker asks its texture in 3D.
    QorTextureChecker3D solid(nullptr);
    // Field 7 is the upper half of all three axes. The point maps to (0.75 - 0.5) / 0.5 = 0.5
    // twice and (1 - 0.5) / 0.5 = 1.
    solid.fieldType[7] = QorTextureChecker::kFieldTexture;
    solid.fieldTexture[7] = probe->GetId();
    ExpectColour(solid.Evaluate3D(0.75, 0.75, 1.0), 0.5, 0.5, 1.0, 1.0, 1e-6);
}

// Four ways for a field to have nothing to show: no texture set, an id nobody has, the id of
// something that is not a texture, and an unknown type.
TEST(QorTextureCheckerTest, MissingTexturesAndUnknownFieldTypesAreOpaqueBlack) {
    procedural_test::Sources sources;
    QorTextureChecker checker(nullptr);
    checker.fieldType[0] = QorTextureChecker::kFieldTexture;
    ExpectColour(checker.Evaluate(0.1, 0.1), 0, 0, 0, 1);
    checker.fieldTexture[0] = 4711;
    ExpectColour(checker.Evaluate(0.1, 0.1), 0, 0, 0, 1);
    checker.fieldTexture[0] = sources.AddOther("material");
    ExpectColour(checker.Evaluate(0.1, 0.1), 0, 0, 0, 1);
    checker.fieldType[3] = 7;
    ExpectColour(checker.Evaluate(0.9, 0.9), 0, 0, 0, 1);
    // The nesting depth is a shared counter, so it must be back at 0 however a lookup ends, or
    // later evaluations would reach the limit too early.
    EXPECT_EQ(QorTextureDefinition::GetNestingDepth(), 0);
}

// A texture may point at itself through its id, so only the nesting limit ends the recursion, and
// the innermost level answers black.
TEST(QorTextureCheckerTest, ACheckerShowingItselfStopsAtTheNestingLimit) {
    procedural_test::Sources sources;
    QorTexture* texture = sources.Add("self", new QorTextureChecker(nullptr));
    // The id exists only once the texture is registered, so the checker is pointed at itself
    // afterwards.
    texture->EditDefinition([texture](QorTextureDefinition& definition) {
        auto& checker = dynamic_cast<QorTextureChecker&>(definition);
        checker.fieldType[1] = QorTextureChecker::kFieldTexture;
        checker.fieldTexture[1] = texture->GetId();
        // Mapping must be off for the recursion to go on. With it, (0.75, 0.25) would become (0.5,
        // 0.5), which is the white field 0, and the lookup would end at the second level.
        checker.localMapping[1] = 0;
        return true;
    });
    ExpectColour(texture->Evaluate(0.75, 0.25), 0, 0, 0, 1);
    // Fields that show a colour do not recurse, so they stay white.
    ExpectColour(texture->Evaluate(0.25, 0.25), 1, 1, 1, 1);
    ExpectColour(texture->Evaluate(0.75, 0.75), 1, 1, 1, 1);
    EXPECT_EQ(QorTextureDefinition::GetNestingDepth(), 0);
}

// Each row is a script line, its result and its message. Widths run from 0 to 1, both allowed, and
// field numbers start at 0. A word the checker does not have answers 0 without a message, as
// widthw does in 2D.
TEST(QorTextureCheckerTest, WordsAndTheirMessages) {
    procedural_test::Sources sources;
    sources.Add("wood", new procedural_test::Probe());
    sources.AddOther("paint");
    const auto make2D = [] { return std::make_unique<QorTextureChecker>(nullptr); };
    procedural_test::ExpectWords(make2D,
                                 {
                                     {"widthu 0.25", 1, ""},
                                     {"widthv 1", 1, ""},
                                     {"widthu 1.5", -1, "Invalid width value."},
                                     {"widthv -0.1", -1, "Invalid width value."},
                                     {"widthu x", -1, "Float value expected."},
                                     {"widthw 0.5", 0, ""},
                                     {"type 3 TEXTURE", 1, ""},
                                     {"type 3 color", 1, ""},
                                     {"type 4 color", -1, "Invalid index value."},
                                     {"type x color", -1, "Field index expected."},
                                     {"type 1", -1, "Type value expected."},
                                     {"type 1 stripes", -1, "Invalid type."},
                                     {"color 2 (1, 0, 0)", 1, ""},
                                     {"color 2 red", -1, "Color value expected."},
                                     {"texture 0 wood", 1, ""},
                                     {"texture 0", -1, "Texture name expected."},
                                     {"texture 0 nothing", -1, "No texture with that name has been found."},
                                     {"texture 0 paint", -1, "The found element does not appear to be a texture."},
                                     {"localmapping 3 false", 1, ""},
                                     {"localmapping 3 x", -1, "Bool value expected."},
                                     {"mapping 3 false", 0, ""},
                                 });
    // The third axis brings widthw and raises the highest field number from 3 to 7.
    procedural_test::ExpectWords([] { return std::make_unique<QorTextureChecker3D>(nullptr); },
                                 {
                                     {"widthw 0.75", 1, ""},
                                     {"type 7 texture", 1, ""},
                                     {"type 8 texture", -1, "Invalid index value."},
                                 });

    QorTextureChecker checker(nullptr);
    EXPECT_EQ(RunWord(checker, "widthu 1.5").result, -1);
    // The refused width must not be stored, not even limited to 1.
    EXPECT_EQ(checker.width[0], 0.5);
    // "texture" sets the id, not the type.
    ASSERT_EQ(RunWord(checker, "texture 2 wood").result, 1);
    EXPECT_EQ(checker.fieldTexture[2], QorTextureSources::Find(checker.fieldTexture[2])->GetId());
    EXPECT_EQ(checker.fieldType[2], QorTextureChecker::kFieldColour);
    ASSERT_EQ(RunWord(checker, "color 1 (0.5, 0.25, 0)").result, 1);
    ExpectColour(checker.fieldColour[1], 0.5, 0.25, 0, 1);
    // A test run answers 1 as the real one would, but the type stays as it was.
    EXPECT_EQ(RunWord(checker, "type 1 texture", true).result, 1);
    EXPECT_EQ(checker.fieldType[1], QorTextureChecker::kFieldColour);
}

// The 3D chunk is 232 - 124 = 108 bytes longer: 8 for the third width and 25 for each of four more
// fields. That leaves 124 - 2 · 8 - 4 · 25 = 8 bytes around the 2D fields.
TEST(QorTextureCheckerTest, ChunksHoldWidthsAndFieldRecords) {
    const QorTextureChecker flat(nullptr);
    EXPECT_EQ(flat.GetSaveSize(0), flat.GetAnimatable().GetSaveSize(0) + 12 + 124);
    EXPECT_EQ(PartsOf(flat).header.substr(0, 11), "86 50 00 00");
    EXPECT_EQ(PartsOf(flat).fields, "00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 E0 3F "
                                    "01 00 00 00 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F FF FF FF FF 01 "
                                    "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F FF FF FF FF 01 "
                                    "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F FF FF FF FF 01 "
                                    "01 00 00 00 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F FF FF FF FF 01");
    QorTextureChecker3D solid(nullptr);
    EXPECT_EQ(solid.GetSaveSize(0), solid.GetAnimatable().GetSaveSize(0) + 12 + 232);
    EXPECT_EQ(PartsOf(solid).header.substr(0, 11), "B1 50 00 00");
    solid.width[2] = 0.125;
    solid.fieldTexture[6] = 12;
    // Track names count fields from 1 while the arrays count from 0, so Color7 is fieldColour[6].
    solid.GetAnimatable().Find("Color7.Blue")->InsertKey(QorControllerKey(3.0f, 0.75));
    procedural_test::ExpectRoundTrip(flat);
    procedural_test::ExpectRoundTrip(solid);

    const std::vector<uint8_t> bytes = texture_test::SavedBytes(solid);
    QorTextureChecker3D loaded(nullptr);
    ASSERT_GT(loaded.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), 0);
    EXPECT_EQ(loaded.width[2], 0.125);
    EXPECT_EQ(loaded.fieldTexture[6], 12);
    // The key takes effect only when the tracks are applied at a time, here that of the key
    // itself. The blue value then shows that the track was saved and is still tied to its field.
    loaded.ApplyAtTime(3.0);
    EXPECT_EQ(loaded.fieldColour[6].b, 0.75f);
}

TEST(QorTextureCheckerTest, TracksInTheirOrder) {
    const QorTextureChecker flat(nullptr);
    const QorAnimatable& tracks = flat.GetAnimatable();
    // Two widths, then red, green and blue for four fields, then four mappings: 2 + 12 + 4 = 18.
    // Code that addresses tracks by index depends on this order.
    ASSERT_EQ(tracks.GetCount(), 18);
    EXPECT_EQ(tracks.GetAt(0)->GetName().ToStdString(), "Width U");
    EXPECT_EQ(tracks.GetAt(0)->GetEditControlId(), 1007);
    EXPECT_EQ(tracks.GetAt(1)->GetSliderControlId(), 1786);
    EXPECT_EQ(tracks.GetAt(2)->GetName().ToStdString(), "Color1.Red");
    EXPECT_FLOAT_EQ(tracks.GetAt(2)->GetColor().r, 0.95f);
    EXPECT_EQ(tracks.GetAt(13)->GetName().ToStdString(), "Color4.Blue");
    EXPECT_EQ(tracks.GetAt(14)->GetName().ToStdString(), "Local Mapping1");
    EXPECT_EQ(tracks.GetAt(17)->GetEditControlId(), 1143);
    EXPECT_EQ(tracks.GetAt(17)->GetDefault(), 1.0);

    const QorTextureChecker3D solid(nullptr);
    // Three widths, 24 colour tracks and 8 mappings make 35, so from index 2 on the positions
    // differ from those of the 2D checker.
    ASSERT_EQ(solid.GetAnimatable().GetCount(), 35);
    EXPECT_EQ(solid.GetAnimatable().GetAt(2)->GetName().ToStdString(), "Width W");
    EXPECT_EQ(solid.GetAnimatable().GetAt(34)->GetName().ToStdString(), "Local Mapping8");
    EXPECT_EQ(solid.GetAnimatable().GetAt(34)->GetDefault(), 0.0);
}

} // namespace
