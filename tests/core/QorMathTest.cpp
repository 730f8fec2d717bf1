#include "core/QorMath.h"
#include "core/QorRandom.h"

#include "QorMathTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <limits>
#include <thread>
#include <vector>

using maths_test::ExpectVectorNear;
using maths_test::Inputs;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double AngleBetween(const QorVector& a, const QorVector& b) {
    return std::acos(std::clamp(QorVector::Dot(a, b) / (a.Length() * b.Length()), -1.0, 1.0));
}

// Reseeds the shared generator for a test, so its draws are the same on every run.
class SeededMath : public testing::Test {
protected:
    void SetUp() override { QorRandom::Seed(20240501); }
};

} // namespace

// ---- Rounding ----

TEST(QorMath, RoundTo3DecimalsRoundsHalfAwayFromZero) {
    struct Case {
        double in, out;
    };
    const Case cases[] = {
        {1.0006, 1.001},
        {1.23449, 1.234},
        {-1.23451, -1.235},
        {-0.0004, 0.0},
        {0.0005, 0.001},
        {-0.0005, -0.001},
        {2.5, 2.5},
        {0.0, 0.0},
        {123.4564, 123.456},
        {-7.0, -7.0},
        {2147483.6474, 2147483.647},
        // Beyond the reach of a 32-bit intermediate: still well defined.
        {2147484.1234, 2147484.123},
        {3e9, 3e9},
        {-3e9, -3e9},
        {3e9 + 0.12345, 3e9 + 0.123},
        {1e13, 1e13},
        {-1e300, -1e300},
        {1e300, 1e300},
        {kInf, kInf},
        {-kInf, -kInf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x = " << c.in);
        EXPECT_DOUBLE_EQ(QorMath::RoundTo3Decimals(c.in), c.out);
    }
    EXPECT_FALSE(std::signbit(QorMath::RoundTo3Decimals(-0.0004)));
    EXPECT_TRUE(std::isnan(QorMath::RoundTo3Decimals(kNaN)));
}

TEST(QorMath, SplitFloorGivesFractionAndWholePart) {
    struct Case {
        double in, fraction, whole;
    };
    const Case cases[] = {
        {3.25, 0.25, 3}, {-0.25, 0.75, -1}, {-2.5, 0.5, -3},         {-2, 0, -2},
        {0, 0, 0},       {0.5, 0.5, 0},     {1e15 + 0.5, 0.5, 1e15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x = " << c.in);
        double whole = 99;
        EXPECT_EQ(QorMath::SplitFloor(c.in, whole), c.fraction);
        EXPECT_EQ(whole, c.whole);
    }
}

// A negative value a hair below a whole number: x - floor(x) rounds to exactly 1, which as a
// fraction would index one past the end of a texture row.
TEST(QorMath, SplitFloorOfTinyNegativeStaysBelowOne) {
    for (double x : {-1e-20, -1e-300, -3.0 - 1e-16}) {
        SCOPED_TRACE(x);
        double whole = 0;
        const double fraction = QorMath::SplitFloor(x, whole);
        EXPECT_LT(fraction, 1.0);
        EXPECT_GE(fraction, 0.0);
        EXPECT_EQ(whole, std::floor(x));
    }
    double whole = 0;
    EXPECT_TRUE(std::isnan(QorMath::SplitFloor(kNaN, whole)));
    EXPECT_TRUE(std::isnan(QorMath::SplitFloor(kInf, whole)));
}

TEST(QorMath, SnapToStepRoundsToTheNearestMultipleHalvesUp) {
    struct Case {
        double value, step, out;
    };
    const Case cases[] = {
        {7, 5, 5},  {7.5, 5, 10}, {-7.5, 5, -5},    {-7.6, 5, -10}, {0.26, 0.25, 0.25}, {3, 0, 3},
        {3, -1, 3}, {3, 1e-8, 3}, {3.3, 1e-7, 3.3}, {3, kNaN, 3},   {12.4, 1, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " by " << c.step);
        EXPECT_NEAR(QorMath::SnapToStep(c.value, c.step), c.out, 1e-12);
    }
}

TEST(QorMath, AngleConversions) {
    EXPECT_EQ(QorMath::kPi, 3.141592653589793);
    EXPECT_EQ(QorMath::DegToRad(180), QorMath::kPi);
    EXPECT_EQ(QorMath::RadToDeg(QorMath::kPi), 180.0);
    EXPECT_DOUBLE_EQ(QorMath::RadToDeg(QorMath::DegToRad(37.5)), 37.5);
}

// Values typed into a panel or read from a file can be anything a double holds. Random bit
// patterns (fixed seed) run through the conversions; under the sanitizers any undefined
// conversion would stop the test.
TEST(QorMath, RoundingAndSplittingAcceptAnyDouble) {
    std::mt19937_64 bits(1103);
    for (int i = 0; i < 200000; ++i) {
        double x;
        const uint64_t pattern = bits();
        std::memcpy(&x, &pattern, sizeof x);
        if (i % 4 == 1)
            x = std::ldexp(static_cast<double>(static_cast<int64_t>(pattern)), -40); // moderate values
        const double rounded = QorMath::RoundTo3Decimals(x);
        ASSERT_EQ(std::isnan(rounded), std::isnan(x)) << x;
        if (std::isfinite(x)) {
            ASSERT_LE(std::fabs(rounded - x), 0.0005 + std::fabs(x) * 1e-15) << x;
        }

        double whole = 0;
        const double fraction = QorMath::SplitFloor(x, whole);
        if (std::isfinite(x)) {
            ASSERT_GE(fraction, 0.0) << x;
            ASSERT_LT(fraction, 1.0) << x;
            ASSERT_EQ(whole, std::floor(x)) << x;
        }
        const double snapped = QorMath::SnapToStep(x, 0.25);
        if (std::isfinite(x) && std::fabs(x) < 1e15) {
            ASSERT_LE(std::fabs(snapped - x), 0.125 + std::fabs(x) * 1e-15) << x;
        }
    }
}

// ---- The generator ----

TEST(QorRandom, SeedingWith11321GivesAReproducibleSequence) {
    QorRandom::Seed(QorRandom::kStartSeed);
    std::vector<int32_t> first;
    for (int i = 0; i < 64; ++i)
        first.push_back(QorRandom::Draw());
    QorRandom::Seed(QorRandom::kStartSeed);
    QorRandom own(11321);
    for (int i = 0; i < 64; ++i) {
        const int32_t again = QorRandom::Draw();
        EXPECT_EQ(first[i], again);
        EXPECT_EQ(own.Next(), again);
    }
    // Not a constant sequence, and another seed gives another one.
    EXPECT_NE(std::count(first.begin(), first.end(), first[0]), 64);
    QorRandom other(11322);
    int same = 0;
    for (int i = 0; i < 64; ++i)
        same += other.Next() == first[i];
    EXPECT_LT(same, 8);
}

// In a fresh process the shared generator starts from 11321 without anyone seeding it. The
// check runs in a re-executed copy of this test program, where nothing has drawn yet.
TEST(QorRandomDeathTest, SharedGeneratorStartsFrom11321) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QorRandom expected(11321);
            int code = 0;
            for (int i = 0; i < 32; ++i)
                if (QorRandom::Draw() != expected.Next())
                    code = 1;
            // The copy leaves without passing the test main's clean-up.
            vantor_test::RemoveTestRoot();
            std::_Exit(code);
        },
        testing::ExitedWithCode(0), "");
}

TEST(QorRandom, ValuesCoverZeroTo32767AndTheVariateReachesBothEnds) {
    QorRandom generator(11321);
    int64_t firstZero = -1, firstMax = -1;
    std::vector<int> histogram(QorRandom::kMax + 1, 0);
    const int64_t draws = 2000000;
    for (int64_t i = 0; i < draws; ++i) {
        const int32_t v = generator.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, QorRandom::kMax);
        ++histogram[v];
        if (v == 0 && firstZero < 0)
            firstZero = i;
        if (v == QorRandom::kMax && firstMax < 0)
            firstMax = i;
    }
    ASSERT_GE(firstZero, 0);
    ASSERT_GE(firstMax, 0);
    // Every value turns up, none grossly more often than the rest (mean 61).
    EXPECT_GT(*std::min_element(histogram.begin(), histogram.end()), 0);
    EXPECT_LT(*std::max_element(histogram.begin(), histogram.end()), 130);

    // The shared generator replays the same sequence, and at those draws Random() is 0 and 1.
    QorRandom::Seed(11321);
    bool sawZero = false, sawOne = false;
    for (int64_t i = 0; i <= std::max(firstZero, firstMax); ++i) {
        const double u = QorMath::Random();
        ASSERT_GE(u, 0.0);
        ASSERT_LE(u, 1.0);
        if (i == firstZero) {
            EXPECT_EQ(u, 0.0);
            sawZero = true;
        }
        if (i == firstMax) {
            EXPECT_EQ(u, 1.0);
            sawOne = true;
        }
    }
    EXPECT_TRUE(sawZero && sawOne);
}

// Draws from several threads neither repeat nor lose a step of the sequence: together they take
// exactly the values the single-threaded sequence holds.
TEST(QorRandom, ConcurrentDrawsShareOneSequence) {
    constexpr int kThreads = 4;
    constexpr int kEach = 20000;
    QorRandom::Seed(555);
    std::vector<std::vector<int32_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kEach; ++i)
                drawn[t].push_back(QorRandom::Draw());
        });
    for (auto& thread : threads)
        thread.join();

    std::vector<int32_t> all;
    for (const auto& part : drawn)
        all.insert(all.end(), part.begin(), part.end());
    std::vector<int32_t> expected;
    QorRandom single(555);
    for (int i = 0; i < kThreads * kEach; ++i)
        expected.push_back(single.Next());
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

TEST_F(SeededMath, RandomRangeStaysBetweenItsEnds) {
    for (int i = 0; i < 10000; ++i) {
        const double v = QorMath::RandomRange(-3, 5);
        ASSERT_GE(v, -3.0);
        ASSERT_LE(v, 5.0);
    }
    EXPECT_EQ(QorMath::RandomRange(2, 2), 2.0);
}

// ---- Samplers ----

TEST(QorMath, MakeBasisOfXUsesYAsTheSeedAxis) {
    QorVector b1, b2;
    QorMath::MakeBasis(QorVector(1, 0, 0), b1, b2);
    ExpectVectorNear({0, 1, 0, 0}, b1, 0);
    ExpectVectorNear({0, 0, -1, 0}, b2, 0);
}

TEST(QorMath, MakeBasisGivesAnOrthonormalFrame) {
    Inputs in(8);
    for (int i = 0; i < 500; ++i) {
        const QorVector n = in.UnitVector();
        QorVector b1, b2;
        QorMath::MakeBasis(n, b1, b2);
        EXPECT_NEAR(b1.Length(), 1, 1e-12);
        EXPECT_NEAR(b2.Length(), 1, 1e-12);
        EXPECT_NEAR(QorVector::Dot(b1, n), 0, 1e-12);
        EXPECT_NEAR(QorVector::Dot(b2, n), 0, 1e-12);
        EXPECT_NEAR(QorVector::Dot(b1, b2), 0, 1e-12);
    }
}

TEST_F(SeededMath, UnitSphereAndDirections) {
    QorVector sum;
    const int n = 50000;
    for (int i = 0; i < n; ++i) {
        const QorVector p = QorMath::RandomInUnitSphere();
        ASSERT_LE(p.Length(), 1.0);
        ASSERT_EQ(p.w, 0.0);
        const QorVector d = QorMath::RandomDirection();
        ASSERT_NEAR(d.Length(), 1.0, 1e-12);
        sum.AddTo(d);
    }
    // Uniform over the sphere: the mean direction is near 0 (standard error about 0.003).
    EXPECT_LT(QorVector::Divide(sum, n).Length(), 0.02);
}

struct PhaseCase {
    double g;
    double meanCosine;
};

TEST_F(SeededMath, HenyeyGreensteinMeanCosineIsG) {
    const QorVector axis = QorVector(1, -2, 0.5, 1).Normalized();
    const PhaseCase cases[] = {{0.5, 0.5}, {-0.5, -0.5}, {0.0, 0.0}, {0.9, 0.9}, {1e-15, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.g);
        const int n = 200000;
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const QorVector d = QorMath::SampleHenyeyGreenstein(axis, c.g);
            ASSERT_NEAR(d.Length(), 1.0, 1e-12);
            sum += QorVector::Dot(d, axis);
        }
        // The standard error is below 0.0013 at this count; the seed is fixed.
        EXPECT_NEAR(sum / n, c.meanCosine, 0.01);
    }
    // w comes from the axis (the uniform fallback of g = 0 has its own).
    EXPECT_EQ(QorMath::SampleHenyeyGreenstein(axis, 0.5).w, axis.w);
    // g at or beyond ±1 is clamped rather than dividing by zero.
    for (double g : {1.0, -1.0, 5.0}) {
        const QorVector d = QorMath::SampleHenyeyGreenstein(axis, g);
        EXPECT_NEAR(d.Length(), 1.0, 1e-9);
    }
}

TEST_F(SeededMath, SchlickScattersForwardForPositiveK) {
    const QorVector axis(0, 0, 1, 1);
    for (double k : {0.0, 0.6, -0.6, 1.0, -1.0}) {
        SCOPED_TRACE(k);
        const int n = 100000;
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const QorVector d = QorMath::SampleSchlick(axis, k);
            ASSERT_NEAR(d.Length(), 1.0, 1e-9);
            ASSERT_EQ(d.w, 1.0);
            sum += d.z;
        }
        const double mean = sum / n;
        if (k == 0.0)
            EXPECT_NEAR(mean, 0.0, 0.01);
        else if (k > 0)
            EXPECT_GT(mean, 0.3);
        else
            EXPECT_LT(mean, -0.3);
    }
}

TEST_F(SeededMath, ConeWithAngleZeroReturnsTheAxis) {
    const QorVector axis(0, 0.6, 0.8, 1);
    for (int i = 0; i < 10; ++i) {
        ExpectVectorNear(axis, QorMath::RandomInCone(axis, 0.0), 0);
        ExpectVectorNear(axis, QorMath::RandomInConeWeighted(axis, 0.0), 0);
        ExpectVectorNear(axis, QorMath::RandomInConeWeighted(axis, -1.0), 0);
    }
}

TEST(RandomConeSkipTest, SkippingDrawsWhatTheDirectionWouldHaveDrawn) {
    // 0.01 meets a drawn angle of 0 (one draw instead of two) a few times in 200,000 draws;
    // 1e-20 always stays below the threshold; NaN never does.
    const QorVector axis = QorVector(0.3, -0.4, 0.5).Normalized();
    for (const double maxAngle : {0.01, 0.8, 0.0, 1e-20, std::numeric_limits<double>::quiet_NaN()}) {
        QorRandom drawn(77), skipped(77);
        for (int i = 0; i < 200000; ++i) {
            QorMath::RandomInCone(drawn, axis, maxAngle);
            QorMath::SkipRandomInCone(skipped, maxAngle);
            if (i % 1000 == 0 || i > 199990) {
                QorRandom a = drawn, b = skipped;
                ASSERT_EQ(a.Next(), b.Next()) << maxAngle << " at " << i;
            }
        }
        EXPECT_EQ(drawn.Next(), skipped.Next()) << maxAngle;
    }
}

TEST_F(SeededMath, ConeAnglesAreUniformInAngle) {
    const QorVector axis = QorVector(-1, 1, 1).Normalized();
    const double maxAngle = 0.8;
    const int n = 100000;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const QorVector d = QorMath::RandomInCone(axis, maxAngle);
        const double angle = AngleBetween(d, axis);
        if (d.x == axis.x && d.y == axis.y && d.z == axis.z)
            continue; // drawn angle 0
        ASSERT_NEAR(d.Length(), 1.0, 1e-12);
        ASSERT_EQ(d.w, 0.0);
        ASSERT_LE(angle, maxAngle + 1e-9);
        sum += angle;
    }
    EXPECT_NEAR(sum / n, maxAngle / 2, 0.01);
}

TEST_F(SeededMath, WeightedConeFavoursSmallAngles) {
    const QorVector axis(0, 0, 1);
    const double maxAngle = 1.2;
    const int n = 100000;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += AngleBetween(QorMath::RandomInConeWeighted(axis, maxAngle), axis);
    // E[1 - sqrt(u)] = 1/3.
    EXPECT_NEAR(sum / n, maxAngle / 3, 0.01);
}

TEST(QorMath, WeightedConeClampsItsMaximumJustBelowAQuarterTurn) {
    const QorVector axis = QorVector(0.3, 0.4, 0.5).Normalized();
    QorRandom::Seed(99);
    std::vector<QorVector> wide;
    for (int i = 0; i < 200; ++i)
        wide.push_back(QorMath::RandomInConeWeighted(axis, 2.0));
    QorRandom::Seed(99);
    for (int i = 0; i < 200; ++i) {
        const QorVector d = QorMath::RandomInConeWeighted(axis, 1.5707962267948965);
        ExpectVectorNear(d, wide[i], 0);
        EXPECT_LT(AngleBetween(d, axis), QorMath::kPi / 2);
    }
}
