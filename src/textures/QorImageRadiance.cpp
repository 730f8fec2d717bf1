#include "textures/QorImageIO.h"
#include "textures/QorImageIOSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

// Radiance HDR: RGBE pixels, flat or run-length scanlines.

namespace {

void ToRgbe(const float* pixel, uint8_t* out) {
    float c[3];
    for (int i = 0; i < 3; ++i) // NaN and negatives to 0, infinity to the largest float
        c[i] = pixel[i] > 0.0f ? std::min(pixel[i], std::numeric_limits<float>::max()) : 0.0f;
    const float m = std::max({c[0], c[1], c[2]});
    if (m < 1e-14f) {
        std::memset(out, 0, 4);
        return;
    }
    // m = f · 2^e with 0.5 <= f < 1, read exactly from the float's exponent field (m is normal here):
    // a logarithm would miss some powers of two by one.
    uint32_t bits;
    std::memcpy(&bits, &m, 4);
    const int e = std::min(static_cast<int>((bits >> 23) & 0xFF) - 126, 127);
    const uint32_t scaleBits = static_cast<uint32_t>(8 - e + 127) << 23; // 2^(8 − e), a normal float
    float scale;
    std::memcpy(&scale, &scaleBits, 4);
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint8_t>(std::min(255.0f, c[i] * scale));
    out[3] = static_cast<uint8_t>(e + 128);
}

// 2^(e − 136) for every exponent byte e; 0 stands for black.
const std::array<double, 256>& RgbeFactors() {
    static const std::array<double, 256> factors = [] {
        std::array<double, 256> f{};
        for (int e = 1; e < 256; ++e)
            f[static_cast<size_t>(e)] = std::ldexp(1.0, e - 136);
        return f;
    }();
    return factors;
}

void FromRgbe(const uint8_t* rgbe, float* out, const std::array<double, 256>& factors) {
    const double f = factors[rgbe[3]];
    for (int i = 0; i < 3; ++i)
        out[i] = rgbe[3] == 0 ? 0.0f : static_cast<float>((rgbe[i] + 0.5) * f);
    out[3] = 1.0f;
}

// One byte plane of a scanline: runs of at least 4 equal bytes (up to 127) as (128 + n, value),
// 2 or 3 equal bytes just before a run as a short run, everything else as literal packets.
// Writes at most length + length / 128 + 1 bytes.
uint8_t* WriteRlePlane(const uint8_t* data, int length, uint8_t* out) {
    constexpr int kMinRun = 4;
    int cur = 0;
    while (cur < length) {
        int begin = cur;
        int count = 0;
        for (; begin < length; begin += count) {
            count = 1;
            while (count < 127 && begin + count < length && data[begin + count] == data[begin])
                ++count;
            if (count >= kMinRun)
                break;
        }
        if (begin - cur > 1 && begin - cur < kMinRun) {
            int same = cur + 1;
            while (same < begin && data[same] == data[cur])
                ++same;
            if (same == begin) {
                *out++ = static_cast<uint8_t>(128 + begin - cur);
                *out++ = data[cur];
                cur = begin;
            }
        }
        while (cur < begin) {
            const int literal = std::min(128, begin - cur);
            *out++ = static_cast<uint8_t>(literal);
            std::memcpy(out, data + cur, static_cast<size_t>(literal));
            out += literal;
            cur += literal;
        }
        if (count >= kMinRun && begin < length) {
            *out++ = static_cast<uint8_t>(128 + count);
            *out++ = data[begin];
            cur = begin + count;
        }
    }
    return out;
}

// Parses "-Y <height> +X <width>": the height digits from the fourth character to the next blank,
// the width digits from four characters after that blank to the end or a blank.
bool ParseResolution(const std::string& line, int64_t& width, int64_t& height) {
    const auto digits = [](const std::string& text, size_t from, size_t to, int64_t& value) {
        if (from >= to || to > text.size())
            return false;
        value = 0;
        for (size_t i = from; i < to; ++i) {
            if (text[i] < '0' || text[i] > '9' || value > (int64_t(1) << 40))
                return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    if (line.size() < 4)
        return false;
    const size_t blank = line.find(' ', 3);
    if (blank == std::string::npos || !digits(line, 3, blank, height))
        return false;
    const size_t start = blank + 4;
    if (start > line.size())
        return false;
    size_t end = line.find(' ', start);
    if (end == std::string::npos)
        end = line.size();
    return digits(line, start, end, width);
}

// The fewest bytes a scanline of width pixels can take in either form: the flat form's first pixel
// and then repeats, each covering up to 255 << shift pixels, shift growing by 8 up to 24 (the
// run-length form needs more).
uint64_t RadianceLeastRowBytes(int64_t width) {
    uint64_t bytes = 4;
    int64_t covered = 1;
    for (int shift = 0; covered < width; bytes += 4) {
        if (shift > 24) {
            covered += 1;
            shift = 0;
        } else {
            covered += int64_t(255) << shift;
            shift += 8;
        }
    }
    return bytes;
}

// One scanline of RGBE bytes: the run-length form (2, 2, width) or the flat form, in which a pixel
// 1, 1, 1, n repeats the previous one n << shift times. Nothing is written past the scanline.
bool ReadRadianceScanline(const uint8_t* data, size_t size, size_t& pos, int64_t width, uint8_t* line) {
    if (pos + 4 <= size && data[pos] == 2 && data[pos + 1] == 2 && (data[pos + 2] & 0x80) == 0) {
        const int64_t stated = (data[pos + 2] << 8) | data[pos + 3];
        if (stated == width) {
            pos += 4;
            for (int c = 0; c < 4; ++c) {
                int64_t x = 0;
                while (x < width) {
                    if (pos >= size)
                        return false;
                    const int code = data[pos++];
                    if (code > 128) {
                        const int64_t n = code - 128;
                        if (pos >= size || n > width - x)
                            return false;
                        const uint8_t value = data[pos++];
                        for (int64_t k = 0; k < n; ++k)
                            line[(x + k) * 4 + c] = value;
                        x += n;
                    } else {
                        const int64_t n = code;
                        if (n == 0 || n > width - x || pos + static_cast<size_t>(n) > size)
                            return false;
                        for (int64_t k = 0; k < n; ++k)
                            line[(x + k) * 4 + c] = data[pos + static_cast<size_t>(k)];
                        pos += static_cast<size_t>(n);
                        x += n;
                    }
                }
            }
            return true;
        }
        // Between 8 and 32767 pixels this start can only mean run-length data of another width.
        if (width >= 8 && width <= 0x7FFF)
            return false;
    }
    int64_t x = 0;
    int shift = 0;
    while (x < width) {
        if (pos + 4 > size)
            return false;
        const uint8_t* p = data + pos;
        pos += 4;
        if (p[0] == 1 && p[1] == 1 && p[2] == 1) {
            if (x == 0 || shift > 24)
                return false;
            const int64_t n = static_cast<int64_t>(p[3]) << shift;
            if (n > width - x)
                return false;
            for (int64_t k = 0; k < n; ++k)
                std::memcpy(line + (x + k) * 4, line + (x - 1) * 4, 4);
            x += n;
            shift += 8;
        } else {
            std::memcpy(line + x * 4, p, 4);
            ++x;
            shift = 0;
        }
    }
    return true;
}

} // namespace

bool QorImageIO::ReadRadiance(const std::string& path, QorHdrPicture& picture) {
    return QorImageIOSupport::ReadWith(path, picture, DecodeRadiance);
}

bool QorImageIO::WriteRadiance(const std::string& path, const QorHdrPicture& picture) {
    return QorImageIOSupport::WriteWith(path, picture, EncodeRadiance);
}

bool QorImageIO::DecodeRadiance(const uint8_t* data, size_t size, QorHdrPicture& picture, int64_t maxPixels) {
    picture.Clear();
    if (data == nullptr)
        return false;
    size_t pos = 0;
    const auto nextLine = [&](std::string& line) {
        const void* newline = std::memchr(data + pos, '\n', size - pos);
        if (newline == nullptr)
            return false;
        const size_t end = static_cast<size_t>(static_cast<const uint8_t*>(newline) - data);
        line.assign(reinterpret_cast<const char*>(data + pos), end - pos);
        pos = end + 1;
        return true;
    };
    std::string line;
    bool headerDone = false;
    for (;;) {
        if (!nextLine(line))
            return false;
        if (!headerDone) {
            headerDone = line.empty();
            continue;
        }
        if (!line.empty())
            break;
    }
    int64_t width = 0;
    int64_t height = 0;
    if (!ParseResolution(line, width, height) || !QorPictureSizeAllowed(width, height, maxPixels))
        return false;
    if (static_cast<uint64_t>(height) > (size - pos) / RadianceLeastRowBytes(width))
        return false;
    std::vector<uint8_t> scanline;
    try {
        scanline.assign(static_cast<size_t>(width) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!picture.Allocate(width, height, maxPixels))
        return false;
    const std::array<double, 256>& factors = RgbeFactors();
    for (int64_t y = 0; y < height; ++y) {
        if (!ReadRadianceScanline(data, size, pos, width, scanline.data()))
            return QorImageIOSupport::Fail(picture);
        float* out = picture.At(0, static_cast<int32_t>(y));
        for (int64_t x = 0; x < width; ++x)
            FromRgbe(&scanline[static_cast<size_t>(x) * 4], out + x * 4, factors);
    }
    return true;
}

bool QorImageIO::EncodeRadiance(const QorHdrPicture& picture, std::vector<uint8_t>& out) {
    out.clear();
    if (!QorImageIOSupport::IsValid(picture) || picture.width > kRadianceMaxWriteWidth)
        return false;
    const std::string header = "#?RADIANCE\n# Written by Vantor\nFORMAT=32-bit_rle_rgbe\n\n-Y " +
                               std::to_string(picture.height) + " +X " + std::to_string(picture.width) + "\n";
    out.insert(out.end(), header.begin(), header.end());
    const size_t w = static_cast<size_t>(picture.width);
    // A row takes at most its 4 bytes of marker and 4 planes of w + w / 128 + 1 bytes.
    std::vector<uint8_t> rgbe(w * 4), plane(w), row(4 + 4 * (w + w / 128 + 1));
    out.reserve(out.size() + row.size() * static_cast<size_t>(picture.height));
    for (int32_t y = 0; y < picture.height; ++y) {
        const float* pixels = picture.At(0, y);
        for (size_t x = 0; x < w; ++x)
            ToRgbe(pixels + x * 4, &rgbe[x * 4]);
        // Other readers take run-length scanlines only from 8 pixels up: narrower ones go flat.
        if (w < 8) {
            out.insert(out.end(), rgbe.begin(), rgbe.end());
            continue;
        }
        uint8_t* end = row.data();
        *end++ = 2;
        *end++ = 2;
        *end++ = static_cast<uint8_t>(w >> 8);
        *end++ = static_cast<uint8_t>(w & 255);
        for (size_t c = 0; c < 4; ++c) {
            for (size_t x = 0; x < w; ++x)
                plane[x] = rgbe[x * 4 + c];
            end = WriteRlePlane(plane.data(), static_cast<int>(w), end);
        }
        out.insert(out.end(), row.data(), end);
    }
    return true;
}
