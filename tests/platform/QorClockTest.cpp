/*
 * Checks the hh:mm:ss text of given times, then the local and steady clocks themselves. The
 * formatting tests pass in fixed parts and so don't depend on the time of day. The local time
 * source is shared by the whole process, so the test that replaces it has to put it back.
 */
#include "platform/QorClock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

// The parts are written digit by digit when each has two; held to the format it replaces for every part
// from -5 to 130 (one field at a time, the others at two digits).
TEST(QorClock, FormatsAsThePrintfFormatForAnyPart) {
    // The width of 2 is a minimum and counts the minus sign: an hour of -5 gives "-5:07:42", a
    // minute of 130 gives "13:130:08".
    const auto reference = [](const QorLocalTime& time) {
        char text[32];
        std::snprintf(text, sizeof(text), "%02d:%02d:%02d", time.hour, time.minute, time.second);
        return std::string(text);
    };
    for (int part = -5; part <= 130; ++part) {
        for (const QorLocalTime time : {QorLocalTime{part, 7, 42}, QorLocalTime{13, part, 8}, QorLocalTime{0, 59, part}})
            ASSERT_EQ(QorClock::FormatTime(time), reference(time)) << time.hour << " " << time.minute << " " << time.second;
    }
}

TEST(QorClock, LocalTimeSourceCanBeReplaced) {
    QorClock::SetLocalTimeSource([] { return QorLocalTime{9, 5, 3}; });
    EXPECT_EQ(QorClock::LocalTimeText(), "09:05:03");
    // Null ends the replacement; otherwise later readers in this process would still get 09:05:03.
    QorClock::SetLocalTimeSource(nullptr);
    const QorLocalTime now = QorClock::LocalTime();
    EXPECT_GE(now.hour, 0);
    EXPECT_LE(now.hour, 23);
    EXPECT_GE(now.minute, 0);
    EXPECT_LE(now.minute, 59);
    EXPECT_GE(now.second, 0);
    // 60 allows for a leap second, as in the C library's tm_sec.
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
    // The nanoseconds are read last, so their whole milliseconds can't be behind lastMs if both
    // share one time base.
    EXPECT_LE(lastMs, QorClock::SteadyNanoseconds() / 1000000);
}

} // namespace
