#include "textures/QorImageIO.h"
#include "textures/QorImageIOSupport.h"

#include "platform/QorByteOrder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

#include <Iex.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>
#include <half.h>

// OpenEXR through the library, over memory.

namespace {

// Run-length and deflate coding pack at most about a thousand 16-bit samples into a byte; this
// leaves room for pictures of one flat colour and few channels.
constexpr int64_t kMostPixelsPerByte = 4096;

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

// A channel list: each channel's name and its 16 bytes of fields, then the empty name that ends the
// list as the attribute's last byte.
bool ChannelListWithin(const uint8_t* list, size_t length) {
    size_t at = 0;
    while (at < length && list[at] != 0) {
        const void* end = std::memchr(list + at, 0, length - at);
        if (end == nullptr)
            return false;
        at = static_cast<size_t>(static_cast<const uint8_t*>(end) - list) + 1 + 16;
    }
    return at + 1 == length;
}

// Walks the file's header(s) before the library does: the library allocates every attribute at the
// size the file states and sizes its buffers from the data window, so a few damaged bytes could
// make it allocate gigabytes before it notices that the file is short. Every attribute must lie
// within the data, and every data window within the picture limit.
bool ExrHeadersWithinLimits(const uint8_t* data, size_t size, int64_t maxPixels) {
    if (size < 8 || QorByteOrder::U32(data) != 20000630u)
        return false;
    const uint32_t flags = QorByteOrder::U32(data + 4) & ~0xFFu;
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
            const int32_t length = static_cast<int32_t>(QorByteOrder::U32(data + pos));
            pos += 4;
            if (length < 0 || static_cast<size_t>(length) > size - pos)
                return false;
            // The library reads a channel list up to its empty name whatever length the attribute
            // states: one that runs past its length would have the attributes after it read from
            // the wrong place (and allocated at whatever size that gives).
            if (type == "chlist" && !ChannelListWithin(data + pos, static_cast<size_t>(length)))
                return false;
            if (name == "dataWindow") {
                if (type != "box2i" || length != 16)
                    return false;
                const auto at = [&](int i) {
                    return static_cast<int64_t>(static_cast<int32_t>(QorByteOrder::U32(data + pos + 4 * i)));
                };
                const int64_t width = at(2) - at(0) + 1;
                const int64_t height = at(3) - at(1) + 1;
                if (!QorPictureSizeAllowed(width, height, maxPixels))
                    return false;
                // No compression the format has packs more pixels than this into one byte of the
                // file: a larger window is a damaged header, refused before any buffer is sized.
                if (width * height / kMostPixelsPerByte > static_cast<int64_t>(size))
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

bool QorImageIO::ReadEXR(const std::string& path, QorHdrPicture& picture) {
    // The magic number of every OpenEXR file.
    return QorImageIOSupport::ReadWith(path, picture, DecodeEXR, [](const uint8_t* head, size_t size, uint64_t) {
        return size >= 4 && QorByteOrder::U32(head) == 20000630u;
    });
}

bool QorImageIO::WriteEXR(const std::string& path, const QorHdrPicture& picture) {
    return QorImageIOSupport::WriteWith(path, picture, EncodeEXR);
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
        return QorImageIOSupport::Fail(picture);
    } catch (...) {
        return QorImageIOSupport::Fail(picture);
    }
}

bool QorImageIO::EncodeEXR(const QorHdrPicture& picture, std::vector<uint8_t>& out) {
    out.clear();
    if (!QorImageIOSupport::IsValid(picture) || picture.width > (1 << 18) || picture.height > (1 << 18))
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
