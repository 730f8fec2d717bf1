#pragma once

#include <QObject>

class QEvent;

// Held for the length of a render into a view. The render runs on the interface thread and lets
// the window system's queue through only to see Escape; meanwhile nothing the user does may reach
// the scene or the windows: pointer, wheel, shortcut and drop events are swallowed for the whole
// application. Whatever would destroy what the render reads (closing the main window, a new or
// opened scene) asks StopAll first and, when it answers true, tries again once the render has
// returned.
class QorViewRenderGuard : public QObject {
public:
    QorViewRenderGuard();
    ~QorViewRenderGuard() override;
    QorViewRenderGuard(const QorViewRenderGuard&) = delete;
    QorViewRenderGuard& operator=(const QorViewRenderGuard&) = delete;

    bool IsStopRequested() const { return stopRequested_; }
    void RequestStop() { stopRequested_ = true; }

    // Asks every running view render to stop; true when one was running (it returns soon, after the
    // pixels in hand).
    static bool StopAll();
    static bool IsAnyRunning();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QorViewRenderGuard* outer_ = nullptr;
    bool stopRequested_ = false;
};
