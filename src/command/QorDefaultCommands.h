#pragma once

#include <cstdint>
#include <span>

// One default command as the full QorCommand constructor takes it.
struct QorDefaultCommand {
    int32_t scope;
    int32_t category;
    const char* caption;
    const char* script;
    int32_t keyIndex;
    uint8_t ctrl;
    uint8_t alt;
    uint8_t shift;
    int32_t id;
};

// The 248 default commands in table order. The order is not the id order in two places: 0x1024
// comes before 0x1023, and "Global" begins with 0x300B.
std::span<const QorDefaultCommand> QorDefaultCommands();
