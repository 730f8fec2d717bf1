#pragma once

#include <functional>
#include <memory>
#include <thread>

// The hang watchdog: a thread that wakes every second and forces a "User Hang" crash report out of
// a program whose main thread hangs. SIGQUIT (kill -QUIT <pid>, or Ctrl+\ in a terminal) forces it
// everywhere: every thread blocks SIGQUIT and the watchdog takes it with sigtimedwait, which is
// also its one-second wake-up. The interface may add a key poll (F11 and F12 held, read through its
// own X connection) that the watchdog calls after each wake-up; it must neither allocate nor take a
// lock, and must answer within a bounded time, so a program hung with the heap's lock held (or any
// other) still reaches the report.
//
// The report is that of a C++ exception ("User Hang") on the watchdog thread, written by the crash
// capture without one being thrown: nothing on the way allocates or locks. Afterwards the watchdog
// ends and the rest of the program goes on.
class QorHangWatchdog {
public:
    static constexpr const char* kThreadName = "Vantor Hang Interrupt Thread";
    static constexpr const char* kHangText = "User Hang";
    // What the report says of the exception, as it always has.
    static constexpr const char* kHangReport = "std::runtime_error: User Hang";

    QorHangWatchdog() = default;
    ~QorHangWatchdog(); // stops a running watchdog
    QorHangWatchdog(const QorHangWatchdog&) = delete;
    QorHangWatchdog& operator=(const QorHangWatchdog&) = delete;

    // Blocks SIGQUIT in the calling thread; threads started afterwards inherit the mask. Call on
    // the main thread before any other thread starts.
    static void BlockHangSignal();

    // Starts the watchdog (blocking SIGQUIT in the caller as well); keysDown, when given, is
    // polled on the watchdog thread after each wake-up. Returns once the watchdog waits for the
    // signal. False when it runs already or could not start.
    bool Start(std::function<bool()> keysDown = {});
    // Asks the watchdog to end and waits at most timeoutMs for it. A watchdog that does not end in
    // time is left to end on its own (it touches nothing but its shared state); false then.
    bool Stop(int timeoutMs = 2000);
    bool IsRunning() const;
    // True once this watchdog has forced a report.
    bool HasReported() const;

    // Shared with the watchdog thread, which may outlive this object after a late Stop.
    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread thread_;
    bool reported_ = false; // kept from a stopped watchdog
};
