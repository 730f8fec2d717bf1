#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Fields of the program's files (chunk files, image formats) are little-endian, as is every
// machine the program runs on: the assertion keeps that honest, so a field is its bytes.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the program's files are little-endian");

namespace QorByteOrder {

// The field at p; the caller has checked that sizeof(T) bytes are there.
template <typename T> T Load(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <typename T> void Store(uint8_t* p, T value) {
    std::memcpy(p, &value, sizeof(T));
}

template <typename T> void Append(std::vector<uint8_t>& out, T value) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    Store(out.data() + at, value);
}

inline uint16_t U16(const uint8_t* p) {
    return Load<uint16_t>(p);
}
inline uint32_t U32(const uint8_t* p) {
    return Load<uint32_t>(p);
}
inline int32_t S32(const uint8_t* p) {
    return Load<int32_t>(p);
}

} // namespace QorByteOrder
