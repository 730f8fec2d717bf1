/*
 * Writes a vector, a matrix and a colour into one byte buffer and reads them back, with the offset
 * returned by one call handed to the next. Then checks the two ways a read fails: too few bytes,
 * and a NaN or infinite component, which the finite readers alone refuse.
 */
#include "core/QorChunkValues.h"
#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(QorChunkValues, VectorMatrixAndColourRoundTrip) {
    QorMatrix m;
    // Each cell gets its own value, so a swap of row and column would show: m[3][2] is 14.5, while
    // m[2][3] is 11.5.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = r * 4 + c + 0.5;
    // Four doubles, sixteen doubles and four floats, 176 bytes in all; the last offset must land
    // exactly there.
    std::vector<uint8_t> bytes(32 + 128 + 16);
    int offset = QorChunk::WriteVector(bytes.data(), 0, QorVector(1, -2, 3, 1));
    offset = QorChunk::WriteMatrix(bytes.data(), offset, m);
    offset = QorChunk::WriteColor(bytes.data(), offset, QorColor(0.25f, 0.5f, 1, 0));
    ASSERT_EQ(offset, static_cast<int>(bytes.size()));

    QorVector v;
    QorMatrix back;
    QorColor c;
    offset = QorChunk::ReadFiniteVector(chunk_test::View(bytes), 0, v);
    offset = QorChunk::ReadFiniteMatrix(chunk_test::View(bytes), offset, back);
    offset = QorChunk::ReadFiniteColor(chunk_test::View(bytes), offset, c);
    ASSERT_EQ(offset, static_cast<int>(bytes.size()));
    EXPECT_EQ(v.y, -2);
    EXPECT_EQ(v.w, 1);
    EXPECT_EQ(back.m[3][2], 14.5);
    EXPECT_EQ(c.g, 0.5f);
    // Cut short anywhere, every reader fails.
    EXPECT_EQ(QorChunk::ReadVector(QorLoadBuffer(bytes.data(), 31), 0, v), QOR_LOAD_FAILED);
    // From offset 32 only 68 of the matrix's 128 bytes remain.
    EXPECT_EQ(QorChunk::ReadFiniteMatrix(QorLoadBuffer(bytes.data(), 100), 32, back), QOR_LOAD_FAILED);
}

// The plain readers keep any stored value; the finite ones take NaN and infinities for damage.
TEST(QorChunkValues, FiniteReadersRefuseNanAndInfinity) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        std::vector<uint8_t> bytes(32);
        QorChunk::WriteVector(bytes.data(), 0, QorVector(0, bad, 0, 0));
        QorVector v;
        EXPECT_EQ(QorChunk::ReadVector(chunk_test::View(bytes), 0, v), 32);
        EXPECT_EQ(QorChunk::ReadFiniteVector(chunk_test::View(bytes), 0, v), QOR_LOAD_FAILED);

        std::vector<uint8_t> colour(16);
        QorChunk::WriteColor(colour.data(), 0, QorColor(0, 0, 0, static_cast<float>(bad)));
        QorColor c;
        EXPECT_EQ(QorChunk::ReadColor(chunk_test::View(colour), 0, c), 16);
        EXPECT_EQ(QorChunk::ReadFiniteColor(chunk_test::View(colour), 0, c), QOR_LOAD_FAILED);
    }
}

} // namespace
