#include "platform/QorClock.h"

#include <gtest/gtest.h>

namespace {

TEST(QorClock, FormatsTwoDigitParts) {
    struct Case {
        QorLocalTime time;
        const char* text;
    };
    const Case cases[] = {
        {{9, 5, 3}, "09:05:03"}, {{0, 0, 0}, "00:00:00"}, {{23, 59, 59}, "23:59:59"}, {{12, 34, 56}, "12:34:56"}};
    for (const Case& c : cases)
        EXPECT_EQ(QorClock::FormatTime(c.time), c.text);
}

TEST(QorClock, LocalTimeSourceCanBeReplaced) {
    QorClock::SetLocalTimeSource([] { return QorLocalTime{9, 5, 3}; });
    EXPECT_EQ(QorClock::LocalTimeText(), "09:05:03");
    QorClock::SetLocalTimeSource(nullptr);
    const QorLocalTime now = QorClock::LocalTime();
    EXPECT_GE(now.hour, 0);
    EXPECT_LE(now.hour, 23);
    EXPECT_GE(now.minute, 0);
    EXPECT_LE(now.minute, 59);
    EXPECT_GE(now.second, 0);
    EXPECT_LE(now.second, 60);
    EXPECT_EQ(QorClock::LocalTimeText().size(), 8u);
}

TEST(QorClock, SteadyClockNeverGoesBack) {
    int64_t lastNs = QorClock::SteadyNanoseconds();
    int64_t lastMs = QorClock::SteadyMilliseconds();
    for (int i = 0; i < 1000; ++i) {
        const int64_t ns = QorClock::SteadyNanoseconds();
        const int64_t ms = QorClock::SteadyMilliseconds();
        EXPECT_GE(ns, lastNs);
        EXPECT_GE(ms, lastMs);
        lastNs = ns;
        lastMs = ms;
    }
    EXPECT_LE(lastMs, QorClock::SteadyNanoseconds() / 1000000);
}

} // namespace
