#pragma once

#include <functional>

struct _XDisplay;

// F11 and F12 held together, read through a connection to the X server of our own, so the hang
// watchdog sees them while the main thread (and its event loop) hangs. Only the watchdog thread
// uses the connection once it is open.
class QorX11HangKeys {
public:
    QorX11HangKeys() = default;
    ~QorX11HangKeys();
    QorX11HangKeys(const QorX11HangKeys&) = delete;
    QorX11HangKeys& operator=(const QorX11HangKeys&) = delete;

    // Opens the connection named by DISPLAY; false without an X server (Wayland, offscreen).
    bool Open();
    bool IsOpen() const { return display_ != nullptr; }
    // True when both keys are down now.
    bool BothDown();
    // The key poll for QorHangWatchdog::Start; it uses this object, which must outlive the watchdog.
    std::function<bool()> Poller();

private:
    _XDisplay* display_ = nullptr;
    unsigned char f11_ = 0;
    unsigned char f12_ = 0;
};
