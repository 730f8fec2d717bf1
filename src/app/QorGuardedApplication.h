#pragma once

#include <QApplication>

#include <functional>
#include <string>

// The program's Qt application: an exception that an event handler lets through is caught where
// Qt delivers the event, never inside Qt, handed to the crash handler with its type and text while
// everything still stands, and then every event loop ends so the program can close in order.
class QorGuardedApplication : public QApplication {
public:
    // The code exec() answers after such an exception.
    static constexpr int kCrashExitCode = 3;

    QorGuardedApplication(int& argc, char** argv);

    // Called once, with "type: text" of the first exception caught.
    void SetCrashHandler(std::function<void(const std::string& cause)> handler) { handler_ = std::move(handler); }
    bool HasCaughtException() const { return caught_; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void Caught(const std::string& cause);

    std::function<void(const std::string&)> handler_;
    bool caught_ = false;
};
