#pragma once

#include "command/QorKeyState.h"

#include <cstdint>
#include <set>

namespace key_test {

// Key states the test sets by hand.
struct ScriptedKeys : QorKeyInput {
    std::set<int32_t> down;
    bool textFocus = false;
    bool IsKeyDown(int32_t virtualKey) const override { return down.count(virtualKey) != 0; }
    bool IsFocusInTextField() const override { return textFocus; }
};

} // namespace key_test
