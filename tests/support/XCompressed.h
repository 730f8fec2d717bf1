#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

// The body of a .x file in the compressed layout, as writers make it: the body's size, then
// blocks of up to 32 KB of it, each its inflated size, its packed size, "CK" and raw deflate data
// that may refer back into the block before it.
inline std::string XCompressed(const std::string& body, int level = Z_BEST_COMPRESSION) {
    auto put = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    constexpr size_t kBlock = 32768;
    std::string out;
    put(out, static_cast<uint32_t>(body.size()), 4);
    for (size_t at = 0; at < body.size(); at += kBlock) {
        const size_t size = std::min(kBlock, body.size() - at);
        z_stream stream{};
        deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (at > 0)
            deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(body.data() + at - kBlock), kBlock);
        std::string packed(deflateBound(&stream, size) + 16, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
        stream.avail_in = static_cast<uInt>(size);
        stream.next_out = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_out = static_cast<uInt>(packed.size());
        deflate(&stream, Z_FINISH);
        packed.resize(stream.total_out);
        deflateEnd(&stream);
        put(out, static_cast<uint32_t>(size), 2);
        put(out, static_cast<uint32_t>(packed.size() + 2), 2);
        out += "CK" + packed;
    }
    return out;
}
