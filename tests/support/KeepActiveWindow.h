#pragma once

// The X input focus belongs to the display, and test programs share displays: when another one takes
// the focus, X tells this program its window lost it and Qt deactivates that window in the middle of
// a test (a field then never sees its focus leave, a Tab commits nothing). The interface tests' own
// application drops those notices, so the active window stays the one the test made active
// (vantor_test::user::Activate) or the one this program activated itself.

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <cstdint>

namespace vantor_test {

class KeepActiveWindow : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
        // An X event's first byte is its type; the top bit marks one sent by another client.
        constexpr uint8_t kFocusOut = 10;
        if (eventType != "xcb_generic_event_t" || message == nullptr)
            return false;
        return (static_cast<const uint8_t*>(message)[0] & 0x7f) == kFocusOut;
    }
};

} // namespace vantor_test
