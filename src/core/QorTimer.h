#pragma once

#include <cstdint>

// The renderer's millisecond stopwatch. Elapsed time accumulates only through Update, so a
// paused timer (running 0) keeps its value.
class QorTimer {
public:
    // Milliseconds on a steady clock; tests pass their own.
    using Clock = int64_t (*)();

    QorTimer();
    explicit QorTimer(Clock clock);

    void Start();  // start = now, running
    void Reset();  // start = now, elapsed 0
    void Update(); // when running, adds the time since start (or the last update) to elapsed

    int32_t elapsed = 0; // milliseconds, read directly
    int32_t running = 1;

private:
    Clock clock_;
    int64_t start_ = 0;
    int64_t current_ = 0;
};
