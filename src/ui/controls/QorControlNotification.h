#pragma once

#include <cstdint>

// The codes a control hands to its panel with every notification. A panel opens one undo record
// when a gesture starts and re-evaluates its object each time a value was written.
namespace QorControlNotification {
// The check button's click (after its toggle).
constexpr int32_t kClicked = 0x0000;
// A gesture starts, or the control gains the keyboard focus.
constexpr int32_t kGestureStart = 0x0100;
// A gesture ends, or the control loses the keyboard focus.
constexpr int32_t kGestureEnd = 0x0200;
// The user changed the text.
constexpr int32_t kChanged = 0x0300;
// The control wrote a new value into its variable.
constexpr int32_t kValueWritten = 0x0400;
} // namespace QorControlNotification
