/*
 * Chooses the display test from the platform Qt is told to use, or tries both window systems when
 * none is named. X11 is tested by really opening a connection, Wayland only by its environment
 * variable.
 */
#include "app/QorDisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool CanOpenX11() {
    if (!IsSet("DISPLAY"))
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
}

} // namespace

bool QorDisplayCheck::CanOpenDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0') {
        // Only the beginning is compared, so a name with a suffix, such as "wayland-egl", matches
        // too.
        if (std::strncmp(platform, "xcb", 3) == 0)
            return CanOpenX11();
        if (std::strncmp(platform, "wayland", 7) == 0)
            return IsSet("WAYLAND_DISPLAY");
        // offscreen, minimal, vnc and the like need no display of ours.
        return true;
    }
    // Wayland is asked first; when its variable is set, no X11 connection is tried.
    return IsSet("WAYLAND_DISPLAY") || CanOpenX11();
}

#include "app/QorXlibMacrosEnd.h"
