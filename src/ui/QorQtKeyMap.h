#pragma once

#include <Qt>

#include <cstdint>

class QKeyEvent;

// Qt keys to the engine's virtual-key codes and back. The engine keeps the Windows codes (the
// configuration file and the command table store them); this one table is where the interface
// turns Qt's keys into them. The keypad modifier tells the keypad's digits and operators ("NumPad
// 0", "Grey +") from the main keys; punctuation follows the US layout, and a shifted symbol (Qt
// reports Shift+1 as '!') maps to the code of the key that made it.
namespace QorQtKeyMap {

// -1 when the key has no code.
int32_t ToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The Qt key, with Qt::KeypadModifier or no modifier, that ToVirtualKey turns into the code;
// false when there is none.
bool FromVirtualKey(int32_t virtualKey, int& qtKey, Qt::KeyboardModifiers& modifiers);

// A key press as the keyboard manager looks it up: the code and the three modifier bytes.
struct KeyPress {
    int32_t virtualKey = -1;
    uint8_t ctrl = 0;
    uint8_t alt = 0;
    uint8_t shift = 0;
};
KeyPress FromEvent(const QKeyEvent& event);

} // namespace QorQtKeyMap
