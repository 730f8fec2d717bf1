#pragma once

#include <cstdint>
#include <functional>

struct xcb_connection_t;

// F11 and F12 held together, read through a connection to the X server of our own, so the hang
// watchdog sees them while the main thread (and its event loop) hangs. Only the watchdog thread
// uses the connection once it is open.
//
// The poll must reach the watchdog's report whatever the hung program holds, the heap's lock among
// them: the X libraries allocate for each reply, so the connection is only opened by them, and each
// poll writes the keymap request and reads its reply on the connection's socket itself, with
// system calls alone and a bounded wait.
class QorX11HangKeys {
public:
    QorX11HangKeys() = default;
    ~QorX11HangKeys();
    QorX11HangKeys(const QorX11HangKeys&) = delete;
    QorX11HangKeys& operator=(const QorX11HangKeys&) = delete;

    // How long a poll waits for the server's reply.
    static constexpr int kReplyWaitMs = 250;

    // Opens the connection named by DISPLAY; false without an X server (Wayland, offscreen).
    bool Open();
    bool IsOpen() const { return connection_ != nullptr; }
    // True when both keys are down now. Allocates nothing and takes no lock.
    bool BothDown();
    // The key poll for QorHangWatchdog::Start; it uses this object, which must outlive the watchdog.
    std::function<bool()> Poller();
    // The keymap (a bit per key code) from the server's reply into keys; false when none came in
    // time. Allocates nothing and takes no lock.
    bool QueryKeymap(uint8_t (&keys)[32]);

private:
    xcb_connection_t* connection_ = nullptr;
    int fd_ = -1;
    unsigned char f11_ = 0;
    unsigned char f12_ = 0;
    // What was read of the server's messages and not yet taken.
    uint8_t pending_[4096] = {};
    size_t pendingSize_ = 0;
};
