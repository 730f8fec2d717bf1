#include "platform/QorThread.h"

#include "platform/QorCrashCapture.h"

#include <chrono>
#include <pthread.h>
#include <system_error>

namespace {
constexpr size_t kMaxNameLength = 15; // the kernel's limit without the terminating zero
}

QorThread::~QorThread() {
    Join();
}

bool QorThread::Start(const std::string& name, std::function<void()> body) {
    if (thread_.joinable() || !body)
        return false;
    running_ = true;
    try {
        thread_ = std::thread([this, name, body = std::move(body)] {
            SetCurrentName(name);
            body();
            // The crash files name threads by their own names while they live; the slot is free again.
            QorCrashCapture::ReleaseCurrentThread();
            running_ = false;
        });
    } catch (const std::system_error&) {
        running_ = false;
        return false;
    }
    return true;
}

void QorThread::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void QorThread::SetCurrentName(const std::string& name) {
    // The whole name for the crash report and dump, which would otherwise know only the system's
    // 15 characters (or the creator's name, which a new thread inherits).
    QorCrashCapture::SetThreadName(name.c_str());
}

std::string QorThread::GetCurrentName() {
    char buffer[kMaxNameLength + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof(buffer)) != 0)
        return std::string();
    return buffer;
}

void QorThread::Sleep(int milliseconds) {
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else
        std::this_thread::yield();
}
