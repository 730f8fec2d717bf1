#pragma once

#include <cstdint>
#include <string>

struct QorLocalTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

namespace QorClock {

// Monotonic time since an arbitrary start; for measuring, never for showing.
int64_t SteadyMilliseconds();
int64_t SteadyNanoseconds();

// The local wall-clock time of day.
QorLocalTime LocalTime();

// "hh:mm:ss", each part two digits.
std::string FormatTime(const QorLocalTime& time);
std::string LocalTimeText();

// Tests replace the wall clock with a fixed one; nullptr restores the real clock.
using LocalTimeSource = QorLocalTime (*)();
void SetLocalTimeSource(LocalTimeSource source);

} // namespace QorClock
