/*
 * Translates between a shortcut's key index, its display name and its virtual-key code through one
 * constant table. Index lookups read a row directly, while the lookup by code scans the rows from
 * the front. Row 0 stands for no key and is also the answer for whatever the table lacks, in both
 * directions.
 */
#include "command/QorKeyNames.h"

namespace {

struct KeyName {
    const char* name;
    int32_t virtualKey;
};

// A row's position is the key index that shortcuts store, so moving or inserting a row changes
// what stored indexes mean. A, for example, is row 24 with code 0x41. Fewer rows than kKeyCount
// would still compile and leave null names at the end.
constexpr KeyName kKeys[QorKeyNames::kKeyCount] = {
    {" ", -1},
    {"Backspace", 0x08},
    {"Tab", 0x09},
    {"Space", 0x20},
    {"PageUp", 0x21},
    {"PageDown", 0x22},
    {"End", 0x23},
    {"Home", 0x24},
    {"Left", 0x25},
    {"Up", 0x26},
    {"Right", 0x27},
    {"Down", 0x28},
    {"Insert", 0x2D},
    {"Delete", 0x2E},
    {"0", 0x30},
    {"1", 0x31},
    {"2", 0x32},
    {"3", 0x33},
    {"4", 0x34},
    {"5", 0x35},
    {"6", 0x36},
    {"7", 0x37},
    {"8", 0x38},
    {"9", 0x39},
    {"A", 0x41},
    {"B", 0x42},
    {"C", 0x43},
    {"D", 0x44},
    {"E", 0x45},
    {"F", 0x46},
    {"G", 0x47},
    {"H", 0x48},
    {"I", 0x49},
    {"J", 0x4A},
    {"K", 0x4B},
    {"L", 0x4C},
    {"M", 0x4D},
    {"N", 0x4E},
    {"O", 0x4F},
    {"P", 0x50},
    {"Q", 0x51},
    {"R", 0x52},
    {"S", 0x53},
    {"T", 0x54},
    {"U", 0x55},
    {"V", 0x56},
    {"W", 0x57},
    {"X", 0x58},
    {"Y", 0x59},
    {"Z", 0x5A},
    {"NumPad 0", 0x60},
    {"NumPad 1", 0x61},
    {"NumPad 2", 0x62},
    {"NumPad 3", 0x63},
    {"NumPad 4", 0x64},
    {"NumPad 5", 0x65},
    {"NumPad 6", 0x66},
    {"NumPad 7", 0x67},
    {"NumPad 8", 0x68},
    {"NumPad 9", 0x69},
    // 0x6C (the separator key) has no index.
    {"Grey *", 0x6A},
    {"Grey +", 0x6B},
    {"Grey -", 0x6D},
    {"Grey .", 0x6E},
    {"Grey /", 0x6F},
    {"F1", 0x70},
    {"F2", 0x71},
    {"F3", 0x72},
    {"F4", 0x73},
    {"F5", 0x74},
    {"F6", 0x75},
    {"F7", 0x76},
    {"F8", 0x77},
    {"F9", 0x78},
    {"F10", 0x79},
    {"F11", 0x7A},
    {"F12", 0x7B},
    {";", 0xBA},
    {"+", 0xBB},
    {",", 0xBC},
    {"-", 0xBD},
    {".", 0xBE},
    {"/", 0xBF},
    {"`", 0xC0},
    {"[", 0xDB},
    {"\\", 0xDC},
    {"]", 0xDD},
    {"'", 0xDE},
};

// Indexes -1 and 88 both fall back to row 0, so callers need no range check.
const KeyName& Entry(int index) {
    return (index >= 0 && index < QorKeyNames::kKeyCount) ? kKeys[index] : kKeys[0];
}

} // namespace

QorString QorKeyNames::GetKeyName(int index) const {
    return QorString(Entry(index).name);
}

int32_t QorKeyNames::KeyIndexToVirtualKey(int index) const {
    return Entry(index).virtualKey;
}

int QorKeyNames::VirtualKeyToKeyIndex(int32_t code) const {
    for (int i = 0; i < kKeyCount; ++i)
        if (kKeys[i].virtualKey == code)
            return i;
    // Code 0x6C, for one, matches no row and ends here.
    return 0;
}
