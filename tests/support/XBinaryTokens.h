#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

// Writes the tokens of a binary .x body (names, integer and float lists, braces), little-endian as
// the format stores them; the reader's tests and the fuzz seeds build their models with it.
class XBinaryTokens {
public:
    XBinaryTokens& Name(const std::string& text) {
        Word(1);
        Dword(static_cast<uint32_t>(text.size()));
        bytes += text;
        return *this;
    }
    XBinaryTokens& Integers(std::initializer_list<uint32_t> values) {
        Word(6);
        Dword(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values)
            Dword(v);
        return *this;
    }
    XBinaryTokens& Floats(std::initializer_list<float> values) {
        Word(7);
        Dword(static_cast<uint32_t>(values.size()));
        for (float v : values) {
            uint32_t raw = 0;
            std::memcpy(&raw, &v, 4);
            Dword(raw);
        }
        return *this;
    }
    XBinaryTokens& Open() { return Word(10); }
    XBinaryTokens& Close() { return Word(11); }
    XBinaryTokens& Word(uint16_t v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
        return *this;
    }
    XBinaryTokens& Dword(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    std::string bytes;
};
