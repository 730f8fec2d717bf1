/*
 * Pins down the numeric behaviour of the noise texture from the bottom up: integer lattice hash,
 * smoothed lattice, cubic interpolation, single noise and clamped fractal sums. Later tests
 * rebuild a higher layer from the lower ones, so a changed hash shows up in many places at once.
 * The rest covers the saved chunk, the animation tracks that write into a noise object's members,
 * and the split of a coordinate into fraction and whole part. Random tests use fixed seeds, so a
 * failure can be repeated.
 */
#include "QorTextureTestSupport.h"

#include "core/QorController.h"
#include "core/QorMath.h"
#include "textures/QorNoise.h"
#include "textures/QorTextureMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using texture_test::HexOf;
using texture_test::SavedBytes;

// The expected constants carry eight decimals, so their own rounding is at most 5e-9, well inside
// this tolerance.
constexpr double kNoiseNear = 1e-7;

TEST(QorNoiseTest, LatticeValuesAreTheHashOfTheIndex) {
    // The hash is scaled by 2^30 and taken from 1: 1376312589 / 1073741824 is about 1.28179098,
    // which leaves -0.28179098.
    EXPECT_NEAR(QorNoise::Lattice1D(0), 1.0 - 1376312589.0 / 1073741824.0, 1e-15);
    EXPECT_NEAR(QorNoise::Lattice1D(0), -0.28179098, kNoiseNear);
    EXPECT_NEAR(QorNoise::Lattice1D(1), -0.22637305, kNoiseNear);
    EXPECT_NEAR(QorNoise::Lattice1D(-1), 0.90012628, kNoiseNear);
    // The multi-dimensional indices wrap in 32 bits onto the 1D hash.
    EXPECT_EQ(QorNoise::Lattice2D(5, 0), QorNoise::Lattice1D(5));
    EXPECT_EQ(QorNoise::Lattice2D(0, 1), QorNoise::Lattice1D(1075927));
    // Each axis has its own multiplier, here 1 for x, 125471 for y and 1467537 for z, so the
    // summed index is 1593009.
    EXPECT_EQ(QorNoise::Lattice3D(1, 1, 1), QorNoise::Lattice1D(1 + 125471 + 1467537));
    EXPECT_EQ(QorNoise::Lattice4D(0, 0, 0, 1), QorNoise::Lattice1D(1132382387));
    // Twice the w multiplier is 2264764774, past INT32_MAX. The product is formed unsigned, where
    // wrapping is defined, and reads as -2030202522 once cast.
    EXPECT_EQ(QorNoise::Lattice4D(0, 0, 0, 2), QorNoise::Lattice1D(static_cast<int32_t>(2u * 1132382387u)));
    // Extreme indices wrap instead of overflowing.
    EXPECT_EQ(QorNoise::Lattice3D(INT32_MAX, INT32_MAX, INT32_MIN),
              QorNoise::Lattice1D(static_cast<int32_t>(0x7FFFFFFFu + 125471u * 0x7FFFFFFFu + 1467537u * 0x80000000u)));
}

TEST(QorNoiseTest, LatticeValuesLieInMinusOneToOne) {
    std::mt19937 random(3895);
    for (int i = 0; i < 20000; ++i) {
        // The cast turns the upper half of the generator's 32-bit range into negative indices, so
        // both signs are covered.
        const double value = QorNoise::Lattice1D(static_cast<int32_t>(random()));
        ASSERT_GT(value, -1.0);
        ASSERT_LE(value, 1.0);
    }
}

TEST(QorNoiseTest, SmoothedLatticeWeightsSumToOne) {
    // Weighted means of lattice values: the smoothed value of a point is the mean of its
    // neighbourhood with weights that sum to exactly 1.
    const double v0 = QorNoise::Lattice1D(6);
    EXPECT_DOUBLE_EQ(QorNoise::SmoothLattice1D(6),
                     0.25 * QorNoise::Lattice1D(5) + 0.5 * v0 + 0.25 * QorNoise::Lattice1D(7));
    double sum2 = 0.0;
    // A weight halves for each axis on which the neighbour is off centre: 1/4 in the middle, 1/8
    // at four edges, 1/16 at four corners, which is 1/4 + 1/2 + 1/4 = 1.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum2 += std::ldexp(1.0, -(2 + std::abs(dx) + std::abs(dy))) * QorNoise::Lattice2D(3 + dx, -4 + dy);
    EXPECT_NEAR(QorNoise::SmoothLattice2D(3, -4), sum2, 1e-15);
    double sum3 = 0.0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                sum3 += std::ldexp(1.0, -(3 + std::abs(dx) + std::abs(dy) + std::abs(dz))) *
                        QorNoise::Lattice3D(1 + dx, 2 + dy, 3 + dz);
    EXPECT_NEAR(QorNoise::SmoothLattice3D(1, 2, 3), sum3, 1e-15);
    double sum4 = 0.0;
    // In four dimensions the centre weighs 1/16 and a far corner 1/256. The base exponent equals
    // the number of axes, which is what keeps the 81 weights at a sum of 1.
    for (int dw = -1; dw <= 1; ++dw)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum4 += std::ldexp(1.0, -(4 + std::abs(dx) + std::abs(dy) + std::abs(dz) + std::abs(dw))) *
                            QorNoise::Lattice4D(dx, 7 + dy, dz, -2 + dw);
    EXPECT_NEAR(QorNoise::SmoothLattice4D(0, 7, 0, -2), sum4, 1e-15);
}

TEST(QorNoiseTest, CubicPassesThroughTheInnerValuesWithTwiceTheCatmullRomSlope) {
    EXPECT_DOUBLE_EQ(QorNoise::CubicInterpolate(0.3, -0.2, 0.7, 0.1, 0.0), -0.2);
    EXPECT_DOUBLE_EQ(QorNoise::CubicInterpolate(0.3, -0.2, 0.7, 0.1, 1.0), 0.7);
    const double h = 1e-6;
    // Forward difference at the second value: adding 0.2 subtracts the curve's start of -0.2. The
    // slope is third minus first value, 0.7 - 0.3 = 0.4, where Catmull-Rom would give half of
    // that, 0.2.
    const double slope = (QorNoise::CubicInterpolate(0.3, -0.2, 0.7, 0.1, h) + 0.2) / h;
    EXPECT_NEAR(slope, 0.7 - 0.3, 1e-5);
}

// The values the noise has always given, negative coordinates included.
TEST(QorNoiseTest, NoiseGivesItsKnownValues) {
    struct Case {
        const char* what;
        double value;
        double expected;
        double tolerance;
    };
    // The tolerance differs by row. Noise at 0 must equal the lattice value exactly, while -0.999
    // is extrapolated far outside the cubic's 0 to 1 span and reaches about 3.34, beyond the
    // lattice range, so it is checked only roughly.
    const Case cases[] = {
        {"Noise1D(0)", QorNoise::Noise1D(0.0, false), QorNoise::Lattice1D(0), 0.0},
        {"Noise1D(0.5)", QorNoise::Noise1D(0.5, false), -0.46682241, kNoiseNear},
        {"Noise1D(0.5) smooth", QorNoise::Noise1D(0.5, true), -0.08039503, kNoiseNear},
        {"Noise2D(0.5, 0.5)", QorNoise::Noise2D(0.5, 0.5, false), 0.22922469, kNoiseNear},
        {"Noise3D(0.5, 0.5, 0.5)", QorNoise::Noise3D(0.5, 0.5, 0.5, false), -0.22872644, kNoiseNear},
        {"Noise1D(-0.5)", QorNoise::Noise1D(-0.5, false), 0.82515475, kNoiseNear},
        {"Noise1D(-0.999)", QorNoise::Noise1D(-0.999, false), 3.34, 0.01},
        {"Noise1D(-1)", QorNoise::Noise1D(-1.0, false), 0.90012628, kNoiseNear},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.what;
}

TEST(QorNoiseTest, CellsTruncateTowardZeroSoTheNoiseJumpsAtNegativeIntegers) {
    // Just above -1 the cell is that of 0, extrapolated; at -1 it is the lattice value.
    EXPECT_GT(std::fabs(QorNoise::Noise1D(-0.999999, false) - QorNoise::Noise1D(-1.0, false)), 1.0);
    // Above 0 the noise is continuous across an integer.
    EXPECT_NEAR(QorNoise::Noise1D(1.0 - 1e-9, false), QorNoise::Noise1D(1.0, false), 1e-6);
    // Truncation drops the fraction toward zero, so -0.999 lands in cell 0 where a floor would
    // give -1. Values that do not fit, and NaN, become INT32_MIN; 2147483647.5 still fits because
    // its whole part is INT32_MAX.
    EXPECT_EQ(QorNoise::TruncateToInt32(-0.999), 0);
    EXPECT_EQ(QorNoise::TruncateToInt32(-1.5), -1);
    EXPECT_EQ(QorNoise::TruncateToInt32(2147483647.5), INT32_MAX);
    EXPECT_EQ(QorNoise::TruncateToInt32(3e9), INT32_MIN);
    EXPECT_EQ(QorNoise::TruncateToInt32(std::numeric_limits<double>::quiet_NaN()), INT32_MIN);
}

TEST(QorNoiseTest, SmoothedNoiseEqualsTheCubicOverSmoothedLatticeValues) {
    // The noise's grids of raw values give the smoothed lattice functions' values.
    const double x = 2.25;
    // -3.6 truncates to cell -3, which leaves the fraction -0.6. That is why the outer cubic below
    // is given y + 3.
    const double y = -3.6;
    const double z = 0.8;
    const double w = 5.1;
    double rows[4];
    // Four rows at y = -4 to -1 are each interpolated along x over the columns 1 to 4, then the
    // four results are interpolated along y.
    for (int j = 0; j < 4; ++j) {
        double v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = QorNoise::SmoothLattice2D(2 - 1 + i, -3 - 1 + j);
        rows[j] = QorNoise::CubicInterpolate(v[0], v[1], v[2], v[3], x - 2);
    }
    EXPECT_DOUBLE_EQ(QorNoise::Noise2D(x, y, true),
                     QorNoise::CubicInterpolate(rows[0], rows[1], rows[2], rows[3], y + 3));
    EXPECT_NE(QorNoise::Noise3D(x, y, z, true), QorNoise::Noise3D(x, y, z, false));
    EXPECT_NE(QorNoise::Noise4D(x, y, z, w, true), QorNoise::Noise4D(x, y, z, w, false));
    // At a lattice point the noise is the (smoothed) lattice value.
    EXPECT_DOUBLE_EQ(QorNoise::Noise3D(1, 2, 3, true), QorNoise::SmoothLattice3D(1, 2, 3));
    EXPECT_DOUBLE_EQ(QorNoise::Noise4D(1, 2, 3, 4, true), QorNoise::SmoothLattice4D(1, 2, 3, 4));
    EXPECT_DOUBLE_EQ(QorNoise::Noise4D(1, 2, 3, 4, false), QorNoise::Lattice4D(1, 2, 3, 4));
}

TEST(QorNoiseTest, FractalSumsGiveTheirKnownValues) {
    QorNoise noise;
    EXPECT_NEAR(noise.Fractal2D(0.25, 0.75), 0.98411956, kNoiseNear);
    EXPECT_NEAR(noise.Fractal3D(0.25, 0.75, 0.5), 0.28988925, kNoiseNear);
    // With no octaves only the base of 0.5 plus the threshold is left: 0.5 + 0.6 = 1.1 is clamped
    // to 1, and 0.5 - 0.7 = -0.2 to 0.
    noise.depth = 0;
    EXPECT_EQ(noise.Fractal2D(0.3, 0.3), 0.5);
    noise.threshold = 0.6;
    EXPECT_EQ(noise.Fractal3D(0.3, 0.3, 0.3), 1.0);
    noise.threshold = -0.7;
    EXPECT_EQ(noise.Fractal1D(0.3), 0.0);
}

TEST(QorNoiseTest, TimeMovesOnlyTheAnimatable2DSum) {
    QorNoise noise;
    // Zero frequency removes the influence of the position, so a change in the 2D result can come
    // only from the time.
    noise.frequency = 0.0;
    const double still = noise.Fractal2D(0.4, 0.6);
    noise.time = 3.7;
    EXPECT_EQ(noise.Fractal2D(0.4, 0.6), still);
    const double volume = noise.Fractal3D(0.4, 0.6, 0.1);
    noise.timeAnimatable = 1;
    EXPECT_NE(noise.Fractal2D(0.4, 0.6), still);
    EXPECT_EQ(noise.Fractal3D(0.4, 0.6, 0.1), volume);
    // The time is the unscaled third coordinate of every octave.
    noise.frequency = 1.0;
    double expected = 0.5;
    double a = 1.0;
    double f = 1.0;
    // Four octaves with amplitudes 1, 0.5, 0.25, 0.125 and frequencies 1, 2, 4, 8 repeat the
    // default depth and ratios. Changing those defaults breaks this sum.
    for (int i = 0; i < 4; ++i, a *= 0.5, f *= 2.0)
        expected += a * QorNoise::Noise3D(f * 0.4, f * 0.6, 3.7, false);
    EXPECT_DOUBLE_EQ(noise.Fractal2D(0.4, 0.6), std::clamp(expected, 0.0, 1.0));
}

// Seeded points far and near, negative and huge: every fractal sum stays in [0, 1].
TEST(QorNoiseTest, FractalSumsStayInTheUnitInterval) {
    std::mt19937 random(4000);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    std::uniform_real_distribution<double> parameter(-3.0, 5.0);
    const double odd[] = {
        0.0, -1.0, 1e12, -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 400; ++i) {
        QorNoise noise;
        noise.amplitude = parameter(random);
        noise.amplitudeRatio = parameter(random);
        noise.frequency = parameter(random);
        noise.frequencyRatio = parameter(random);
        noise.threshold = parameter(random) / 5.0;
        noise.time = coordinate(random);
        // The depth runs from -2 to 9, so zero and negative octave counts are tried too.
        noise.depth = static_cast<int32_t>(random() % 12) - 2;
        noise.smooth = static_cast<uint8_t>(random() & 1);
        noise.timeAnimatable = static_cast<uint8_t>(random() & 1);
        double p[4];
        // About one coordinate in eight is taken from the odd values, which include infinity and
        // NaN.
        for (double& c : p)
            c = (random() % 8 == 0) ? odd[random() % 6] : coordinate(random);
        for (double value : {noise.Fractal1D(p[0]), noise.Fractal2D(p[0], p[1]), noise.Fractal3D(p[0], p[1], p[2]),
                             noise.Fractal4D(p[0], p[1], p[2], p[3])}) {
            // A NaN compares false with everything and fails here, so a NaN input must still give
            // a number. A plain std::clamp would let it through.
            ASSERT_GE(value, 0.0) << i;
            ASSERT_LE(value, 1.0) << i;
        }
    }
}

TEST(QorNoiseTest, AHugeDepthIsSummedOnlyUpToTheOctaveLimit) {
    QorNoise noise;
    noise.depth = INT32_MAX;
    // With both ratios at 1 every octave adds the same term. Without the limit the loop would run
    // about two billion times.
    noise.amplitudeRatio = 1.0;
    noise.frequencyRatio = 1.0;
    const double limited = noise.Fractal1D(0.3);
    noise.depth = QorNoise::kMaxOctaves;
    EXPECT_EQ(noise.Fractal1D(0.3), limited);
}

TEST(QorNoiseTest, ChunkHoldsTheTableAndTheMembers) {
    QorNoise noise;
    noise.amplitude = 2.0;
    noise.depth = 6;
    noise.smooth = 1;
    const std::vector<uint8_t> bytes = SavedBytes(noise);
    // The 62 bytes beside the track table are 8 of header and 54 of members: six doubles (48), the
    // 32-bit depth (4) and two one-byte flags (2).
    ASSERT_EQ(bytes.size(), static_cast<size_t>(noise.GetAnimatable().GetSaveSize(0) + 62));
    const size_t fields = bytes.size() - 54;
    // Tag 0x5300, version 0, the length; the fields after the table.
    EXPECT_EQ(HexOf({bytes.begin(), bytes.begin() + 4}), "00 53 00 00");
    // Members are stored little-endian, so the double 2.0 ends in 40. The last six bytes are depth
    // 6, smooth 1 and timeAnimatable 0; reordering the members would break saved files.
    EXPECT_EQ(HexOf({bytes.begin() + static_cast<long>(fields), bytes.end()}),
              "00 00 00 00 00 00 00 40 " // amplitude 2
              "00 00 00 00 00 00 E0 3F " // amplitude ratio 0.5
              "00 00 00 00 00 00 F0 3F " // frequency 1
              "00 00 00 00 00 00 00 40 " // frequency ratio 2
              "00 00 00 00 00 00 00 00 " // threshold
              "00 00 00 00 00 00 00 00 " // time
              "06 00 00 00 01 00");
}

TEST(QorNoiseTest, LoadRestoresValuesAndRebindsTheTracks) {
    QorNoise saved;
    saved.frequency = 3.5;
    saved.timeAnimatable = 1;
    // This key reaches the member only when the track is applied, so the saved depth keeps its
    // default of 4.
    saved.GetAnimatable().Find("Depth")->InsertKey(QorControllerKey(10.0f, 9.0));
    const std::vector<uint8_t> bytes = SavedBytes(saved);

    QorNoise loaded;
    EXPECT_EQ(loaded.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.frequency, 3.5);
    EXPECT_EQ(loaded.timeAnimatable, 1);
    // Saving again must give identical bytes, which covers the track table with its key as well as
    // the members checked above.
    EXPECT_EQ(SavedBytes(loaded), bytes);
    // The loaded track has to write into the loaded object: its depth becomes 9 while the source
    // stays at 4.
    loaded.GetAnimatable().ApplyAtTime(10.0);
    EXPECT_EQ(loaded.depth, 9);
    EXPECT_EQ(saved.depth, 4);

    // Another tag is skipped whole and changes nothing.
    std::vector<uint8_t> other = bytes;
    // The low tag byte comes first, so 0x5300 becomes 0x5301 while the length stays valid. The
    // return value still counts the whole chunk, letting a caller step over it.
    other[0] = 0x01;
    QorNoise skipped;
    EXPECT_EQ(skipped.Load(QorLoadBuffer(other.data(), static_cast<int32_t>(other.size())), 0),
              static_cast<int>(other.size()));
    EXPECT_EQ(skipped.frequency, 1.0);
    // A cut chunk fails.
    EXPECT_EQ(skipped.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()) - 1), 0), QOR_LOAD_FAILED);
}

TEST(QorNoiseTest, CopyTakesMembersAndKeysButDrivesItsOwnMembers) {
    QorNoise source;
    source.threshold = 0.25;
    source.GetAnimatable().Find("Amplitude")->InsertKey(QorControllerKey(1.0f, 4.0));
    std::unique_ptr<QorNoise> copy(source.Clone());
    EXPECT_EQ(copy->threshold, 0.25);
    // Applying the copy's tracks must change only the copy. Tracks still bound to the source would
    // set its amplitude to 4 and leave the copy at 1.
    copy->GetAnimatable().ApplyAtTime(1.0);
    EXPECT_EQ(copy->amplitude, 4.0);
    EXPECT_EQ(source.amplitude, 1.0);
}

// The texture types' fraction is not QorMath::SplitFloor's: 0 and the negative integers give 1.
TEST(QorTextureMathTest, FractionOfZeroAndNegativeIntegersIsOne) {
    struct Case {
        double x;
        double fraction;
        double whole;
    };
    // In each row fraction plus whole gives x back, such as 0.75 - 1 = -0.25 and 1 - 2 = -1. The
    // values are exact in binary, so they can be compared without a tolerance.
    const Case cases[] = {{0.0, 1.0, -1.0},  {-1.0, 1.0, -2.0}, {-0.25, 0.75, -1.0},
                          {1.25, 0.25, 1.0}, {1.0, 0.0, 1.0},   {-2.5, 0.5, -3.0}};
    for (const Case& c : cases) {
        double whole = 0.0;
        EXPECT_EQ(QorTextureMath::Fraction(c.x, whole), c.fraction) << c.x;
        EXPECT_EQ(whole, c.whole) << c.x;
    }
    // The engine's own split keeps frac(0) = 0 and frac(-1) = 0.
    double whole = 0.0;
    EXPECT_EQ(QorMath::SplitFloor(0.0, whole), 0.0);
    EXPECT_EQ(whole, 0.0);
    EXPECT_EQ(QorMath::SplitFloor(-1.0, whole), 0.0);
    EXPECT_EQ(whole, -1.0);
}

} // namespace
