#pragma once

#include <cstddef>
#include <cstdint>

// The process maps (/proc/self/maps) as read at the crash, into memory reserved before it.
namespace QorCrashMaps {

// One line: "start-end perms offset device inode path".
struct MapLine {
    uint64_t start = 0, end = 0, offset = 0;
    const char* path = nullptr; // not terminated; pathLength characters
    size_t pathLength = 0;
    const char* next = nullptr;
};

void Read();
const char* Begin();
const char* End();
// The line at p (before end) into line; false at the end.
bool NextLine(const char* p, const char* end, MapLine& line);
// The mapping holding address, or false.
bool Find(uint64_t address, MapLine& found);

} // namespace QorCrashMaps
