#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// A named worker thread (render, preview, texture threads). The name shows in debuggers and
// in /proc; Linux keeps at most 15 characters of it.
class QorThread {
public:
    QorThread() = default;
    ~QorThread(); // joins a thread that was started
    QorThread(const QorThread&) = delete;
    QorThread& operator=(const QorThread&) = delete;

    // Starts body on a new thread; false when a thread of this object is still joinable or the
    // system refused to start one.
    bool Start(const std::string& name, std::function<void()> body);
    void Join();
    bool IsJoinable() const { return thread_.joinable(); }
    // True from Start until the body has returned.
    bool IsRunning() const { return running_.load(); }

    // Names the calling thread.
    static void SetCurrentName(const std::string& name);
    static std::string GetCurrentName();
    static void Sleep(int milliseconds);

private:
    std::thread thread_;
    std::atomic<bool> running_{false};
};
