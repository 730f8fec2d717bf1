// What the float writers do with values that are not finite, in each mode: kept as they are (the
// default), kept and noted with the object being written (a scene save), or written as the largest
// finite value of their sign and NaN as 0 (a crash copy).

#include "core/QorBaseClass.h"
#include "core/QorChunk.h"
#include "core/QorChunkValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

using QorChunk::NonFinite;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr float kFloatMax = std::numeric_limits<float>::max();

class Named : public QorBaseClass {
public:
    explicit Named(const char* name) { SetName(QorString(name)); }
    void Destroy() override { delete this; }
    int GetBaseKind() const override { return 1; }
    QorString GetBaseName() const override { return "Named"; }
};

// The value as written and read back, double and float.
double WrittenDouble(double value) {
    std::vector<uint8_t> bytes(8);
    QorChunk::WriteDouble(bytes.data(), 0, value);
    double back = 0.0;
    QorChunk::ReadDouble(QorLoadBuffer(bytes.data(), 8), 0, back);
    return back;
}

float WrittenFloat(float value) {
    std::vector<uint8_t> bytes(4);
    QorChunk::WriteFloat(bytes.data(), 0, value);
    float back = 0.0f;
    QorChunk::ReadFloat(QorLoadBuffer(bytes.data(), 4), 0, back);
    return back;
}

TEST(QorChunkNonFinite, EachModeWritesItsValues) {
    constexpr float kFloatInf = std::numeric_limits<float>::infinity();
    constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
    // A float beyond its range (1e308 as a float) is an infinity like any other.
    const struct {
        NonFinite mode;
        double value;
        double written; // NaN: NaN again
        float floatWritten;
    } rows[] = {
        {NonFinite::kKeep, kInf, kInf, kFloatInf},       {NonFinite::kKeep, -kInf, -kInf, -kFloatInf},
        {NonFinite::kKeep, kNaN, kNaN, kFloatNaN},       {NonFinite::kNote, kInf, kInf, kFloatInf},
        {NonFinite::kNote, kNaN, kNaN, kFloatNaN},       {NonFinite::kClamp, kInf, kMax, kFloatMax},
        {NonFinite::kClamp, -kInf, -kMax, -kFloatMax},   {NonFinite::kClamp, kNaN, 0.0, 0.0f},
        {NonFinite::kClamp, -kNaN, 0.0, 0.0f},           {NonFinite::kClamp, kMax, kMax, kFloatMax},
        {NonFinite::kClamp, -1e308, -1e308, -kFloatMax}, {NonFinite::kClamp, 2.5, 2.5, 2.5f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(row.mode) << " " << row.value);
        const QorChunk::NonFiniteScope scope(row.mode);
        const double d = WrittenDouble(row.value);
        const float f = WrittenFloat(static_cast<float>(row.value));
        if (std::isnan(row.written)) {
            EXPECT_TRUE(std::isnan(d));
        } else {
            EXPECT_EQ(d, row.written);
            EXPECT_FALSE(std::signbit(d) && row.written == 0.0);
        }
        if (std::isnan(row.floatWritten))
            EXPECT_TRUE(std::isnan(f));
        else
            EXPECT_EQ(f, row.floatWritten);
        EXPECT_EQ(scope.Met(), row.mode == NonFinite::kNote);
    }
}

// Vectors, matrices and colours go through the same writers, so a clamped copy reads back where
// the reader takes finite values only.
TEST(QorChunkNonFinite, AClampedCopyReadsAsFinite) {
    QorMatrix matrix;
    matrix.m[0][0] = kInf;
    matrix.m[1][2] = kNaN;
    matrix.m[3][3] = -kInf;
    std::vector<uint8_t> bytes(128);
    {
        const QorChunk::NonFiniteScope clamp(NonFinite::kClamp);
        QorChunk::WriteMatrix(bytes.data(), 0, matrix);
    }
    QorMatrix back;
    ASSERT_EQ(QorChunk::ReadFiniteMatrix(QorLoadBuffer(bytes.data(), 128), 0, back), 128);
    EXPECT_EQ(back.m[0][0], kMax);
    EXPECT_EQ(back.m[1][2], 0.0);
    EXPECT_EQ(back.m[3][3], -kMax);
    // Without the mode, the reader refuses the same matrix.
    QorChunk::WriteMatrix(bytes.data(), 0, matrix);
    EXPECT_EQ(QorChunk::ReadFiniteMatrix(QorLoadBuffer(bytes.data(), 128), 0, back), QOR_LOAD_FAILED);
}

// The note names the owner of the first value met; nested scopes and owners give back what they
// found, and another thread writes in its own mode.
TEST(QorChunkNonFinite, TheNoteNamesTheFirstOwnerAndScopesNest) {
    Named first("First");
    Named second("Second");
    std::vector<uint8_t> bytes(64);
    const QorChunk::NonFiniteScope outer(NonFinite::kNote);
    {
        const QorChunk::WriteOwner owner(&first);
        QorChunk::WriteDouble(bytes.data(), 0, 1.0);
        EXPECT_FALSE(outer.Met());
        {
            const QorChunk::WriteOwner inner(&second);
            QorChunk::WriteDouble(bytes.data(), 0, kNaN);
        }
        QorChunk::WriteDouble(bytes.data(), 0, kInf);
    }
    EXPECT_TRUE(outer.Met());
    EXPECT_EQ(outer.Culprit(), &second);
    {
        const QorChunk::NonFiniteScope clamp(NonFinite::kClamp);
        EXPECT_FALSE(clamp.Met());
        EXPECT_EQ(WrittenDouble(kInf), kMax);
    }
    EXPECT_TRUE(outer.Met());
    EXPECT_EQ(outer.Culprit(), &second);
    EXPECT_TRUE(std::isinf(WrittenDouble(kInf)));

    std::thread other([] {
        EXPECT_TRUE(std::isinf(WrittenDouble(kInf)));
        const QorChunk::NonFiniteScope clamp(NonFinite::kClamp);
        EXPECT_EQ(WrittenDouble(kInf), kMax);
    });
    other.join();
    EXPECT_EQ(outer.Culprit(), &second);
}

} // namespace
