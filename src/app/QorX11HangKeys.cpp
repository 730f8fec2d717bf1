#include "app/QorX11HangKeys.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

QorX11HangKeys::~QorX11HangKeys() {
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

bool QorX11HangKeys::Open() {
    if (display_ != nullptr)
        return true;
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr)
        return false;
    f11_ = static_cast<unsigned char>(XKeysymToKeycode(display_, XK_F11));
    f12_ = static_cast<unsigned char>(XKeysymToKeycode(display_, XK_F12));
    return true;
}

bool QorX11HangKeys::BothDown() {
    if (display_ == nullptr || f11_ == 0 || f12_ == 0)
        return false;
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    const auto down = [&keys](unsigned char code) { return (keys[code / 8] & (1 << (code % 8))) != 0; };
    return down(f11_) && down(f12_);
}

std::function<bool()> QorX11HangKeys::Poller() {
    return [this] { return BothDown(); };
}

#include "app/QorXlibMacrosEnd.h"
