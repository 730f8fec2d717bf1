#include "platform/QorHangWatchdog.h"

#include "platform/QorCrashCapture.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <system_error>

struct QorHangWatchdog::State {
    std::atomic<bool> stop{false};
    std::atomic<bool> reported{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    // Set once the thread waits for the signal: from then on it allocates nothing until it reports.
    bool waiting = false;
    std::function<bool()> keysDown;
};

namespace {

void Body(const std::shared_ptr<QorHangWatchdog::State>& state) {
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGQUIT);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->waiting = true;
    }
    state->ended.notify_all();
    while (!state->stop.load()) {
        const timespec second{1, 0};
        const int signal = sigtimedwait(&quit, nullptr, &second);
        if (state->stop.load())
            break;
        const bool forced = signal == SIGQUIT || (state->keysDown && state->keysDown());
        if (forced) {
            // Reported as the exception it stands for, without throwing one: the hung thread may
            // hold the heap's lock, and a throw allocates.
            state->reported.store(true);
            QorCrashCapture::ReportException(QorHangWatchdog::kThreadName, QorHangWatchdog::kHangReport);
            return;
        }
    }
}

} // namespace

QorHangWatchdog::~QorHangWatchdog() {
    Stop();
}

void QorHangWatchdog::BlockHangSignal() {
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGQUIT);
    pthread_sigmask(SIG_BLOCK, &quit, nullptr);
}

bool QorHangWatchdog::Start(std::function<bool()> keysDown) {
    if (thread_.joinable())
        return false;
    BlockHangSignal();
    auto state = std::make_shared<State>();
    state->keysDown = std::move(keysDown);
    try {
        thread_ = std::thread([state] {
            QorCrashCapture::RunGuarded(kThreadName, [&state] { Body(state); });
            std::lock_guard<std::mutex> lock(state->mutex);
            state->done = true;
            state->ended.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    // The thread's own start (its name, its signal stack) allocates: a hang that comes while it
    // had not got that far would hold it off for good, so Start returns once it waits.
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->ended.wait(lock, [&state] { return state->waiting || state->done; });
    }
    state_ = std::move(state);
    return true;
}

bool QorHangWatchdog::Stop(int timeoutMs) {
    if (!thread_.joinable())
        return true;
    state_->stop.store(true);
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        ended = state_->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return state_->done; });
    }
    if (ended)
        thread_.join();
    else
        thread_.detach();
    reported_ = reported_ || state_->reported.load();
    state_.reset();
    return ended;
}

bool QorHangWatchdog::IsRunning() const {
    if (!state_)
        return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return !state_->done;
}

bool QorHangWatchdog::HasReported() const {
    return reported_ || (state_ && state_->reported.load());
}
