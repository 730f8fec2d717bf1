/*
 * Checks a cancel flag kept behind static calls, which outlives a test, so each test clears it on
 * entry and before it ends.
 */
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

namespace {

int polls = 0;

TEST(QorCancel, PollHookRunsBeforeTheFlagIsRead) {
    QorCancel::Clear();
    polls = 0;
    QorCancel::SetPollHook([] {
        if (++polls == 2)
            QorCancel::Set();
    });
    EXPECT_FALSE(QorCancel::IsCancelRequested());
    // The second poll makes the count 2, so the hook sets the flag and this same call already sees
    // it.
    EXPECT_TRUE(QorCancel::IsCancelRequested());
    QorCancel::SetPollHook(nullptr);
    QorCancel::Clear();
    EXPECT_FALSE(QorCancel::IsCancelRequested());
    EXPECT_EQ(polls, 2);
}

} // namespace
