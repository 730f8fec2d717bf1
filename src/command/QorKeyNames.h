#pragma once

#include "core/QorString.h"

#include <cstdint>

// The 88 keys a shortcut can use. A shortcut stores a key index (0 = no key); each index has a
// display name and a Windows virtual-key code, the code the configuration file and the key lookups
// use. The object has no state: every instance answers from the same table.
class QorKeyNames {
public:
    static constexpr int kKeyCount = 88;

    // " " (one blank) for index 0 and for any index outside 0 .. 87.
    QorString GetKeyName(int index) const;
    // -1 for index 0 and for any index outside 0 .. 87.
    int32_t KeyIndexToVirtualKey(int index) const;
    // The first index whose code equals code, else 0.
    int VirtualKeyToKeyIndex(int32_t code) const;
};
