/*
 * Elapsed time comes from the steady clock, while the time of day comes from a replaceable source
 * or the system's local time. The source is one process-wide atomic pointer, so replacing it
 * affects every thread's later readings but not the steady counts.
 */
#include "platform/QorClock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
std::atomic<QorClock::LocalTimeSource> g_localTimeSource{nullptr};
}

namespace QorClock {

int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SteadyNanoseconds() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

QorLocalTime LocalTime() {
    // Loaded once into a local, so a concurrent reset to nullptr cannot fall between the test and
    // the call.
    if (LocalTimeSource source = g_localTimeSource.load())
        return source();
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    QorLocalTime time;
    // If the conversion fails, the time stays 00:00:00.
    if (localtime_r(&now, &parts) != nullptr) {
        time.hour = parts.tm_hour;
        time.minute = parts.tm_min;
        time.second = parts.tm_sec;
    }
    return time;
}

std::string FormatTime(const QorLocalTime& time) {
    // Every event-log entry is stamped: the usual two-digit parts are written without a format.
    const auto twoDigits = [](int part) { return part >= 0 && part <= 99; };
    if (twoDigits(time.hour) && twoDigits(time.minute) && twoDigits(time.second)) {
        const char text[8] = {static_cast<char>('0' + time.hour / 10),   static_cast<char>('0' + time.hour % 10), ':',
                              static_cast<char>('0' + time.minute / 10), static_cast<char>('0' + time.minute % 10), ':',
                              static_cast<char>('0' + time.second / 10), static_cast<char>('0' + time.second % 10)};
        // The array has no terminating zero, so the length is passed; 7:05:09 gives "07:05:09".
        return std::string(text, sizeof(text));
    }
    // Reached when a part is negative or above 99; %02d pads but never shortens, so 100 keeps
    // three digits.
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return text;
}

std::string LocalTimeText() {
    return FormatTime(LocalTime());
}

void SetLocalTimeSource(LocalTimeSource source) {
    g_localTimeSource.store(source);
}

} // namespace QorClock
