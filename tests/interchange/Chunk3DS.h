#pragma once

// A small writer of 3D Studio chunk trees for the tests: a chunk is its id, its own fields and
// its nested chunks, and its length is counted when the bytes are made.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace interchange_test {

struct Chunk3DS {
    uint16_t id = 0;
    std::string fields;
    std::vector<Chunk3DS> children;
    // When set, written instead of the true length.
    int64_t lengthOverride = -1;

    Chunk3DS(uint16_t id_, std::string fields_ = {}, std::vector<Chunk3DS> children_ = {})
        : id(id_), fields(std::move(fields_)), children(std::move(children_)) {}

    std::string Bytes() const {
        std::string body = fields;
        for (const Chunk3DS& child : children)
            body += child.Bytes();
        const auto length = static_cast<uint32_t>(lengthOverride >= 0 ? lengthOverride : 6 + body.size());
        return Word(id) + Dword(length) + body;
    }

    static std::string Word(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
    static std::string Dword(uint32_t v) {
        return Word(static_cast<uint16_t>(v)) + Word(static_cast<uint16_t>(v >> 16));
    }
    static std::string Float(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        return Dword(bits);
    }
    static std::string Floats(std::initializer_list<float> values) {
        std::string out;
        for (float v : values)
            out += Float(v);
        return out;
    }
    static std::string Words(std::initializer_list<uint16_t> values) {
        std::string out;
        for (uint16_t v : values)
            out += Word(v);
        return out;
    }
    static std::string String(const std::string& text) { return text + std::string(1, '\0'); }
};

} // namespace interchange_test
