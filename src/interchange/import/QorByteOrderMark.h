#pragma once

#include <cstddef>

// The UTF-8 byte-order mark some editors put before a text file's first byte: the text readers pass
// over it as if it were not there.
struct QorByteOrderMark {
    static constexpr size_t kLength = 3;

    // kLength when the text starts with the mark, else 0.
    static size_t Length(const char* text, size_t size) {
        return size >= kLength && static_cast<unsigned char>(text[0]) == 0xEF &&
                       static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF
                   ? kLength
                   : 0;
    }
};
