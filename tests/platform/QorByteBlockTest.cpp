/*
 * Fills blocks from empty to 5 MiB with a byte pattern, moves each one and checks that size and
 * contents arrive in the new owner.
 */
#include "platform/QorByteBlock.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(QorByteBlock, HoldsItsSizeAndKeepsEveryByteWrittenAcrossAMove) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{5} << 20}) {
        QorByteBlock block(size);
        ASSERT_EQ(block.Size(), size);
        EXPECT_EQ(block.Empty(), size == 0);
        for (size_t i = 0; i < size; ++i)
            block.Data()[i] = static_cast<uint8_t>(i * 7);
        const QorByteBlock moved = std::move(block);
        EXPECT_TRUE(block.Empty()); // a block moved from is empty, never a size without bytes
        ASSERT_EQ(moved.Size(), size);
        // Mismatches are counted and checked once, so a damaged 5 MiB block gives one failure
        // instead of millions.
        size_t wrong = 0;
        for (size_t i = 0; i < size; ++i)
            wrong += moved.Data()[i] != static_cast<uint8_t>(i * 7) ? 1 : 0;
        EXPECT_EQ(wrong, 0u) << size;
    }
    EXPECT_TRUE(QorByteBlock().Empty());
    EXPECT_EQ(QorByteBlock().Data(), nullptr);
}

} // namespace
