#pragma once

// A keyboard whose left Shift a test holds down or lets go, for the editors' add-to-selection
// clicks; no text field has the focus.

#include "command/QorKeyState.h"

#include <cstdint>

namespace modelling_test {

class ShiftKey : public QorKeyInput {
public:
    bool IsKeyDown(int32_t key) const override { return down && key == QorKeyState::kLeftShift; }
    bool IsFocusInTextField() const override { return false; }
    bool down = false;
};

} // namespace modelling_test
