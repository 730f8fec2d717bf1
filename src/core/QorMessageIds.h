#pragma once

#include <cstdint>

// The named bus message ids. Ranges are grouped by the high byte; the bus delivers any other value
// as well, and the event log names it "UNKNOWN".
#define QOR_MESSAGE_ID(name, value) inline constexpr int32_t name = value;
#include "core/QorMessageIds.def"
#undef QOR_MESSAGE_ID
