/*
 * Adds up milliseconds from a replaceable clock: Update counts the time since the last mark, then
 * moves the mark, so no interval is counted twice.
 */
#include "core/QorTimer.h"

#include "platform/QorClock.h"

QorTimer::QorTimer() : QorTimer(&QorClock::SteadyMilliseconds) {}

QorTimer::QorTimer(Clock clock) : clock_(clock != nullptr ? clock : &QorClock::SteadyMilliseconds) {
    start_ = clock_();
    current_ = start_;
}

void QorTimer::Start() {
    // Moving the mark drops the time spent paused.
    start_ = clock_();
    running = 1;
}

void QorTimer::Reset() {
    start_ = clock_();
    elapsed = 0;
}

void QorTimer::Update() {
    if (!running)
        return;
    current_ = clock_();
    elapsed += static_cast<int32_t>(current_ - start_);
    start_ = current_;
}
