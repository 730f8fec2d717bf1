#include "app/QorX11HangKeys.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

namespace {

// The core protocol's QueryKeymap request (opcode 44, one 4-byte unit) and its reply: the 32-byte
// header, then two units, the keymap being bytes 8 to 39.
constexpr uint8_t kQueryKeymap[4] = {44, 0, 1, 0};
constexpr size_t kKeymapReplySize = 40;
constexpr uint8_t kReply = 1;
constexpr uint8_t kGenericEvent = 35;

int64_t HangKeysNowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// The size of the message at the start of bytes (at least 32 of them): replies and generic events
// carry their length beyond 32 bytes, in the connection's byte order (the client's own).
size_t MessageSize(const uint8_t* bytes) {
    if (bytes[0] != kReply && (bytes[0] & 0x7F) != kGenericEvent)
        return 32;
    uint32_t units = 0;
    std::memcpy(&units, bytes + 4, sizeof(units));
    return 32 + size_t{units} * 4;
}

} // namespace

QorX11HangKeys::~QorX11HangKeys() {
    if (connection_ != nullptr)
        xcb_disconnect(connection_);
}

bool QorX11HangKeys::Open() {
    if (connection_ != nullptr)
        return true;
    // The key codes through the X library, once; its connection is closed again.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    f11_ = static_cast<unsigned char>(XKeysymToKeycode(display, XK_F11));
    f12_ = static_cast<unsigned char>(XKeysymToKeycode(display, XK_F12));
    XCloseDisplay(display);
    // The polls' own connection: the library makes it and authenticates, then sends nothing more,
    // so the requests written on its socket are the connection's first and their replies come in
    // order.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        if (connection != nullptr)
            xcb_disconnect(connection);
        return false;
    }
    connection_ = connection;
    fd_ = xcb_get_file_descriptor(connection);
    return true;
}

bool QorX11HangKeys::QueryKeymap(uint8_t (&keys)[32]) {
    if (fd_ < 0)
        return false;
    if (send(fd_, kQueryKeymap, sizeof(kQueryKeymap), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(kQueryKeymap)))
        return false;
    // Messages are read until a keymap reply is whole; events the server sends every client (a
    // changed mapping) and a reply that came after an earlier poll gave up are passed over.
    const int64_t until = HangKeysNowMs() + kReplyWaitMs;
    for (;;) {
        while (pendingSize_ >= 32) {
            const size_t size = MessageSize(pending_);
            if (size > sizeof(pending_)) {
                // Nothing this connection asks for is that long: the stream is lost.
                fd_ = -1;
                return false;
            }
            if (pendingSize_ < size)
                break;
            const bool keymap = pending_[0] == kReply && size == kKeymapReplySize;
            if (keymap)
                std::memcpy(keys, pending_ + 8, sizeof(keys));
            std::memmove(pending_, pending_ + size, pendingSize_ - size);
            pendingSize_ -= size;
            if (keymap)
                return true;
        }
        const int64_t left = until - HangKeysNowMs();
        if (left <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = recv(fd_, pending_ + pendingSize_, sizeof(pending_) - pendingSize_, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            fd_ = -1;
            return false;
        }
        pendingSize_ += static_cast<size_t>(got);
    }
}

bool QorX11HangKeys::BothDown() {
    if (f11_ == 0 || f12_ == 0)
        return false;
    uint8_t keys[32] = {};
    if (!QueryKeymap(keys))
        return false;
    const auto down = [&keys](unsigned char code) { return (keys[code / 8] & (1 << (code % 8))) != 0; };
    return down(f11_) && down(f12_);
}

std::function<bool()> QorX11HangKeys::Poller() {
    return [this] { return BothDown(); };
}

#include "app/QorXlibMacrosEnd.h"
