/*
 * Builds the texts from a view's type, eye and frame time. Titles and redraw sources share one
 * table of names; nothing is kept between calls, so the caller holds the last frame rate.
 */
#include "raster/QorViewTitle.h"

#include "raster/QorViewEye.h"

#include <cstdio>
#include <string>

namespace {

// Indexed by view type, 0 to 7, so the order matters.
const char* const kTypeNames[] = {"None",       "X-Y (Front)", "X-Z (Top)", "Z-Y (Side)",
                                  "Ortho-Ball", "Camera",      "Spotlight", "Orbit"};

} // namespace

QorString QorViewTitle::GetTitle(int32_t type, const QorViewEye& eye) {
    switch (type) {
    case 0:
        return "EMPTY";
    case 1:
    case 2:
    case 3:
    case 4:
        return kTypeNames[type];
    case 5:
        return QorString("Camera: ") + eye.name;
    case 6:
        return QorString("Spotlight: ") + eye.name;
    case 7:
        return QorString("Orbit: ") + (eye.found ? eye.name : QorString("World Origin"));
    default:
        return "";
    }
}

QorString QorViewTitle::GetRedrawSource(int32_t index, int32_t type) {
    std::string text = std::to_string(index) + " : ";
    if (type >= 0 && type <= 7)
        text += kTypeNames[type];
    return QorString(text.c_str());
}

QorString QorViewTitle::GetFrameText(int32_t frames, double seconds, double& rate) {
    // The rate comes from the time alone, not from the count: 120 frames and 0.02 seconds give
    // "120 (50.0 FPS)".
    if (seconds > 0.0)
        rate = 1.0 / seconds;
    char text[64];
    std::snprintf(text, sizeof text, "%d (%.1f FPS)", frames, rate);
    return text;
}
