#pragma once

#include <cstdint>

class QWidget;

// What a focused text field keeps of the keys rather than leave them to the shortcuts: all it is
// typed without Ctrl or Alt, and its own editing chords (copy, paste, undo, word moves, ...). Every
// other Ctrl or Alt chord is the shortcuts'. Keys are the engine's virtual-key codes.
namespace QorTextFieldKeys {

enum class Kind {
    kNone,
    // A line edit, a parameter edit, a spin box.
    kLine,
    // A multi-line text edit.
    kText,
    // The source code editor.
    kCode,
};

Kind KindOf(const QWidget* widget);
bool Keeps(Kind kind, int32_t virtualKey, bool ctrl, bool alt, bool shift);

} // namespace QorTextFieldKeys
