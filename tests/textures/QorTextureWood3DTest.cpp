/*
 * Checks a solid wood texture made of rings around a centre with specks of grain blended over
 * them. The tests rebuild the expected colour with their own arithmetic: first the ring fraction
 * mixes the vein and wood colours, then the grain points are laid over the result in table order.
 * Grain points come from the shared random generator when a texture is constructed, so a test that
 * needs the same points again seeds the generator before constructing. The remaining tests cover
 * command words and the saved chunk, which leaves the grain points out.
 */
#include "ProceduralTestSupport.h"

#include "core/QorRandom.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureWood3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using procedural_test::ExpectColour;
using procedural_test::PartsOf;
using procedural_test::RunWord;

// Rings only: no turbulence, no jitter, linear fading, no grain.
std::unique_ptr<QorTextureWood3D> PlainRings() {
    auto wood = std::make_unique<QorTextureWood3D>(nullptr);
    wood->turbulence = 0.0;
    wood->ringRandomness = 0.0;
    wood->veinPower = 1.0;
    wood->grainDensity = 0.0;
    return wood;
}

// t is the share of wood: 0 gives the vein colour and 1 the wood colour. Alpha is not mixed but
// taken from the wood.
QorColor WoodMixture(const QorColor& wood, const QorColor& vein, float t) {
    return QorColor(t * wood.r + (1 - t) * vein.r, t * wood.g + (1 - t) * vein.g, t * wood.b + (1 - t) * vein.b,
                    wood.a);
}

TEST(QorTextureWood3DTest, RingsFadeFromVeinToWoodAcrossEachRing) {
    const auto wood = PlainRings();
    struct Case {
        double u, v;
        float t;
    };
    // r = 0.25 with ring size 0.1: the fraction of 2.5. At the centre the fraction of 0 is 1.
    for (const Case& c : {Case{0.75, 0.5, 0.5f}, Case{0.5, 0.31, 0.9f}, Case{0.5, 0.5, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        ExpectColour(wood->Evaluate3D(c.u, c.v, 0.1), WoodMixture(wood->woodColour, wood->veinColour, c.t), 1e-6);
    }
    // The flat picture is the slice of the solid at w = 0.5.
    ExpectColour(wood->Evaluate(0.7, 0.2), wood->Evaluate3D(0.7, 0.2, 0.5), 0.0);
}

TEST(QorTextureWood3DTest, JitteredBordersComeFromTheSmoothedLatticeOfTheRing) {
    auto wood = PlainRings();
    wood->ringRandomness = 0.5;
    // r = 0.25: ring 2, fraction 0.5, borders b_k = smooth(2 + k) · 0.5 + k - 1.
    float b[4];
    // Without jitter the borders would be -1, 0, 1 and 2, and a fraction of 0.5 would give t = 0.5
    // between the middle two. Jitter moves each border by its own lattice value.
    for (int k = 0; k < 4; ++k)
        b[k] = static_cast<float>(QorNoise::SmoothLattice1D(2 + k)) * 0.5f + static_cast<float>(k - 1);
    const float f = 0.5f;
    float t;
    // A border may have moved past the point, which then belongs to the neighbouring ring. With
    // b[0] = -0.8 and b[1] = 0.6, for example, t is 1 - 0.1 / 1.4, about 0.93.
    if (f < b[1])
        t = 1.0f - (b[1] - f) / (b[1] - b[0]);
    else if (f > b[2])
        t = (f - b[2]) / (b[3] - b[2]);
    else
        t = (f - b[1]) / (b[2] - b[1]);
    ExpectColour(wood->Evaluate3D(0.75, 0.5, 0.3), WoodMixture(wood->woodColour, wood->veinColour, t), 1e-6);
}

TEST(QorTextureWood3DTest, ARingSizeOfZeroShowsNoRings) {
    auto wood = PlainRings();
    wood->ringSize = 0.0;
    // The radius cannot be divided by a ring size of 0, so the whole solid takes the plain wood
    // colour, at the centre as well as away from it.
    ExpectColour(wood->Evaluate3D(0.75, 0.5, 0.3), wood->woodColour, 0.0);
    ExpectColour(wood->Evaluate3D(0.5, 0.5, 0.3), wood->woodColour, 0.0);
}

TEST(QorTextureWood3DTest, GrainSpecksBlendInTableOrder) {
    // Seeding has to come before the texture is made, since the constructor draws the grain
    // points.
    QorRandom::Seed(QorRandom::kStartSeed);
    auto wood = PlainRings();
    wood->grainColour = QorColor(1, 0, 0, 1);
    wood->grainDensity = 1000.0;
    // At a table point the speck there is the full grain colour (unless a later one overlaps).
    const QorTextureWood3D::GrainPoint p = wood->GetGrainTable()[17];
    // Table depths run from 0 to 0.005 while w runs from 0 to 1. Dividing by 0.005 turns the
    // point's depth back into the w that hits it.
    const QorColor centre = wood->Evaluate3D(p.x, p.y, p.z / 0.005);
    EXPECT_GT(centre.r, 0.9f);
    // A density below 1 shows none; beyond the table, 9999 specks.
    wood->grainDensity = 0.5;
    // Two depths that differ by 0.3 give the same colour, as they would not if the speck at p
    // still showed.
    ExpectColour(wood->Evaluate3D(p.x, p.y, p.z / 0.005), wood->Evaluate3D(p.x, p.y, p.z / 0.005 + 0.3), 0.0);

    wood->grainDensity = 20000.0;
    wood->grainSize = 0.5;
    wood->grainColour = QorColor(0.1f, 0.9f, 0.3f, 0.05f);
    const double u = 0.3;
    const double v = 0.8;
    const double w = 0.4;
    // The radius is about 0.3606, or 3.606 rings, so the ring colour under the grain has a wood
    // share of about 0.606.
    QorColor expected = WoodMixture(wood->woodColour, wood->veinColour,
                                static_cast<float>(std::fmod(std::sqrt(0.2 * 0.2 + 0.3 * 0.3) / 0.1, 1.0)));
    const double s2 = 0.25;
    // Each speck is blended over the result of those before it, so going through the table in
    // another order would give another colour.
    for (int i = 0; i < QorTextureWood3D::kMaxGrains; ++i) {
        const QorTextureWood3D::GrainPoint& q = wood->GetGrainTable()[static_cast<size_t>(i)];
        const double d2 = (q.x - u) * (q.x - u) + (q.y - v) * (q.y - v) + (q.z - w * 0.005) * (q.z - w * 0.005);
        if (d2 > s2)
            continue;
        // A speck is strongest at its centre, with k equal to the grain's alpha of 0.05, and fades
        // to 0 at its edge. At d2 = 0.125, half of s2, k is 0.025.
        const auto k = static_cast<float>((1.0 - d2 / s2) * 0.05f);
        expected.r = expected.r * (1 - k) + 0.1f * k;
        expected.g = expected.g * (1 - k) + 0.9f * k;
        expected.b = expected.b * (1 - k) + 0.3f * k;
    }
    ExpectColour(wood->Evaluate3D(u, v, w), expected, 1e-5);
}

TEST(QorTextureWood3DTest, GrainTablesAreDrawnPerInstanceAndSharedByEdits) {
    QorRandom::Seed(QorRandom::kStartSeed);
    QorTextureWood3D first(nullptr);
    QorRandom::Seed(QorRandom::kStartSeed);
    QorTextureWood3D again(nullptr);
    ASSERT_EQ(first.GetGrainTable().size(), 10000u);
    // Equal last entries after equal seeds show that both constructors drew the same sequence to
    // its end.
    EXPECT_EQ(first.GetGrainTable()[9999].x, again.GetGrainTable()[9999].x);
    for (const QorTextureWood3D::GrainPoint& p : first.GetGrainTable()) {
        ASSERT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1 && p.z >= 0 && p.z <= 0.005 && p.w == 0);
    }

    std::unique_ptr<QorTextureDefinition> clone(first.Clone(nullptr));
    const auto& cloned = dynamic_cast<QorTextureWood3D&>(*clone);
    // A clone draws its own points, so its specks sit elsewhere although its settings are the
    // same.
    EXPECT_NE(cloned.GetGrainTable()[0].x, first.GetGrainTable()[0].x);
    // Rings and colours agree; the specks differ.
    first.grainDensity = 0.0;
    dynamic_cast<QorTextureWood3D&>(*clone).grainDensity = 0.0;
    ExpectColour(clone->Evaluate3D(0.3, 0.7, 0.2), first.Evaluate3D(0.3, 0.7, 0.2), 0.0);

    std::unique_ptr<QorTextureDefinition> duplicate(first.Duplicate(nullptr));
    // Comparing addresses and not values shows that a duplicate uses the very same table, so its
    // specks stay where they were.
    EXPECT_EQ(&dynamic_cast<QorTextureWood3D&>(*duplicate).GetGrainTable(), &first.GetGrainTable());
}

TEST(QorTextureWood3DTest, WordsAndTheirMessages) {
    procedural_test::ExpectWords([] { return std::make_unique<QorTextureWood3D>(nullptr); },
                                 {
                                     {"woodcolor (1, 1, 0)", 1, ""},
                                     {"veincolor x", -1, "Color value expected."},
                                     {"centeru -20", 1, ""},
                                     {"centerv 3", 1, ""},
                                     {"turbulence 2", 1, ""},
                                     {"ringsize 0", 1, ""},
                                     {"ringrandomness 5", 1, ""},
                                     {"veinpower 9", 1, ""},
                                     {"veinpower x", -1, "Float value expected."},
                                     {"graincolor (0, 0, 0)", 1, ""},
                                     {"graindensity 20000", 1, ""},
                                     {"grainsize x", -1, "Float value expected."},
                                     {"grain 3", 0, ""},
                                 });
    QorTextureWood3D wood(nullptr);
    ASSERT_EQ(RunWord(wood, "graincolor (0.5, 0.5, 0.5)").result, 1);
    // The word gives three components, and alpha comes out as 1.
    ExpectColour(wood.grainColour, 0.5, 0.5, 0.5, 1.0);
    ASSERT_EQ(RunWord(wood, "ringsize 0").result, 1);
    EXPECT_EQ(wood.ringSize, 0.0);
}

TEST(QorTextureWood3DTest, ChunkHoldsTheFieldsAndNotTheGrain) {
    const QorTextureWood3D wood(nullptr);
    // The size is fixed at 120 bytes of fields beyond the animation data and 12 more, far too few
    // for ten thousand grain points.
    EXPECT_EQ(wood.GetSaveSize(0), wood.GetAnimatable().GetSaveSize(0) + 12 + 120);
    EXPECT_EQ(PartsOf(wood).header.substr(0, 11), "B2 50 00 00");
    EXPECT_EQ(PartsOf(wood).fields,
              "CD CC 4C 3F 9A 99 19 3F 66 66 E6 3E 00 00 80 3F 00 00 80 3E EC 51 38 3E 0A D7 23 3D 00 00 80 3F "
              "00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 E0 3F 9A 99 99 99 99 99 A9 3F 9A 99 99 99 99 99 B9 3F "
              "00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 00 40 CD CC 4C 3E 9A 99 19 3E CD CC CC 3D CD CC CC 3E "
              "00 00 00 00 00 40 8F 40 FC A9 F1 D2 4D 62 80 3F");
    QorTextureWood3D changed(nullptr);
    changed.ringSize = 0.0;
    changed.GetAnimatable().Find("Grain.Blue")->InsertKey(QorControllerKey(2.0f, 0.5));
    procedural_test::ExpectRoundTrip(changed);
    // The track count and the name of the last track pin the order, since code such as the wave
    // tests reaches tracks by index.
    ASSERT_EQ(wood.GetAnimatable().GetCount(), 17);
    EXPECT_EQ(wood.GetAnimatable().GetAt(16)->GetName().ToStdString(), "Grain Size");
}

} // namespace
