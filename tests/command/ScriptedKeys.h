#pragma once

#include "command/QorKeyState.h"

#include <cstdint>
#include <set>

namespace key_test {

// Key states the test sets by hand.
struct ScriptedKeys : QorKeyInput {
    std::set<int32_t> down;
    bool textFocus = false;
    // The keys the focused field leaves to the shortcuts; it keeps every other.
    std::set<int32_t> fieldLeaves;
    bool IsKeyDown(int32_t virtualKey) const override { return down.count(virtualKey) != 0; }
    bool IsFocusInTextField() const override { return textFocus; }
    bool FieldKeepsKey(int32_t virtualKey) const override { return fieldLeaves.count(virtualKey) == 0; }
};

} // namespace key_test
