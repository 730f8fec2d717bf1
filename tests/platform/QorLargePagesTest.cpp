// The large-page advice: only whole large pages inside the range are advised, the contents stay,
// and ranges too small or null are left alone.

#include "platform/QorLargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(LargePages, OnlyWholePagesInsideTheRangeAreAdvisedAndContentsStay) {
    const size_t page = QorLargePages::GetSize();
    if (page == 0)
        GTEST_SKIP() << "no large pages here";
    EXPECT_EQ(QorLargePages::Prefer(nullptr, 8 * page), 0u);
    std::vector<uint8_t> small(page - 1, 7);
    EXPECT_EQ(QorLargePages::Prefer(small.data(), small.size()), 0u);

    // Written first and advised after: the advice must not disturb what is there.
    std::vector<uint32_t> values(3 * page / sizeof(uint32_t) + 5);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint32_t>(i * 2654435761u);
    const size_t bytes = values.size() * sizeof(uint32_t);
    const size_t advised = QorLargePages::Prefer(values.data(), bytes);
    EXPECT_EQ(advised % page, 0u);
    EXPECT_LE(advised, bytes);
    // A range of three pages and more holds at least two whole aligned ones.
    const bool refused = advised == 0;
    EXPECT_TRUE(refused || advised >= 2 * page) << advised;
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], static_cast<uint32_t>(i * 2654435761u)) << i;
}
