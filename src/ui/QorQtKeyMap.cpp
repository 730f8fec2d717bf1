/*
 * Translates Qt key presses into the engine's virtual-key codes and back by linear search in one
 * constant table. FromEvent takes a key event apart and leaves the code to ToVirtualKey, which
 * searches by Qt key and keypad flag through Find. FromVirtualKey reads the same table the other
 * way and considers the primary rows alone, since several Qt keys can share a code. Nothing here
 * keeps state between calls, so they can come in any order.
 */
#include "ui/QorQtKeyMap.h"

#include <QKeyEvent>

namespace {

// One pairing of a code with a Qt key. Find matches qtKey and keypad together, so that pair must
// stay unique in the table: Key_0 gives 0x30 without the keypad flag and 0x60 with it.
struct KeyRow {
    int32_t virtualKey;
    int qtKey;
    bool keypad;
    // The row FromVirtualKey answers with; the others are further Qt keys of the same code.
    bool primary;
};

// Each code has exactly one primary row; a code without one could not be turned back into a Qt
// key. 0x31 is listed for Key_1 as primary and again for Key_Exclam, so both keys lead to 0x31,
// but 0x31 leads back to Key_1 alone.
constexpr KeyRow kRows[] = {
    {0x08, Qt::Key_Backspace, false, true},
    {0x09, Qt::Key_Tab, false, true},
    {0x09, Qt::Key_Backtab, false, false},
    {0x0D, Qt::Key_Return, false, true},
    {0x0D, Qt::Key_Enter, false, false},
    {0x10, Qt::Key_Shift, false, true},
    {0x11, Qt::Key_Control, false, true},
    {0x12, Qt::Key_Alt, false, true},
    {0x1B, Qt::Key_Escape, false, true},
    {0x20, Qt::Key_Space, false, true},
    {0x21, Qt::Key_PageUp, false, true},
    {0x22, Qt::Key_PageDown, false, true},
    {0x23, Qt::Key_End, false, true},
    {0x24, Qt::Key_Home, false, true},
    {0x25, Qt::Key_Left, false, true},
    {0x26, Qt::Key_Up, false, true},
    {0x27, Qt::Key_Right, false, true},
    {0x28, Qt::Key_Down, false, true},
    {0x2D, Qt::Key_Insert, false, true},
    {0x2E, Qt::Key_Delete, false, true},
    {0x30, Qt::Key_0, false, true},
    {0x31, Qt::Key_1, false, true},
    {0x32, Qt::Key_2, false, true},
    {0x33, Qt::Key_3, false, true},
    {0x34, Qt::Key_4, false, true},
    {0x35, Qt::Key_5, false, true},
    {0x36, Qt::Key_6, false, true},
    {0x37, Qt::Key_7, false, true},
    {0x38, Qt::Key_8, false, true},
    {0x39, Qt::Key_9, false, true},
    {0x30, Qt::Key_ParenRight, false, false},
    {0x31, Qt::Key_Exclam, false, false},
    {0x32, Qt::Key_At, false, false},
    {0x33, Qt::Key_NumberSign, false, false},
    {0x34, Qt::Key_Dollar, false, false},
    {0x35, Qt::Key_Percent, false, false},
    {0x36, Qt::Key_AsciiCircum, false, false},
    {0x37, Qt::Key_Ampersand, false, false},
    {0x38, Qt::Key_Asterisk, false, false},
    {0x39, Qt::Key_ParenLeft, false, false},
    {0x41, Qt::Key_A, false, true},
    {0x42, Qt::Key_B, false, true},
    {0x43, Qt::Key_C, false, true},
    {0x44, Qt::Key_D, false, true},
    {0x45, Qt::Key_E, false, true},
    {0x46, Qt::Key_F, false, true},
    {0x47, Qt::Key_G, false, true},
    {0x48, Qt::Key_H, false, true},
    {0x49, Qt::Key_I, false, true},
    {0x4A, Qt::Key_J, false, true},
    {0x4B, Qt::Key_K, false, true},
    {0x4C, Qt::Key_L, false, true},
    {0x4D, Qt::Key_M, false, true},
    {0x4E, Qt::Key_N, false, true},
    {0x4F, Qt::Key_O, false, true},
    {0x50, Qt::Key_P, false, true},
    {0x51, Qt::Key_Q, false, true},
    {0x52, Qt::Key_R, false, true},
    {0x53, Qt::Key_S, false, true},
    {0x54, Qt::Key_T, false, true},
    {0x55, Qt::Key_U, false, true},
    {0x56, Qt::Key_V, false, true},
    {0x57, Qt::Key_W, false, true},
    {0x58, Qt::Key_X, false, true},
    {0x59, Qt::Key_Y, false, true},
    {0x5A, Qt::Key_Z, false, true},
    {0x60, Qt::Key_0, true, true},
    {0x61, Qt::Key_1, true, true},
    {0x62, Qt::Key_2, true, true},
    {0x63, Qt::Key_3, true, true},
    {0x64, Qt::Key_4, true, true},
    {0x65, Qt::Key_5, true, true},
    {0x66, Qt::Key_6, true, true},
    {0x67, Qt::Key_7, true, true},
    {0x68, Qt::Key_8, true, true},
    {0x69, Qt::Key_9, true, true},
    {0x6A, Qt::Key_Asterisk, true, true},
    {0x6B, Qt::Key_Plus, true, true},
    {0x6D, Qt::Key_Minus, true, true},
    {0x6E, Qt::Key_Period, true, true},
    {0x6F, Qt::Key_Slash, true, true},
    {0x70, Qt::Key_F1, false, true},
    {0x71, Qt::Key_F2, false, true},
    {0x72, Qt::Key_F3, false, true},
    {0x73, Qt::Key_F4, false, true},
    {0x74, Qt::Key_F5, false, true},
    {0x75, Qt::Key_F6, false, true},
    {0x76, Qt::Key_F7, false, true},
    {0x77, Qt::Key_F8, false, true},
    {0x78, Qt::Key_F9, false, true},
    {0x79, Qt::Key_F10, false, true},
    {0x7A, Qt::Key_F11, false, true},
    {0x7B, Qt::Key_F12, false, true},
    {0xBA, Qt::Key_Semicolon, false, true},
    {0xBA, Qt::Key_Colon, false, false},
    {0xBB, Qt::Key_Equal, false, true},
    {0xBB, Qt::Key_Plus, false, false},
    {0xBC, Qt::Key_Comma, false, true},
    {0xBC, Qt::Key_Less, false, false},
    {0xBD, Qt::Key_Minus, false, true},
    {0xBD, Qt::Key_Underscore, false, false},
    {0xBE, Qt::Key_Period, false, true},
    {0xBE, Qt::Key_Greater, false, false},
    {0xBF, Qt::Key_Slash, false, true},
    {0xBF, Qt::Key_Question, false, false},
    {0xC0, Qt::Key_QuoteLeft, false, true},
    {0xC0, Qt::Key_AsciiTilde, false, false},
    {0xDB, Qt::Key_BracketLeft, false, true},
    {0xDB, Qt::Key_BraceLeft, false, false},
    {0xDC, Qt::Key_Backslash, false, true},
    {0xDC, Qt::Key_Bar, false, false},
    {0xDD, Qt::Key_BracketRight, false, true},
    {0xDD, Qt::Key_BraceRight, false, false},
    {0xDE, Qt::Key_Apostrophe, false, true},
    {0xDE, Qt::Key_QuoteDbl, false, false},
};

// Gives the first row that matches both the key and the keypad flag, or -1. The flag must match
// exactly; falling back from a keypad key to a main one is left to ToVirtualKey.
int32_t Find(int qtKey, bool keypad) {
    for (const KeyRow& row : kRows)
        if (row.qtKey == qtKey && row.keypad == keypad)
            return row.virtualKey;
    return -1;
}

} // namespace

namespace QorQtKeyMap {

// The keypad rows are tried first so that the keypad's plus gives 0x6B and not the main key's
// 0xBB. Left with the keypad modifier has no keypad row: the first search gives -1 and the second
// finds 0x25.
int32_t ToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    int32_t code = Find(qtKey, keypad);
    // The keypad's other keys (arrows, Home, Insert, ... with Num Lock off) are the main ones.
    if (code == -1 && keypad)
        code = Find(qtKey, false);
    return code;
}

// Both outputs are written only on success; on false they keep the caller's values. The modifiers
// are replaced, not added to: 0x6B gives Key_Plus with the keypad modifier, 0xBB gives Key_Equal
// with none.
bool FromVirtualKey(int32_t virtualKey, int& qtKey, Qt::KeyboardModifiers& modifiers) {
    for (const KeyRow& row : kRows) {
        if (row.primary && row.virtualKey == virtualKey) {
            qtKey = row.qtKey;
            modifiers = row.keypad ? Qt::KeyboardModifiers(Qt::KeypadModifier) : Qt::KeyboardModifiers();
            return true;
        }
    }
    return false;
}

// The modifier bytes are filled even when the key has no code and virtualKey is -1. Shift+1
// arriving as Key_Exclam gives 0x31 with shift 1, so the digit's key and the Shift are reported
// separately.
KeyPress FromEvent(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    KeyPress press;
    press.virtualKey = ToVirtualKey(event.key(), modifiers);
    press.ctrl = modifiers.testFlag(Qt::ControlModifier) ? 1 : 0;
    press.alt = modifiers.testFlag(Qt::AltModifier) ? 1 : 0;
    press.shift = modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0;
    return press;
}

} // namespace QorQtKeyMap
