#pragma once

// Whether the window system Qt will use can be reached. Qt aborts when it cannot open its display;
// the program asks first, so that it can say so and end with an error instead of a crash report.
namespace QorDisplayCheck {

bool CanOpenDisplay();
constexpr const char* kMessage = "vantor: cannot open the display";

} // namespace QorDisplayCheck
