#include "core/QorCancel.h"

#include <gtest/gtest.h>

namespace {

TEST(QorCancel, SetIsSeenUntilClearedAndReadingDoesNotClear) {
    QorCancel::Clear();
    EXPECT_FALSE(QorCancel::IsCancelRequested());
    QorCancel::Set();
    EXPECT_TRUE(QorCancel::IsCancelRequested());
    EXPECT_TRUE(QorCancel::IsCancelRequested());
    QorCancel::Clear();
    EXPECT_FALSE(QorCancel::IsCancelRequested());
}

} // namespace
