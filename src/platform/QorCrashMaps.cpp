/*
 * Parses the text of /proc/self/maps in place, without the heap, so that addresses can be looked
 * up in a crash. Read fills one static buffer and has to come first: until then the buffer is
 * empty and Find answers false. NextLine walks the text line by line, and the lines it fills point
 * into that buffer, so a later Read changes what they show.
 */
#include "platform/QorCrashMaps.h"

#include "platform/QorCrashText.h"

namespace {

constexpr size_t kMapsSize = 1 << 20;
char gMaps[kMapsSize];
size_t gMapsLength = 0;

// Stops at the first character that is not a lowercase hex digit and leaves p there; it checks no
// bound and relies on the zero after the text.
uint64_t ParseHex(const char*& p) {
    uint64_t v = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            v = v * 16 + static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = v * 16 + static_cast<uint64_t>(c - 'a' + 10);
        else
            return v;
    }
}

// Skips the blanks, then one field.
const char* SkipField(const char* p, const char* end) {
    while (p < end && *p == ' ')
        ++p;
    while (p < end && *p != ' ' && *p != '\n' && *p != 0)
        ++p;
    return p;
}

} // namespace

namespace QorCrashMaps {

// "start-end perms offset device inode path"; the buffer ends with a zero.
bool NextLine(const char* p, const char* end, MapLine& line) {
    if (p >= end || *p == 0)
        return false;
    line.start = ParseHex(p);
    if (*p == '-')
        ++p;
    line.end = ParseHex(p);
    p = SkipField(p, end); // permissions
    while (p < end && *p == ' ')
        ++p;
    line.offset = ParseHex(p);
    p = SkipField(SkipField(p, end), end); // device and inode
    while (p < end && *p == ' ')
        ++p;
    line.path = p;
    while (p < end && *p != '\n' && *p != 0)
        ++p;
    line.pathLength = static_cast<size_t>(p - line.path);
    // A last line without a newline gets end as next, which makes the following call answer false.
    line.next = (p < end && *p == '\n') ? p + 1 : end;
    return true;
}

void Read() {
    gMapsLength = QorCrashText::ReadSmallFile("/proc/self/maps", gMaps, sizeof(gMaps));
}

bool Find(uint64_t address, MapLine& found) {
    const char* end = gMaps + gMapsLength;
    MapLine line;
    for (const char* p = gMaps; NextLine(p, end, line); p = line.next)
        if (address >= line.start && address < line.end) {
            found = line;
            return true;
        }
    return false;
}

const char* Begin() {
    return gMaps;
}

const char* End() {
    return gMaps + gMapsLength;
}

} // namespace QorCrashMaps
