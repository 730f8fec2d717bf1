#include "textures/QorImageIO.h"

#include "platform/QorImageCodec.h"
#include "textures/QorResample.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include <Iex.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>
#include <half.h>

namespace {

std::atomic<int> g_jpegQuality{QorImageIO::kDefaultJpegQuality};

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Set32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool IsValid(const QorPicture& p) {
    return QorPictureSizeAllowed(p.width, p.height) &&
           static_cast<int64_t>(p.pixels.size()) == static_cast<int64_t>(p.width) * p.height;
}

bool IsValid(const QorHdrPicture& p) {
    return QorPictureSizeAllowed(p.width, p.height) &&
           static_cast<int64_t>(p.pixels.size()) == static_cast<int64_t>(p.width) * p.height * 4;
}

template <typename Picture> bool Fail(Picture& picture) {
    picture.Clear();
    return false;
}

template <typename Picture>
bool ReadWith(const std::string& path, Picture& picture, bool (*decode)(const uint8_t*, size_t, Picture&, int64_t)) {
    std::vector<uint8_t> bytes;
    if (!QorImageCodec::ReadWholeFile(path, bytes))
        return Fail(picture);
    return decode(bytes.data(), bytes.size(), picture, kQorMaxPicturePixels);
}

template <typename Picture>
bool WriteWith(const std::string& path, const Picture& picture, bool (*encode)(const Picture&, std::vector<uint8_t>&)) {
    std::vector<uint8_t> bytes;
    try {
        if (!encode(picture, bytes))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return QorImageCodec::WriteWholeFile(path, bytes.data(), bytes.size());
}

// ---------------------------------------------------------------------------------------------
// BLP: the JPEG levels share one 624-byte header of tables.

// Splits an encoded JPEG into the tables that every level shares (SOI, APPn, DQT, DHT, COM) and
// the part that belongs to the level (the frame header, the scan and EOI). Spliced back together
// the two are a complete JPEG again, with the tables before the frame.
bool SplitJpeg(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& tables, std::vector<uint8_t>& frame) {
    tables.clear();
    frame.clear();
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return false;
    tables.insert(tables.end(), jpeg.begin(), jpeg.begin() + 2);
    size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        if (jpeg[pos] != 0xFF)
            return false;
        const uint8_t marker = jpeg[pos + 1];
        if (marker == 0xDA) { // start of scan: the rest is the level's
            frame.insert(frame.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos), jpeg.end());
            return true;
        }
        const size_t length = static_cast<size_t>((jpeg[pos + 2] << 8) | jpeg[pos + 3]);
        if (length < 2 || pos + 2 + length > jpeg.size())
            return false;
        const auto begin = jpeg.begin() + static_cast<std::ptrdiff_t>(pos);
        const auto end = begin + static_cast<std::ptrdiff_t>(2 + length);
        const bool shared = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xDB || marker == 0xC4 || marker == 0xFE;
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (shared)
            tables.insert(tables.end(), begin, end);
        else if (frameHeader)
            frame.insert(frame.end(), begin, end);
        else
            return false;
        pos += 2 + length;
    }
    return false;
}

// Pads the tables to exactly the shared header length with a comment segment.
bool PadJpegTables(std::vector<uint8_t>& tables) {
    const size_t target = QorImageIO::kBlpJpegHeaderSize;
    if (tables.size() == target)
        return true;
    if (tables.size() + 4 > target)
        return false;
    const size_t length = target - tables.size() - 2; // the segment's length counts its own two bytes
    tables.push_back(0xFF);
    tables.push_back(0xFE);
    tables.push_back(static_cast<uint8_t>(length >> 8));
    tables.push_back(static_cast<uint8_t>(length));
    tables.resize(target, 0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Radiance HDR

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

// ---------------------------------------------------------------------------------------------
// OpenEXR over memory

class MemoryIStream : public Imf::IStream {
public:
    MemoryIStream(const uint8_t* data, size_t size) : Imf::IStream("memory"), data_(data), size_(size) {}

    bool read(char c[], int n) override {
        if (n < 0 || position_ > size_ || static_cast<uint64_t>(n) > size_ - position_)
            throw Iex::InputExc("Unexpected end of file.");
        std::memcpy(c, data_ + position_, static_cast<size_t>(n));
        position_ += static_cast<uint64_t>(n);
        return position_ < size_;
    }
    uint64_t tellg() override { return position_; }
    void seekg(uint64_t position) override { position_ = position; }

private:
    const uint8_t* data_;
    uint64_t size_;
    uint64_t position_ = 0;
};

class MemoryOStream : public Imf::OStream {
public:
    explicit MemoryOStream(std::vector<uint8_t>& out) : Imf::OStream("memory"), out_(out) {}

    void write(const char c[], int n) override {
        if (n < 0)
            throw Iex::ArgExc("Negative write.");
        const uint64_t end = position_ + static_cast<uint64_t>(n);
        if (end > out_.size())
            out_.resize(static_cast<size_t>(end));
        std::memcpy(out_.data() + position_, c, static_cast<size_t>(n));
        position_ = end;
    }
    uint64_t tellp() override { return position_; }
    void seekp(uint64_t position) override { position_ = position; }

private:
    std::vector<uint8_t>& out_;
    uint64_t position_ = 0;
};

// Walks the file's header(s) before the library does: the library allocates every attribute at the
// size the file states and sizes its buffers from the data window, so a few damaged bytes could
// make it allocate gigabytes before it notices that the file is short. Every attribute must lie
// within the data, and every data window within the picture limit.
bool ExrHeadersWithinLimits(const uint8_t* data, size_t size, int64_t maxPixels) {
    if (size < 8 || U32(data) != 20000630u)
        return false;
    const uint32_t flags = U32(data + 4) & ~0xFFu;
    const bool multipart = (flags & 0x1000u) != 0;
    const size_t maxName = (flags & 0x400u) != 0 ? 256 : 32;
    size_t pos = 8;
    const auto readText = [&](std::string& text) {
        const size_t limit = std::min(size - pos, maxName);
        const void* end = std::memchr(data + pos, 0, limit);
        if (end == nullptr)
            return false;
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data + pos));
        text.assign(reinterpret_cast<const char*>(data + pos), length);
        pos += length + 1;
        return true;
    };
    int headers = 0;
    for (;;) {
        if (pos >= size)
            return false;
        if (data[pos] == 0) { // an empty header ends the list of a multi-part file
            ++pos;
            return multipart && headers > 0;
        }
        bool window = false;
        for (;;) {
            if (pos >= size)
                return false;
            if (data[pos] == 0) {
                ++pos;
                break;
            }
            std::string name, type;
            if (!readText(name) || !readText(type) || size - pos < 4)
                return false;
            const int32_t length = static_cast<int32_t>(U32(data + pos));
            pos += 4;
            if (length < 0 || static_cast<size_t>(length) > size - pos)
                return false;
            if (name == "dataWindow") {
                if (type != "box2i" || length != 16)
                    return false;
                const auto at = [&](int i) {
                    return static_cast<int64_t>(static_cast<int32_t>(U32(data + pos + 4 * i)));
                };
                if (!QorPictureSizeAllowed(at(2) - at(0) + 1, at(3) - at(1) + 1, maxPixels))
                    return false;
                window = true;
            }
            pos += static_cast<size_t>(length);
        }
        if (!window)
            return false;
        ++headers;
        if (!multipart)
            return true;
    }
}

// The library sizes its line-offset table and tile buffers from the header before we see it.
void LimitExrSizes() {
    static std::once_flag once;
    std::call_once(once, [] {
        Imf::Header::setMaxImageSize(1 << 18, 1 << 18);
        Imf::Header::setMaxTileSize(1 << 12, 1 << 12);
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Formats

int QorImageIO::GetFormatFromExtension(const std::string& extension) {
    std::string e = extension;
    for (char& c : e)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    struct Entry {
        const char* extension;
        int format;
    };
    static const Entry kTable[] = {{"avi", FORMAT_AVI},  {"blp", FORMAT_BLP},   {"bmp", FORMAT_BMP},
                                   {"exr", FORMAT_EXR},  {"gif", FORMAT_GIF},   {"hdr", FORMAT_HDR},
                                   {"jpg", FORMAT_JPEG}, {"jpeg", FORMAT_JPEG}, {"png", FORMAT_PNG},
                                   {"tif", FORMAT_TIFF}, {"tiff", FORMAT_TIFF}, {"tga", FORMAT_TGA}};
    for (const Entry& entry : kTable)
        if (e == entry.extension)
            return entry.format;
    return FORMAT_UNKNOWN;
}

std::string QorImageIO::GetFormatExtension(int format) {
    static const char* const kNames[] = {"", "avi", "blp", "bmp", "exr", "gif", "hdr", "jpeg", "png", "tiff", "tga"};
    if (format < 0 || format > FORMAT_TGA)
        return "";
    return kNames[format];
}

int QorImageIO::GetFormatOfPath(const std::string& path) {
    const size_t n = path.size();
    std::string tail = path.substr(n >= 4 ? n - 4 : 0);
    if (tail.size() >= 2 && tail[0] == '.')
        tail = path.substr(n >= 3 ? n - 3 : 0);
    return GetFormatFromExtension(tail);
}

std::string QorImageIO::GetMimeType(int format) {
    switch (format) {
    case FORMAT_BMP:
        return "image/bmp";
    case FORMAT_GIF:
        return "image/gif";
    case FORMAT_JPEG:
        return "image/jpeg";
    case FORMAT_PNG:
        return "image/png";
    case FORMAT_TIFF:
        return "image/tiff";
    default:
        return "";
    }
}

void QorImageIO::SetJpegQuality(int quality) {
    g_jpegQuality = std::clamp(quality, 0, 100);
}

int QorImageIO::GetJpegQuality() {
    return g_jpegQuality;
}

bool QorImageIO::LoadImage(const std::string& path, QorPicture& picture) {
    const int format = GetFormatOfPath(path);
    if (format == FORMAT_BLP)
        return ReadBLP(path, picture);
    if (format == FORMAT_TGA)
        return ReadTGA(path, picture);
    if (GetMimeType(format).empty())
        return Fail(picture);
    // As with any image library, the file's own signature decides how it is decoded.
    picture.Clear();
    if (!QorImageCodec::Load(path, picture.pixels, picture.width, picture.height))
        return Fail(picture);
    for (uint32_t& p : picture.pixels)
        p |= 0xFF000000u;
    return true;
}

bool QorImageIO::SaveImage(const std::string& path, const QorPicture& picture) {
    const int format = GetFormatOfPath(path);
    if (format == FORMAT_BLP)
        return WriteBLP(path, picture);
    if (format == FORMAT_TGA)
        return WriteTGA(path, picture);
    const std::string mime = GetMimeType(format);
    if (mime.empty() || !IsValid(picture))
        return false;
    return QorImageCodec::Save(path, mime, picture.pixels.data(), picture.width, picture.height, GetJpegQuality());
}

// ---------------------------------------------------------------------------------------------
// Targa

bool QorImageIO::ReadTGA(const std::string& path, QorPicture& picture) {
    return ReadWith(path, picture, DecodeTGA);
}

bool QorImageIO::WriteTGA(const std::string& path, const QorPicture& picture) {
    return WriteWith(path, picture, EncodeTGA);
}

bool QorImageIO::DecodeTGA(const uint8_t* data, size_t size, QorPicture& picture, int64_t maxPixels) {
    picture.Clear();
    if (data == nullptr || size < 18)
        return false;
    const uint8_t idLength = data[0];
    const uint8_t colorMapType = data[1];
    const uint8_t imageType = data[2];
    const int64_t width = U16(data + 12);
    const int64_t height = U16(data + 14);
    const int bits = data[16];
    const uint8_t descriptor = data[17];
    // Uncompressed true colour only; colour-mapped, run-length and right-to-left files are refused
    // rather than read as garbage.
    if (colorMapType != 0 || imageType != 2 || (bits != 24 && bits != 32) || (descriptor & 0x10) != 0)
        return false;
    const int bytesPerPixel = bits / 8;
    const uint64_t start = 18u + idLength;
    if (!QorPictureSizeAllowed(width, height, maxPixels) ||
        start + static_cast<uint64_t>(width * height * bytesPerPixel) > size)
        return false;
    if (!picture.Allocate(width, height, maxPixels))
        return false;
    const bool topDown = (descriptor & 0x20) != 0;
    const uint8_t* src = data + start;
    for (int64_t r = 0; r < height; ++r) {
        uint32_t* row = &picture.pixels[static_cast<size_t>((topDown ? r : height - 1 - r) * width)];
        for (int64_t x = 0; x < width; ++x, src += bytesPerPixel)
            row[x] =
                0xFF000000u | (static_cast<uint32_t>(src[2]) << 16) | (static_cast<uint32_t>(src[1]) << 8) | src[0];
    }
    return true;
}

bool QorImageIO::EncodeTGA(const QorPicture& picture, std::vector<uint8_t>& out) {
    out.clear();
    if (!IsValid(picture) || picture.width > 0xFFFF || picture.height > 0xFFFF)
        return false;
    const size_t w = static_cast<size_t>(picture.width);
    const size_t h = static_cast<size_t>(picture.height);
    out.reserve(18 + w * h * 3);
    const uint8_t header[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), header, header + 12);
    Put16(out, static_cast<uint16_t>(w));
    Put16(out, static_cast<uint16_t>(h));
    out.push_back(24);
    out.push_back(0);
    out.resize(18 + w * h * 3);
    uint8_t* dst = out.data() + 18;
    for (size_t r = 0; r < h; ++r) {
        const uint32_t* row = &picture.pixels[(h - 1 - r) * w];
        for (size_t x = 0; x < w; ++x, dst += 3) {
            dst[0] = static_cast<uint8_t>(row[x]);
            dst[1] = static_cast<uint8_t>(row[x] >> 8);
            dst[2] = static_cast<uint8_t>(row[x] >> 16);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// BLP

bool QorImageIO::ReadBLP(const std::string& path, QorPicture& picture) {
    return ReadWith(path, picture, DecodeBLP);
}

bool QorImageIO::WriteBLP(const std::string& path, const QorPicture& picture) {
    return WriteWith(path, picture, EncodeBLP);
}

bool QorImageIO::DecodeBLP(const uint8_t* data, size_t size, QorPicture& picture, int64_t maxPixels) {
    picture.Clear();
    if (data == nullptr || size < static_cast<size_t>(kBlpHeaderSize))
        return false;
    const uint32_t compression = U32(data + 4);
    const int64_t width = U32(data + 12);
    const int64_t height = U32(data + 16);
    if (!QorPictureSizeAllowed(width, height, maxPixels))
        return false;

    if (compression == 1) {
        // 256 palette entries after the header, then one index byte per pixel.
        constexpr uint64_t kIndexStart = kBlpHeaderSize + 1024;
        if (kIndexStart + static_cast<uint64_t>(width * height) > size || !picture.Allocate(width, height, maxPixels))
            return false;
        const uint8_t* palette = data + kBlpHeaderSize;
        const uint8_t* index = data + kIndexStart;
        for (uint32_t& p : picture.pixels)
            p = U32(palette + 4 * *index++);
        return true;
    }

    const uint64_t offset = U32(data + 28);
    const uint64_t length = U32(data + 92);
    constexpr uint64_t kJpegHeaderStart = kBlpHeaderSize + 4;
    if (kJpegHeaderStart + kBlpJpegHeaderSize > size || length == 0 || offset > size || length > size - offset)
        return false;
    std::vector<uint8_t> jpeg;
    try {
        jpeg.reserve(kBlpJpegHeaderSize + length);
        jpeg.insert(jpeg.end(), data + kJpegHeaderStart, data + kJpegHeaderStart + kBlpJpegHeaderSize);
        jpeg.insert(jpeg.end(), data + offset, data + offset + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (QorImageCodec::DetectMimeType(jpeg.data(), jpeg.size()) != "image/jpeg")
        return false;
    int32_t decodedWidth = 0;
    int32_t decodedHeight = 0;
    if (!QorImageCodec::Decode(jpeg.data(), jpeg.size(), picture.pixels, decodedWidth, decodedHeight, maxPixels))
        return Fail(picture);
    // A level that does not match the header's size is damage, not a picture to stretch.
    if (decodedWidth != width || decodedHeight != height)
        return Fail(picture);
    picture.width = decodedWidth;
    picture.height = decodedHeight;
    for (uint32_t& p : picture.pixels)
        p |= 0xFF000000u;
    return true;
}

int QorImageIO::GetBlpLevelCount(int32_t width, int32_t height) {
    int levels = 1;
    if (width >= 2) {
        int32_t w = width;
        int32_t h = height;
        while (h > 1 && levels < kBlpMaxLevels) {
            h /= 2;
            w /= 2;
            ++levels;
            if (w <= 1)
                break;
        }
    }
    return levels;
}

bool QorImageIO::EncodeBLP(const QorPicture& picture, std::vector<uint8_t>& out) {
    out.clear();
    if (!IsValid(picture))
        return false;
    const int levels = GetBlpLevelCount(picture.width, picture.height);
    QorPicture work = picture;
    std::vector<uint8_t> sharedTables;
    std::vector<std::vector<uint8_t>> frames;
    for (int level = 0; level < levels; ++level) {
        std::vector<uint8_t> jpeg, tables, frame;
        if (!QorImageCodec::Encode("image/jpeg", work.pixels.data(), work.width, work.height, kBlpJpegQuality, jpeg) ||
            !SplitJpeg(jpeg, tables, frame))
            return false;
        if (level == 0)
            sharedTables = tables;
        else if (tables != sharedTables)
            return false; // a level whose tables differ could not share the header
        frames.push_back(std::move(frame));
        if (level + 1 < levels &&
            !QorResample::Resample(work, std::max(1, work.width / 2), std::max(1, work.height / 2)))
            return false;
    }
    if (!PadJpegTables(sharedTables))
        return false;

    uint64_t total = kBlpFirstLevelOffset;
    for (const auto& frame : frames)
        total += frame.size();
    if (total > std::numeric_limits<uint32_t>::max())
        return false;
    out.reserve(static_cast<size_t>(total));
    out.insert(out.end(), {'B', 'L', 'P', '1'});
    Put32(out, 0); // JPEG
    Put32(out, static_cast<uint32_t>(levels));
    Put32(out, static_cast<uint32_t>(picture.width));
    Put32(out, static_cast<uint32_t>(picture.height));
    Put32(out, 0);
    Put32(out, 0);
    out.resize(kBlpHeaderSize, 0);
    uint32_t offset = kBlpFirstLevelOffset;
    for (int level = 0; level < levels; ++level) {
        const uint32_t length = static_cast<uint32_t>(frames[static_cast<size_t>(level)].size());
        Set32(out.data() + 28 + 4 * level, offset);
        Set32(out.data() + 92 + 4 * level, length);
        offset += length;
    }
    Put32(out, 0);
    out.insert(out.end(), sharedTables.begin(), sharedTables.end());
    for (const auto& frame : frames)
        out.insert(out.end(), frame.begin(), frame.end());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Radiance HDR

bool QorImageIO::ReadRadiance(const std::string& path, QorHdrPicture& picture) {
    return ReadWith(path, picture, DecodeRadiance);
}

bool QorImageIO::WriteRadiance(const std::string& path, const QorHdrPicture& picture) {
    return WriteWith(path, picture, EncodeRadiance);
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
            return Fail(picture);
        float* out = picture.At(0, static_cast<int32_t>(y));
        for (int64_t x = 0; x < width; ++x)
            FromRgbe(&scanline[static_cast<size_t>(x) * 4], out + x * 4, factors);
    }
    return true;
}

bool QorImageIO::EncodeRadiance(const QorHdrPicture& picture, std::vector<uint8_t>& out) {
    out.clear();
    if (!IsValid(picture) || picture.width > kRadianceMaxWriteWidth)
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

// ---------------------------------------------------------------------------------------------
// OpenEXR

bool QorImageIO::ReadEXR(const std::string& path, QorHdrPicture& picture) {
    return ReadWith(path, picture, DecodeEXR);
}

bool QorImageIO::WriteEXR(const std::string& path, const QorHdrPicture& picture) {
    return WriteWith(path, picture, EncodeEXR);
}

bool QorImageIO::DecodeEXR(const uint8_t* data, size_t size, QorHdrPicture& picture, int64_t maxPixels) {
    picture.Clear();
    if (data == nullptr || !ExrHeadersWithinLimits(data, size, maxPixels))
        return false;
    LimitExrSizes();
    try {
        MemoryIStream stream(data, size);
        Imf::RgbaInputFile file(stream);
        const Imath::Box2i window = file.dataWindow();
        const int64_t width = static_cast<int64_t>(window.max.x) - window.min.x + 1;
        const int64_t height = static_cast<int64_t>(window.max.y) - window.min.y + 1;
        if (!QorPictureSizeAllowed(width, height, maxPixels))
            return false;
        std::vector<Imf::Rgba> buffer(static_cast<size_t>(width * height));
        // The library addresses pixel (x, y) as base + x + y·width: shift the base by the window's
        // origin (in integers, as the shifted pointer lies outside the buffer).
        const int64_t shift = window.min.x + window.min.y * width;
        const uintptr_t base =
            reinterpret_cast<uintptr_t>(buffer.data()) - static_cast<uintptr_t>(shift) * sizeof(Imf::Rgba);
        file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(base), 1, static_cast<size_t>(width));
        file.readPixels(window.min.y, window.max.y);
        if (!picture.Allocate(width, height, maxPixels))
            return false;
        float* out = picture.pixels.data();
        for (const Imf::Rgba& p : buffer) {
            *out++ = p.r;
            *out++ = p.g;
            *out++ = p.b;
            *out++ = p.a;
        }
        return true;
    } catch (const std::exception&) {
        return Fail(picture);
    } catch (...) {
        return Fail(picture);
    }
}

bool QorImageIO::EncodeEXR(const QorHdrPicture& picture, std::vector<uint8_t>& out) {
    out.clear();
    if (!IsValid(picture) || picture.width > (1 << 18) || picture.height > (1 << 18))
        return false;
    LimitExrSizes();
    try {
        const size_t count = static_cast<size_t>(picture.width) * picture.height;
        std::vector<Imf::Rgba> buffer(count);
        const float* in = picture.pixels.data();
        for (size_t i = 0; i < count; ++i, in += 4)
            buffer[i] = Imf::Rgba(half(in[0]), half(in[1]), half(in[2]), half(in[3]));
        MemoryOStream stream(out);
        {
            Imf::Header header(picture.width, picture.height, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y,
                               Imf::PIZ_COMPRESSION);
            Imf::RgbaOutputFile file(stream, header, Imf::WRITE_RGBA);
            file.setFrameBuffer(buffer.data(), 1, static_cast<size_t>(picture.width));
            file.writePixels(picture.height);
        }
        return true;
    } catch (const std::exception&) {
    } catch (...) {
    }
    out.clear();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Terragen

bool QorImageIO::ReadTerragen(const std::string& path, QorHdrPicture& picture) {
    return ReadWith(path, picture, DecodeTerragen);
}

bool QorImageIO::DecodeTerragen(const uint8_t* data, size_t size, QorHdrPicture& picture, int64_t maxPixels) {
    picture.Clear();
    if (data == nullptr || size < 16 || std::memcmp(data, "TERRAGENTERRAIN ", 16) != 0)
        return false;
    size_t pos = 16;
    int64_t xPoints = 0;
    int64_t yPoints = 0;
    const auto skip = [&](size_t n) {
        if (n > size - pos)
            return false;
        pos += n;
        return true;
    };
    // The loop ends at the end of the data at the latest: every pass consumes four bytes.
    while (size - pos >= 4) {
        const uint8_t* marker = data + pos;
        pos += 4;
        const auto is = [&](const char* name) { return std::memcmp(marker, name, 4) == 0; };
        if (is("XPTS") || is("YPTS") || is("SIZE")) {
            if (size - pos < 4)
                return false;
            const int64_t value = U16(data + pos);
            pos += 4;
            if (is("XPTS"))
                xPoints = value;
            else if (is("YPTS"))
                yPoints = value;
            else
                xPoints = yPoints = value + 1;
        } else if (is("SCAL")) {
            if (!skip(12))
                return false;
        } else if (is("CRAD") || is("CRVM")) {
            if (!skip(4))
                return false;
        } else if (is("ALTW")) {
            if (size - pos < 4 || !QorPictureSizeAllowed(xPoints, yPoints, maxPixels))
                return false;
            const float scale = static_cast<int16_t>(U16(data + pos));
            const float base = static_cast<int16_t>(U16(data + pos + 2));
            pos += 4;
            if (static_cast<uint64_t>(xPoints * yPoints) * 2 > size - pos)
                return false;
            if (!picture.Allocate(xPoints, yPoints, maxPixels))
                return false;
            float* out = picture.pixels.data();
            for (int64_t i = 0; i < xPoints * yPoints; ++i, pos += 2) {
                const float e = static_cast<int16_t>(U16(data + pos));
                const float value = scale * e / 65536.0f + base;
                *out++ = value;
                *out++ = value;
                *out++ = value;
                *out++ = 1.0f;
            }
            return true;
        } else if (is("EOF ")) {
            return false;
        }
    }
    return false;
}
