#pragma once

#include <cstdint>

// What a view hands a modifier being edited or an editor bridge, free of any window system.
struct QorViewEvent {
    int32_t buttons = 0;
    int32_t keyFlags = 0;
    int32_t x = 0;
    int32_t y = 0;
};
