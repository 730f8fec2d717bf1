// The derived types: colour map, tile and turbulence, which evaluate other textures.

#include "ProceduralTestSupport.h"

#include "textures/QorNoise.h"
#include "textures/QorTextureChecker.h"
#include "textures/QorTextureColorMap.h"
#include "textures/QorTextureRamp.h"
#include "textures/QorTextureTile.h"
#include "textures/QorTextureTurbulence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using procedural_test::ExpectColour;
using procedural_test::Flat;
using procedural_test::PartsOf;
using procedural_test::Probe;
using procedural_test::RunWord;

class DerivedTest : public ::testing::Test {
protected:
    // Has to be declared before probe, whose initialiser already calls sources.Add. The derived
    // definitions then refer to a texture by its id.
    procedural_test::Sources sources;
    // Answers its own (u, v[, w]): shows where the derived type looked.
    const QorTexture* probe = sources.Add("probe", new Probe(2));
};

TEST_F(DerivedTest, ColorMapReadsTheMapAtTheSourcesBrightness) {
    struct Case {
        QorColor source;
        double frequency;
        double phase;
        uint8_t reverse;
        int32_t direction;
        double u, v; // where the map is read
    };
    // The position is frequency × brightness + phase, reduced to its fraction; reverse subtracts
    // it from 1. Grey 0.5 has the brightness 0.49999997, so × 2 + 0.25 gives 1.24999994, read at
    // 0.24999994. Grey 0.3 with phase -1 gives -0.7, which wraps up to 0.3. Direction 0 puts the
    // position on u and 0.5 on v, direction 1 swaps the two.
    const Case cases[] = {
        // 3 × 0.3333333 in single precision.
        {QorColor(1, 1, 1, 1), 1.0, 0.0, 0, 0, 0.99999994, 0.5},
        // Black: the fraction of 0 is 1, the far end.
        {QorColor(0, 0, 0, 1), 1.0, 0.0, 0, 0, 1.0, 0.5},
        {QorColor(0, 0, 0, 1), 1.0, 0.0, 1, 0, 0.0, 0.5},
        {QorColor(0.5f, 0.5f, 0.5f, 1), 2.0, 0.25, 0, 0, 0.24999994, 0.5},
        {QorColor(0.5f, 0.5f, 0.5f, 1), 2.0, 0.25, 0, 1, 0.5, 0.24999994},
        // A negative position wraps from the lower whole number.
        {QorColor(0.3f, 0.3f, 0.3f, 1), 1.0, -1.0, 0, 0, 0.29999998, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.r << " " << c.frequency << " " << c.phase);
        procedural_test::Sources local;
        const QorTexture* source = local.Add("source", new Flat(c.source));
        const QorTexture* map = local.Add("map", new Probe(1));
        QorTextureColorMap colourMap(nullptr);
        colourMap.sourceTexture = source->GetId();
        colourMap.colourMapTexture = map->GetId();
        colourMap.frequency = c.frequency;
        colourMap.phase = c.phase;
        colourMap.reverse = c.reverse;
        colourMap.direction = c.direction;
        // The map is a probe as well, so red and green of the answer are the u and v at which the
        // map was read.
        const QorColor read = colourMap.Evaluate(0.1, 0.2);
        EXPECT_NEAR(read.r, c.u, 1e-7);
        EXPECT_NEAR(read.g, c.v, 1e-7);
        ExpectColour(colourMap.Evaluate3D(0.1, 0.2, 0.3), read, 0.0);
    }
}

TEST_F(DerivedTest, ColorMapWithoutAMapShowsItsSourceUnclampedAndWithoutASourceIsBlack) {
    QorTextureColorMap colourMap(nullptr);
    ExpectColour(colourMap.Evaluate(0.5, 0.5), 0, 0, 0, 1);
    EXPECT_EQ(colourMap.GetDimension(), 0);
    // The map id still holds -1, so the source's colour passes through as it is: 1.5 and -0.25 lie
    // outside 0 to 1 and come out unchanged. The dimension is taken from the source too.
    colourMap.sourceTexture = probe->GetId();
    ExpectColour(colourMap.Evaluate(1.5, -0.25), 1.5, -0.25, 0, 1);
    ExpectColour(colourMap.Evaluate3D(0.5, 0.25, 2.0), 0.5, 0.25, 2.0, 1);
    EXPECT_EQ(colourMap.GetDimension(), 2);
    EXPECT_EQ(QorTextureDefinition::GetNestingDepth(), 0);
}

TEST_F(DerivedTest, TileScalesOffsetsWrapsAndFlips) {
    struct Case {
        int32_t wrap;
        double scale;
        double offset;
        uint8_t flip;
        double u;
        double expected;
    };
    // Scale and offset come before the wrap mode. Repeat turns 3 × 0.5 = 1.5 into 0.5, but sends 0
    // to 1 and 1 to 0. Mirror runs back after 1: 2 × 0.6 = 1.2 becomes 2 - 1.2 = 0.8, and 0 stays
    // 0. Clamp holds 0.8 + 0.5 = 1.3 at 1. The unknown mode 7 leaves 1.5 alone, as kWrapNone does.
    // Flip answers 1 - 0.25 = 0.75.
    const Case cases[] = {
        {QorTextureTile::kWrapRepeat, 1.0, 0.0, 0, 0.0, 1.0},
        {QorTextureTile::kWrapRepeat, 1.0, 0.0, 0, 1.0, 0.0},
        {QorTextureTile::kWrapRepeat, 1.0, 0.0, 0, 0.37, 0.37},
        {QorTextureTile::kWrapRepeat, 3.0, 0.0, 0, 0.5, 0.5},
        {QorTextureTile::kWrapMirror, 2.0, 0.0, 0, 0.6, 0.8},
        {QorTextureTile::kWrapMirror, 2.0, 0.0, 0, 0.3, 0.6},
        {QorTextureTile::kWrapMirror, 1.0, 0.0, 0, 0.0, 0.0},
        {QorTextureTile::kWrapClamp, 1.0, 0.5, 0, 0.8, 1.0},
        {QorTextureTile::kWrapClamp, 1.0, -0.5, 0, 0.2, 0.0},
        {QorTextureTile::kWrapNone, 3.0, 0.0, 0, 0.5, 1.5},
        {7, 3.0, 0.0, 0, 0.5, 1.5},
        {QorTextureTile::kWrapNone, 1.0, 0.0, 1, 0.25, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wrap " << c.wrap << " scale " << c.scale << " u " << c.u);
        QorTextureTile tile(nullptr);
        tile.sourceTexture = probe->GetId();
        // With equal settings on all axes one expected value serves u, v and w. The third axis
        // shows only in the 3D call; in 2D blue stays 0.
        for (int axis = 0; axis < 3; ++axis) {
            tile.wrap[axis] = c.wrap;
            tile.scale[axis] = c.scale;
            tile.offset[axis] = c.offset;
            tile.flip[axis] = c.flip;
        }
        ExpectColour(tile.Evaluate(c.u, c.u), c.expected, c.expected, 0, 1, 1e-6);
        ExpectColour(tile.Evaluate3D(c.u, c.u, c.u), c.expected, c.expected, c.expected, 1, 1e-6);
    }
}

TEST_F(DerivedTest, TileWithoutSourceIsBlackAndTakesItsSourcesDimension) {
    QorTextureTile tile(nullptr);
    ExpectColour(tile.Evaluate(0.5, 0.5), 0, 0, 0, 1);
    EXPECT_EQ(tile.GetDimension(), 0);
    tile.sourceTexture = 999;
    ExpectColour(tile.Evaluate3D(0.5, 0.5, 0.5), 0, 0, 0, 1);
    tile.sourceTexture = probe->GetId();
    EXPECT_EQ(tile.GetDimension(), 2);
}

TEST_F(DerivedTest, TurbulenceDisplacesBySumsOfNoise) {
    QorTextureTurbulence turbulence(nullptr);
    turbulence.sourceTexture = probe->GetId();
    // The other settings stay as constructed, and the constants of the loop below have to match
    // them. Round one displaces with strength 0.1 at frequency 1, round two with 0.05 at frequency
    // 2, starting from the point that round one has already moved.
    turbulence.octaves = 2;
    // The rounds as written: the second sample of a round reads u before its displacement.
    double u = 0.3;
    double v = 0.6;
    double au = 0.1;
    double av = 0.1;
    double f = 1.0;
    for (int i = 0; i < 2; ++i) {
        const double u0 = u;
        // The shift by 10.2 and 10.5 takes u's noise from another place than v's; without it both
        // axes would move by the same amount in the first round.
        u += au * QorNoise::Noise2D(f * u + 10.2, f * v + 10.5, false);
        v += av * QorNoise::Noise2D(f * u0, f * v, false);
        au *= 0.5;
        av *= 0.5;
        f *= 2.0;
    }
    const QorColor read = turbulence.Evaluate(0.3, 0.6);
    EXPECT_NEAR(read.r, static_cast<float>(u), 1e-7);
    EXPECT_NEAR(read.g, static_cast<float>(v), 1e-7);
    // Smooth takes the smoothed noise, without writing the held block.
    turbulence.smooth = 1;
    EXPECT_NE(turbulence.Evaluate(0.3, 0.6).r, read.r);
    EXPECT_EQ(turbulence.GetNoise().smooth, 0);
}

TEST_F(DerivedTest, TurbulenceOctavesZeroWrapsOrCropsTheSource) {
    QorTextureTurbulence turbulence(nullptr);
    turbulence.sourceTexture = probe->GetId();
    // No rounds means no displacement, so only the final treatment of the coordinate shows: 1.25
    // wraps to 0.25, -0.25 to 0.75, and 0 goes to 1 instead of staying.
    turbulence.octaves = 0;
    ExpectColour(turbulence.Evaluate(0.25, 0.5), 0.25, 0.5, 0, 1);
    ExpectColour(turbulence.Evaluate(1.25, -0.25), 0.25, 0.75, 0, 1);
    ExpectColour(turbulence.Evaluate(0.0, 0.0), 1.0, 1.0, 0, 1);
    // Crops u alone: 1.25 is held at 1.0, while v and w still wrap, -0.25 to 0.75 and 2.5 to 0.5.
    turbulence.crop[0] = 1;
    ExpectColour(turbulence.Evaluate3D(1.25, -0.25, 2.5), 1.0, 0.75, 0.5, 1);
    // Zero strengths leave the coordinate alone whatever the octaves.
    turbulence.octaves = 6;
    turbulence.value[0] = turbulence.value[1] = turbulence.value[2] = 0.0;
    ExpectColour(turbulence.Evaluate3D(0.3, 0.4, 0.5), 0.3, 0.4, 0.5, 1, 1e-7);
}

TEST_F(DerivedTest, TurbulenceTimeMattersOnlyWhenAnimatable) {
    QorTextureTurbulence turbulence(nullptr);
    turbulence.sourceTexture = probe->GetId();
    const QorColor still = turbulence.Evaluate3D(0.3, 0.4, 0.5);
    // With timeAnimatable at 0 the stored time changes nothing, which the tolerance of 0 checks
    // exactly. Once the flag is set, the same time of 5.0 moves the sample.
    turbulence.time = 5.0;
    ExpectColour(turbulence.Evaluate3D(0.3, 0.4, 0.5), still, 0.0);
    turbulence.timeAnimatable = 1;
    EXPECT_NE(turbulence.Evaluate3D(0.3, 0.4, 0.5).r, still.r);
    EXPECT_NE(turbulence.Evaluate(0.3, 0.4).r, turbulence.Evaluate(0.3, 0.4).r + 1.0f);
}

// Every path out of a derived evaluation leaves the guard it entered.
TEST_F(DerivedTest, SourcelessTurbulenceLeavesTheGuardSoLaterChainsStillShow) {
    QorTextureTurbulence lost(nullptr);
    // The guard allows eight levels. If each of these evaluations kept one, the limit would be
    // reached long before 100 and the checker below would come out black.
    for (int i = 0; i < 100; ++i)
        ExpectColour(lost.Evaluate(0.5, 0.5), 0, 0, 0, 1);
    EXPECT_EQ(QorTextureDefinition::GetNestingDepth(), 0);
    const QorTexture* checker = sources.Add("checker", new QorTextureChecker(nullptr));
    QorTextureTile tile(nullptr);
    tile.sourceTexture = checker->GetId();
    ExpectColour(tile.Evaluate(0.25, 0.25), 1, 1, 1, 1);
    ExpectColour(tile.Evaluate(0.75, 0.25), 0, 0, 0, 1);
}

// A cycle of derived textures ends at the guard: the refused level is black, passed up.
TEST_F(DerivedTest, CyclesEndAtTheNestingLimit) {
    // The textures are added first and linked afterwards, because a ring cannot be built in one
    // pass: each link needs the id of a texture that already exists.
    QorTexture* a = sources.Add("a", new QorTextureTile(nullptr));
    QorTexture* b = sources.Add("b", new QorTextureColorMap(nullptr));
    QorTexture* c = sources.Add("c", new QorTextureTurbulence(nullptr));
    a->EditDefinition([b](QorTextureDefinition& d) {
        dynamic_cast<QorTextureTile&>(d).sourceTexture = b->GetId();
        return true;
    });
    b->EditDefinition([c](QorTextureDefinition& d) {
        dynamic_cast<QorTextureColorMap&>(d).sourceTexture = c->GetId();
        return true;
    });
    c->EditDefinition([a](QorTextureDefinition& d) {
        dynamic_cast<QorTextureTurbulence&>(d).sourceTexture = a->GetId();
        return true;
    });
    // With one level per texture, the chain from a runs a, b, c, a, b, c, a, b, and the ninth
    // level, c, is refused. Starting at b or c puts another type at that end. Each type hands its
    // source's colour on, the colour map because it has no map, so the black reaches the top.
    // GetDimension follows the same ring and has to end as well.
    for (const QorTexture* t : {a, b, c}) {
        ExpectColour(t->Evaluate(0.3, 0.3), 0, 0, 0, 1);
        ExpectColour(t->Evaluate3D(0.3, 0.3, 0.3), 0, 0, 0, 1);
        EXPECT_EQ(t->GetDefinition()->GetDimension(), 0);
    }
    EXPECT_EQ(QorTextureDefinition::GetNestingDepth(), 0);
}

TEST_F(DerivedTest, WordsAndTheirMessages) {
    // An element that is not a texture: its name is found but its type is wrong, which gives a
    // different message from a name that does not exist.
    sources.AddOther("material");
    // Each row holds a script line, its result and its message. 1 means accepted, -1 a known word
    // whose argument is missing or bad, and 0, without a message, a word this type does not know.
    // The direction is accepted as "V" here and as "v" further down.
    procedural_test::ExpectWords(
        [] { return std::make_unique<QorTextureColorMap>(nullptr); },
        {
            {"sourcetexture probe", 1, ""},
            {"colormaptexture probe", 1, ""},
            {"sourcetexture", -1, "Texture name expected."},
            {"colormaptexture none", -1, "No texture with that name has been found."},
            {"sourcetexture material", -1, "The found element does not appear to be a texture."},
            {"frequency 500", 1, ""},
            {"phase -3", 1, ""},
            {"phase x", -1, "Float value expected."},
            {"direction V", 1, ""},
            {"direction", -1, "Direction expected."},
            {"direction w", -1, "[u,v] direction expected."},
            {"reverse true", 1, ""},
            {"reverse x", -1, "Bool value expected."},
            {"scale 2", 0, ""},
        });
    procedural_test::ExpectWords(
        [] { return std::make_unique<QorTextureTile>(nullptr); },
        {
            {"sourcetexture probe", 1, ""},
            {"sourcetexture material", -1, "The found element does not appear to be a texture."},
            {"scaleu 2", 0, ""},
        });
    procedural_test::ExpectWords([] { return std::make_unique<QorTextureTurbulence>(nullptr); },
                                 {
                                     {"sourcetexture probe", 1, ""},
                                     {"sourcetexture nothing", -1, "No texture with that name has been found."},
                                     {"valueu 2", 1, ""},
                                     {"valuev 2", 1, ""},
                                     {"valuew x", -1, "Float value expected."},
                                     {"omega 1", 1, ""},
                                     {"lambda 3", 1, ""},
                                     {"octaves 0", 1, ""},
                                     {"octaves x", -1, "Int value expected."},
                                     {"cropu true", 1, ""},
                                     {"cropw x", -1, "Bool value expected."},
                                     {"time 4", 1, ""},
                                     {"smooth true", 1, ""},
                                     {"animatable true", 1, ""},
                                     {"depth 3", 0, ""},
                                 });
    QorTextureTurbulence turbulence(nullptr);
    ASSERT_EQ(RunWord(turbulence, "sourcetexture probe").result, 1);
    EXPECT_EQ(turbulence.sourceTexture, probe->GetId());
    // A rejected argument leaves the field as it was, so the id of probe survives.
    EXPECT_EQ(RunWord(turbulence, "sourcetexture material").result, -1);
    EXPECT_EQ(turbulence.sourceTexture, probe->GetId());
    QorTextureColorMap colourMap(nullptr);
    ASSERT_EQ(RunWord(colourMap, "direction v").result, 1);
    EXPECT_EQ(colourMap.direction, QorTextureColorMap::kAlongV);
    // With the third argument true the word is accepted but not applied: the id stays at -1.
    EXPECT_EQ(RunWord(colourMap, "colormaptexture probe", true).result, 1);
    EXPECT_EQ(colourMap.colourMapTexture, -1);
}

TEST_F(DerivedTest, ChunksHoldTheirFields) {
    QorTextureColorMap colourMap(nullptr);
    colourMap.sourceTexture = 7;
    // The 12 bytes are the base's share besides its table: 8 for the chunk header, 4 for the type
    // id. The 37 are this type's own chunk, 8 for tag and size plus 29 for the fields. Likewise
    // the tile's 75 is 8 + 67 and the turbulence's 69 is 8 + 61. A new field changes these sums
    // and the saved format.
    EXPECT_EQ(colourMap.GetSaveSize(0), colourMap.GetAnimatable().GetSaveSize(0) + 12 + 37);
    // Eleven characters are four hex bytes with three spaces between them, the chunk's tag; the
    // size that follows is not compared here.
    EXPECT_EQ(PartsOf(colourMap).header.substr(0, 11), "20 50 00 00");
    EXPECT_EQ(PartsOf(colourMap).fields, "07 00 00 00 FF FF FF FF 00 00 00 00 00 00 F0 3F "
                                         "00 00 00 00 00 00 00 00 00 00 00 00 00");
    QorTextureTile tile(nullptr);
    EXPECT_EQ(tile.GetSaveSize(0), tile.GetAnimatable().GetSaveSize(0) + 12 + 75);
    EXPECT_EQ(PartsOf(tile).header.substr(0, 11), "40 50 00 00");
    EXPECT_EQ(PartsOf(tile).fields, "FF FF FF FF 02 00 00 00 02 00 00 00 02 00 00 00 "
                                    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                    "00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 F0 3F "
                                    "00 00 00");
    QorTextureTurbulence turbulence(nullptr);
    EXPECT_EQ(turbulence.GetSaveSize(0), turbulence.GetAnimatable().GetSaveSize(0) + 12 + 69);
    EXPECT_EQ(PartsOf(turbulence).header.substr(0, 11), "30 50 00 00");
    EXPECT_EQ(PartsOf(turbulence).fields,
              "FF FF FF FF 9A 99 99 99 99 99 B9 3F 9A 99 99 99 99 99 B9 3F 9A 99 99 99 99 99 B9 3F "
              "00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 00 40 04 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00 00 00 00");

    // Gives the round trips more than constructed values to carry: a changed field and one key in
    // a track of each type.
    tile.wrap[1] = QorTextureTile::kWrapMirror;
    tile.GetAnimatable().Find("Flip W")->InsertKey(QorControllerKey(1.0f, 1.0));
    turbulence.GetAnimatable().Find("Octaves")->InsertKey(QorControllerKey(1.0f, 7.0));
    colourMap.GetAnimatable().Find("Phase")->InsertKey(QorControllerKey(1.0f, 0.5));
    procedural_test::ExpectRoundTrip(colourMap);
    procedural_test::ExpectRoundTrip(tile);
    procedural_test::ExpectRoundTrip(turbulence);

    const std::vector<uint8_t> bytes = texture_test::SavedBytes(tile);
    QorTextureTile loaded(nullptr);
    ASSERT_GT(loaded.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), 0);
    EXPECT_EQ(loaded.wrap[1], QorTextureTile::kWrapMirror);
    // The loaded tracks have to drive the loaded object's own fields. The key at time 1 holds the
    // double 1.0, which arrives in the byte-sized flag as 1.
    loaded.ApplyAtTime(1.0);
    EXPECT_EQ(loaded.flip[2], 1);

    // The clone's tracks write to the clone: applying time 1 sets its octaves to 7, while the
    // original keeps 4. Inserting the key did not change the field either; that takes ApplyAtTime.
    std::unique_ptr<QorTextureDefinition> copy(turbulence.Clone(nullptr));
    copy->ApplyAtTime(1.0);
    EXPECT_EQ(dynamic_cast<QorTextureTurbulence&>(*copy).octaves, 7);
    EXPECT_EQ(turbulence.octaves, 4);
}

} // namespace
