#pragma once

#include "core/QorHistoryManager.h"
#include "core/QorMemoryGuard.h"

#include <QApplication>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QorHistoryManager;

// The program's Qt application: an exception that an event handler lets through is caught where
// Qt delivers the event, never inside Qt, handed to the crash handler with its type and text while
// everything still stands, and then every event loop ends so the program can close in order.
//
// Memory that runs out is the one exception a gesture answers instead: every gesture reaches the
// scene through an event delivered here (a click, a key, a drag in a view or a control, a timer of
// playback), so with the history set a std::bad_alloc from one is refused whole
// (QorMemoryGuard): what it pushed is taken back and the text shown, once per gesture (a paint
// or a playback frame that runs out does not repeat it every frame). A drag
// that runs out is let go of first: its further moves are not delivered, its release is, so the
// widget ends the drag, and then the whole drag is taken back.
class QorGuardedApplication : public QApplication {
public:
    // The code exec() answers after such an exception.
    static constexpr int kCrashExitCode = 3;

    QorGuardedApplication(int& argc, char** argv);

    // Called once, with "type: text" of the first exception caught.
    void SetCrashHandler(std::function<void(const std::string& cause)> handler) { handler_ = std::move(handler); }
    bool HasCaughtException() const { return caught_; }
    // The undo history gestures are taken back on; null: memory that runs out is a crash too.
    void SetHistory(QorHistoryManager* history);
    // How many gestures were refused for memory.
    int RefusedCount() const { return refused_; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Delivers a guarded event; false when it ran out of memory.
    bool Deliver(QObject* receiver, QEvent* event, bool& handled);
    void Refuse(const QorMemoryGuard::Mark& mark);
    // A drag holds what each of its pushes drops from its press to its release.
    void HoldDrag();
    void Caught(const std::string& cause);

    std::function<void(const std::string&)> handler_;
    bool caught_ = false;
    QorHistoryManager* history_ = nullptr;
    // The event-loop level of each delivery under way: a gesture starts at the first of a level.
    std::vector<int> levels_;
    // A drag: from the press of a first button to the release of the last.
    bool dragging_ = false;
    bool dragRefused_ = false;
    QorMemoryGuard::Mark dragMark_;
    std::optional<QorHistoryManager::Hold> dragHold_;
    int refused_ = 0;
};
