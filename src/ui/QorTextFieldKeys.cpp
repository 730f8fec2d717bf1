#include "ui/QorTextFieldKeys.h"

#include "ui/codeedit/CQorColorEditControl.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

using Kind = QorTextFieldKeys::Kind;

// The Ctrl chords a field edits with, with Shift too where marked (it extends a selection);
// the code editor's own where marked.
struct Chord {
    int32_t key;
    bool shiftToo;
    bool codeOnly;
};

constexpr Chord kChords[] = {
    {'C', false, false}, {'X', false, false}, {'V', false, false}, {'Z', true, false}, // Ctrl+Shift+Z redoes
    {'Y', false, false}, {'A', false, false}, {0x2D, true, false},                     // Insert: copy
    {0x08, true, false},                                                               // Backspace: a word back
    {0x2E, true, false},                                                               // Delete: a word on
    {0x25, true, false},                                                               // Left
    {0x27, true, false},                                                               // Right
    {0x26, true, false},                                                               // Up
    {0x28, true, false},                                                               // Down
    {0x24, true, false},                                                               // Home
    {0x23, true, false},                                                               // End
    {0x21, true, false},                                                               // PageUp
    {0x22, true, false},                                                               // PageDown
    {0x0D, true, true},                                                                // Return: a line break
    {0x09, true, true},                                                                // Tab: a tab
};

// Ctrl, Shift and Alt pressed alone.
bool IsModifier(int32_t key) {
    return key >= 16 && key <= 18;
}

} // namespace

Kind QorTextFieldKeys::KindOf(const QWidget* widget) {
    if (widget == nullptr)
        return Kind::kNone;
    if (qobject_cast<const CQorColorEditControl*>(widget) != nullptr)
        return Kind::kCode;
    if (qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr)
        return Kind::kLine;
    if (qobject_cast<const QTextEdit*>(widget) != nullptr || qobject_cast<const QPlainTextEdit*>(widget) != nullptr)
        return Kind::kText;
    return Kind::kNone;
}

bool QorTextFieldKeys::Keeps(Kind kind, int32_t virtualKey, bool ctrl, bool alt, bool shift) {
    if (kind == Kind::kNone)
        return false;
    if ((!ctrl && !alt) || IsModifier(virtualKey))
        return true;
    if (alt)
        return false;
    for (const Chord& chord : kChords) {
        if (chord.key != virtualKey || (chord.codeOnly && kind != Kind::kCode))
            continue;
        if (chord.shiftToo || !shift)
            return true;
    }
    return false;
}
