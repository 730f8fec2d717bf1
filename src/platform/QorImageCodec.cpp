#include "platform/QorImageCodec.h"
#include "platform/QorFile.h"

#include <cstdint>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>

namespace {

const char* const kMimeTypes[] = {"image/bmp", "image/gif", "image/jpeg", "image/png", "image/tiff"};
enum Codec { CODEC_BMP = 0, CODEC_GIF, CODEC_JPEG, CODEC_PNG, CODEC_TIFF };

bool SizeAllowed(int64_t width, int64_t height, int64_t maxPixels) {
    constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
    return width > 0 && height > 0 && width <= kIntMax && height <= kIntMax && width * height <= maxPixels;
}

// Sizes the output; false instead of an exception when the memory cannot be had.
bool AllocatePixels(std::vector<uint32_t>& pixels, int64_t width, int64_t height, uint32_t fill) {
    try {
        pixels.assign(static_cast<size_t>(width * height), fill);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int32_t S32(const uint8_t* p) {
    return static_cast<int32_t>(U32(p));
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

constexpr uint32_t Argb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// ---------------------------------------------------------------------------------------------
// BMP

// One channel of a bit-field pixel, scaled to 0-255.
struct BitField {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0;

    explicit BitField(uint32_t m = 0) : mask(m) {
        if (mask != 0) {
            while (((mask >> shift) & 1u) == 0)
                ++shift;
            max = mask >> shift;
        }
    }
    uint32_t Get(uint32_t value, uint32_t absent) const {
        if (max == 0)
            return absent;
        const uint64_t v = (value & mask) >> shift;
        return static_cast<uint32_t>((v * 255 + max / 2) / max);
    }
};

bool DecodeRle(const uint8_t* data, size_t size, size_t pos, bool fourBit, int64_t width, int64_t height,
               std::vector<uint8_t>& indexes) {
    int64_t x = 0;
    int64_t y = 0; // file row; row 0 is the bottom row
    auto put = [&](uint8_t index) {
        if (x < width && y < height)
            indexes[static_cast<size_t>(y * width + x)] = index;
        ++x;
    };
    while (y < height) {
        if (pos + 2 > size)
            return false;
        const uint8_t count = data[pos];
        const uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k)
                put(fourBit ? static_cast<uint8_t>((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // move right and up
            if (pos + 2 > size)
                return false;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else { // literal pixels, padded to a 16-bit boundary
            const size_t bytes = fourBit ? (value + 1u) / 2u : value;
            if (pos + bytes > size)
                return false;
            for (int k = 0; k < value; ++k) {
                const uint8_t b = data[pos + (fourBit ? k / 2 : k)];
                put(fourBit ? static_cast<uint8_t>((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            pos += bytes + (bytes & 1u);
        }
    }
    return true;
}

bool DecodeBmp(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& outWidth, int32_t& outHeight,
               int64_t maxPixels) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t dataOffset = U32(data + 10);
    const uint32_t headerSize = U32(data + 14);
    const uint64_t headerEnd = 14ull + headerSize;
    if (headerEnd > size)
        return false;

    int64_t width = 0;
    int64_t height = 0;
    int bpp = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    int paletteEntry = 4;
    uint32_t masks[4] = {0, 0, 0, 0};
    uint64_t paletteStart = headerEnd;

    if (headerSize == 12) {
        width = U16(data + 18);
        height = U16(data + 20);
        bpp = U16(data + 24);
        paletteEntry = 3;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
               headerSize == 124) {
        width = S32(data + 18);
        height = S32(data + 22);
        bpp = U16(data + 28);
        compression = U32(data + 30);
        colorsUsed = U32(data + 46);
        if (headerSize == 64 && compression > 2) // the older header's codes 3 and 4 mean other codings
            return false;
        if (compression == 3 || compression == 6) {
            const int count = (compression == 6) ? 4 : 3;
            const uint64_t maskStart = (headerSize == 40) ? headerEnd : 54;
            if (headerSize == 40)
                paletteStart += 4ull * count;
            if (maskStart + 4ull * count > size)
                return false;
            for (int i = 0; i < count; ++i)
                masks[i] = U32(data + maskStart + 4 * i);
            if (headerSize >= 56 && compression == 3)
                masks[3] = U32(data + 66);
        }
    } else {
        return false;
    }

    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (!SizeAllowed(width, height, maxPixels))
        return false;

    switch (compression) {
    case 0:
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            return false;
        if (bpp == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bpp == 32) {
            masks[0] = 0x00FF0000;
            masks[1] = 0x0000FF00;
            masks[2] = 0x000000FF;
        }
        break;
    case 1:
        if (bpp != 8 || topDown)
            return false;
        break;
    case 2:
        if (bpp != 4 || topDown)
            return false;
        break;
    case 3:
    case 6:
        if (bpp != 16 && bpp != 32)
            return false;
        break;
    default:
        return false;
    }

    // Palette, limited to what the file really holds.
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        uint64_t count = (colorsUsed != 0 && colorsUsed <= (1u << bpp)) ? colorsUsed : (1u << bpp);
        if (paletteStart >= size)
            return false;
        count = std::min<uint64_t>(count, (size - paletteStart) / paletteEntry);
        if (count == 0)
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* e = data + paletteStart + i * paletteEntry;
            palette.push_back(Argb(e[2], e[1], e[0]));
        }
    }
    const auto colorOf = [&](uint32_t index) { return index < palette.size() ? palette[index] : Argb(0, 0, 0); };

    if (dataOffset >= size)
        return false;
    if (!AllocatePixels(pixels, width, height, 0))
        return false;
    outWidth = static_cast<int32_t>(width);
    outHeight = static_cast<int32_t>(height);
    const auto destRow = [&](int64_t fileRow) {
        return &pixels[static_cast<size_t>((topDown ? fileRow : height - 1 - fileRow) * width)];
    };

    if (compression == 1 || compression == 2) {
        std::vector<uint8_t> indexes;
        try {
            indexes.assign(static_cast<size_t>(width * height), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!DecodeRle(data, size, dataOffset, compression == 2, width, height, indexes))
            return false;
        for (int64_t r = 0; r < height; ++r) {
            uint32_t* row = destRow(r);
            for (int64_t x = 0; x < width; ++x)
                row[x] = colorOf(indexes[static_cast<size_t>(r * width + x)]);
        }
        return true;
    }

    const uint64_t stride = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
    const uint64_t lastRowBytes = (static_cast<uint64_t>(width) * bpp + 7) / 8;
    if (dataOffset + stride * static_cast<uint64_t>(height - 1) + lastRowBytes > size)
        return false;
    const BitField fields[4] = {BitField(masks[0]), BitField(masks[1]), BitField(masks[2]), BitField(masks[3])};
    // The usual 8-bit channels need no scaling: a straight copy, much faster on large pictures.
    const bool plain32 = bpp == 32 && masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF &&
                         (masks[3] == 0 || masks[3] == 0xFF000000u);
    const uint32_t opaque = (masks[3] == 0) ? 0xFF000000u : 0;
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t* src = data + dataOffset + stride * r;
        uint32_t* row = destRow(r);
        if (bpp == 24) {
            for (int64_t x = 0; x < width; ++x, src += 3)
                row[x] = Argb(src[2], src[1], src[0]);
        } else if (plain32) {
            for (int64_t x = 0; x < width; ++x)
                row[x] = U32(src + 4 * x) | opaque;
        } else if (bpp >= 16) {
            for (int64_t x = 0; x < width; ++x) {
                const uint32_t v = (bpp == 16) ? U16(src + 2 * x) : U32(src + 4 * x);
                row[x] = Argb(fields[0].Get(v, 0), fields[1].Get(v, 0), fields[2].Get(v, 0), fields[3].Get(v, 255));
            }
        } else {
            for (int64_t x = 0; x < width; ++x) {
                uint32_t index;
                if (bpp == 1)
                    index = (src[x >> 3] >> (7 - (x & 7))) & 1u;
                else if (bpp == 4)
                    index = (x & 1) ? (src[x >> 1] & 0x0Fu) : (src[x >> 1] >> 4u);
                else
                    index = src[x];
                row[x] = colorOf(index);
            }
        }
    }
    return true;
}

// 32 bits per pixel, bottom row first; the alpha byte is stored as it stands.
bool EncodeBmp(const uint32_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out) {
    const uint64_t imageBytes = static_cast<uint64_t>(width) * height * 4;
    if (imageBytes + 54 > std::numeric_limits<uint32_t>::max())
        return false;
    out.clear();
    out.reserve(static_cast<size_t>(imageBytes + 54));
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(imageBytes + 54));
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(imageBytes));
    Put32(out, 3780); // 96 dots per inch
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(imageBytes));
    uint8_t* dst = out.data() + start;
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x, dst += 4) {
            const uint32_t p = row[x];
            dst[0] = static_cast<uint8_t>(p);
            dst[1] = static_cast<uint8_t>(p >> 8);
            dst[2] = static_cast<uint8_t>(p >> 16);
            dst[3] = static_cast<uint8_t>(p >> 24);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// PNG

bool DecodePng(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
               int64_t maxPixels) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        png_image_free(&image);
        return false;
    }
    if (!SizeAllowed(image.width, image.height, maxPixels) || !AllocatePixels(pixels, image.width, image.height, 0)) {
        png_image_free(&image);
        return false;
    }
    // Bytes blue, green, red, alpha: the standard layout, straight alpha.
    image.format = PNG_FORMAT_BGRA;
    const bool ok =
        png_image_finish_read(&image, nullptr, pixels.data(), static_cast<png_int_32>(image.width * 4), nullptr) != 0;
    png_image_free(&image);
    width = static_cast<int32_t>(image.width);
    height = static_cast<int32_t>(image.height);
    return ok;
}

struct PngSink {
    std::vector<uint8_t>* out;
};

void PngWrite(png_structp png, png_bytep bytes, png_size_t count) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->out->insert(sink->out->end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void PngFlush(png_structp) {}

void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Writes RGBA rows; the separate function keeps C++ objects out of the frame that longjmp leaves.
void PngWriteRows(png_structp png, png_infop info, const uint32_t* pixels, int32_t width, int32_t height) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + static_cast<size_t>(y) * width));
    png_write_end(png, nullptr);
}

bool EncodePng(const uint32_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out) {
    out.clear();
    PngSink sink{&out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    PngWriteRows(png, info, pixels, width, height);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---------------------------------------------------------------------------------------------
// JPEG (libjpeg-turbo, in memory)

constexpr int kJpegMaxScans = 500; // a progressive file of endless scans would otherwise decode for ever

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    bool truncated;
};

void JpegErrorExit(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void JpegEmitMessage(j_common_ptr info, int level) {
    if (level < 0) {
        if (info->err->msg_code == JWRN_JPEG_EOF)
            reinterpret_cast<JpegErrors*>(info->err)->truncated = true;
        info->err->num_warnings++;
    }
}

void JpegOutputMessage(j_common_ptr) {}

void JpegProgress(j_common_ptr info) {
    if (info->is_decompressor) {
        const auto* d = reinterpret_cast<j_decompress_ptr>(info);
        if (d->input_scan_number > kJpegMaxScans) {
            info->err->msg_code = JERR_NOTIMPL;
            info->err->error_exit(info);
        }
    }
}

void JpegSetErrors(JpegErrors& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegErrorExit;
    errors.manager.emit_message = JpegEmitMessage;
    errors.manager.output_message = JpegOutputMessage;
    errors.truncated = false;
}

// Held on the heap so that nothing the library changes lives in the frame that calls setjmp.
struct JpegDecoder {
    jpeg_decompress_struct info;
    JpegErrors errors;
    jpeg_progress_mgr progress;
};

// May leave by longjmp: holds no C++ object that needs destroying.
bool JpegDecodeInside(JpegDecoder& d, const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width,
                      int32_t& height, int64_t maxPixels) {
    jpeg_decompress_struct& info = d.info;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (!SizeAllowed(info.image_width, info.image_height, maxPixels))
        return false;
    // Every block of the full-resolution component costs its scan at least one bit (a Huffman code
    // has one; an arithmetic-coded picture is held to the same), so the bytes after the header
    // bound the picture before its memory is taken.
    uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks = std::max<uint64_t>(blocks, uint64_t(info.comp_info[c].width_in_blocks) *
                                                uint64_t(info.comp_info[c].height_in_blocks));
    if (blocks > uint64_t(info.src->bytes_in_buffer) * 8)
        return false;
    // Whole-image buffers of progressive files are refused rather than put in a backing store.
    info.mem->max_memory_to_use = static_cast<long>(std::min<int64_t>(maxPixels * 8, int64_t(1) << 34));
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (info.output_components != 4 || info.output_width != info.image_width || info.output_height != info.image_height)
        return false;
    if (!AllocatePixels(pixels, info.output_width, info.output_height, 0))
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(&pixels[static_cast<size_t>(info.output_scanline) * info.output_width]);
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return false;
    }
    if (cmyk) {
        // Files with the Adobe marker store the inks inverted.
        const bool inverted = info.saw_Adobe_marker;
        for (uint32_t& p : pixels) {
            uint32_t c = p & 0xFF, m = (p >> 8) & 0xFF, y = (p >> 16) & 0xFF, k = p >> 24;
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            p = Argb(c * k / 255, m * k / 255, y * k / 255);
        }
    }
    jpeg_finish_decompress(&info);
    width = static_cast<int32_t>(info.output_width);
    height = static_cast<int32_t>(info.output_height);
    return !d.errors.truncated;
}

bool DecodeJpeg(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
                int64_t maxPixels) {
    std::unique_ptr<JpegDecoder> d;
    try {
        d = std::make_unique<JpegDecoder>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memset(d.get(), 0, sizeof(JpegDecoder));
    d->info.err = &d->errors.manager;
    JpegSetErrors(d->errors);
    if (setjmp(d->errors.jump)) {
        jpeg_destroy_decompress(&d->info);
        return false;
    }
    jpeg_create_decompress(&d->info);
    d->progress.progress_monitor = JpegProgress;
    d->info.progress = &d->progress;
    const bool ok = JpegDecodeInside(*d, data, size, pixels, width, height, maxPixels);
    jpeg_destroy_decompress(&d->info);
    return ok;
}

struct JpegEncoder {
    jpeg_compress_struct info;
    JpegErrors errors;
    unsigned char* buffer;
    unsigned long size;
};

void JpegEncodeInside(JpegEncoder& e, const uint32_t* pixels, int32_t width, int32_t height, int quality) {
    jpeg_compress_struct& info = e.info;
    jpeg_mem_dest(&info, &e.buffer, &e.size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 0, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            reinterpret_cast<const JSAMPLE*>(pixels + static_cast<size_t>(info.next_scanline) * width));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

bool EncodeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int quality, std::vector<uint8_t>& out) {
    out.clear();
    std::unique_ptr<JpegEncoder> e;
    try {
        e = std::make_unique<JpegEncoder>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memset(e.get(), 0, sizeof(JpegEncoder));
    e->info.err = &e->errors.manager;
    JpegSetErrors(e->errors);
    if (setjmp(e->errors.jump)) {
        jpeg_destroy_compress(&e->info);
        std::free(e->buffer);
        return false;
    }
    jpeg_create_compress(&e->info);
    JpegEncodeInside(*e, pixels, width, height, quality);
    jpeg_destroy_compress(&e->info);
    bool ok = true;
    try {
        out.assign(e->buffer, e->buffer + e->size);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    std::free(e->buffer);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// TIFF (libtiff over memory)

struct TiffMemory {
    const uint8_t* data = nullptr; // reading
    size_t size = 0;
    std::vector<uint8_t>* out = nullptr; // writing
    uint64_t position = 0;

    uint64_t Length() const { return out != nullptr ? out->size() : size; }
    const uint8_t* Bytes() const { return out != nullptr ? out->data() : data; }
};

tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t count) {
    auto* m = static_cast<TiffMemory*>(handle);
    if (count <= 0 || m->position >= m->Length())
        return 0;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), m->Length() - m->position);
    std::memcpy(buffer, m->Bytes() + m->position, static_cast<size_t>(n));
    m->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t TiffWrite(thandle_t handle, void* buffer, tmsize_t count) {
    auto* m = static_cast<TiffMemory*>(handle);
    if (m->out == nullptr || count < 0)
        return -1;
    try {
        const uint64_t end = m->position + static_cast<uint64_t>(count);
        if (end > m->out->size())
            m->out->resize(static_cast<size_t>(end));
        std::memcpy(m->out->data() + m->position, buffer, static_cast<size_t>(count));
        m->position = end;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return count;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<TiffMemory*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = m->position;
    else if (whence == SEEK_END)
        base = m->Length();
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    const uint64_t target = base + offset;
    if (target < base) // wrapped: a negative offset past the start
        return static_cast<toff_t>(-1);
    m->position = target;
    return target;
}

int TiffClose(thandle_t) {
    return 0;
}
toff_t TiffSize(thandle_t handle) {
    return static_cast<TiffMemory*>(handle)->Length();
}
int TiffMap(thandle_t, void**, toff_t*) {
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t) {}
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

TIFF* TiffOpen(TiffMemory& memory, const char* mode, int64_t maxPixels) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return nullptr;
    // libtiff's own buffers (strips, tiles, tables) stay within what a picture of the limit needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(std::max<int64_t>(maxPixels * 8, 1 << 24)));
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuiet, nullptr);
    TIFF* tif = TIFFClientOpenExt("memory", mode, &memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                  TiffUnmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// 8-bit RGB or RGBA in strips, the form we write: read row by row so that alpha stays straight.
bool TiffReadRgbStrips(TIFF* tif, uint32_t width, uint32_t height, uint16_t samples, bool associated,
                       std::vector<uint32_t>& pixels) {
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    if (lineBytes < static_cast<tmsize_t>(width) * samples)
        return false;
    std::vector<uint8_t> line;
    try {
        line.resize(static_cast<size_t>(lineBytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0)
            return false;
        uint32_t* row = &pixels[static_cast<size_t>(y) * width];
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &line[static_cast<size_t>(x) * samples];
            uint32_t r = p[0], g = p[1], b = p[2];
            const uint32_t a = (samples == 4) ? p[3] : 255;
            if (associated && a != 0 && a != 255) {
                r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
            }
            row[x] = Argb(r, g, b, a);
        }
    }
    return true;
}

// Compressed strips can state any picture in a few bytes, at ratios no table bounds; so a picture
// above this many pixels is allocated only once every row of it has decoded.
constexpr int64_t kTiffPixelsTakenOnTrust = int64_t(1) << 22;
// A tile larger than this is refused rather than buffered.
constexpr uint64_t kTiffMaxTileBytes = uint64_t(1) << 26;

// Decodes every strip row or tile into one small buffer: true when the data is all there.
bool TiffDataDecodes(TIFF* tif) {
    std::vector<uint8_t> buffer;
    try {
        if (TIFFIsTiled(tif)) {
            const uint64_t tileBytes = TIFFTileSize64(tif);
            if (tileBytes == 0 || tileBytes > kTiffMaxTileBytes)
                return false;
            buffer.resize(static_cast<size_t>(tileBytes));
            for (uint32_t t = 0; t < TIFFNumberOfTiles(tif); ++t)
                if (TIFFReadEncodedTile(tif, t, buffer.data(), static_cast<tmsize_t>(tileBytes)) < 0)
                    return false;
            return true;
        }
        const tmsize_t lineBytes = TIFFScanlineSize(tif);
        if (lineBytes <= 0)
            return false;
        buffer.resize(static_cast<size_t>(lineBytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint32_t height = 0;
    uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const uint16_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    for (uint16_t plane = 0; plane < planes; ++plane)
        for (uint32_t y = 0; y < height; ++y)
            if (TIFFReadScanline(tif, buffer.data(), y, plane) < 0)
                return false;
    return true;
}

bool DecodeTiff(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
                int64_t maxPixels) {
    TiffMemory memory;
    memory.data = data;
    memory.size = size;
    TIFF* tif = TiffOpen(memory, "rm", maxPixels);
    if (tif == nullptr)
        return false;
    uint32_t w = 0, h = 0;
    bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) == 1 &&
              SizeAllowed(w, h, maxPixels) && (int64_t(w) * h <= kTiffPixelsTakenOnTrust || TiffDataDecodes(tif)) &&
              AllocatePixels(pixels, w, h, 0);
    if (ok) {
        uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG,
                 orientation = ORIENTATION_TOPLEFT;
        uint16_t extraCount = 0;
        uint16_t* extraTypes = nullptr;
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
        TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
        const uint16_t alphaKind = (extraCount > 0 && extraTypes != nullptr) ? extraTypes[0] : EXTRASAMPLE_UNSPECIFIED;
        if (bits == 8 && (samples == 3 || samples == 4) && photometric == PHOTOMETRIC_RGB &&
            planar == PLANARCONFIG_CONTIG && orientation == ORIENTATION_TOPLEFT && !TIFFIsTiled(tif)) {
            ok = TiffReadRgbStrips(tif, w, h, samples, alphaKind == EXTRASAMPLE_ASSOCALPHA, pixels);
        } else {
            // Every other variant through libtiff's RGBA reading, which hands alpha back premultiplied.
            char message[1024];
            ok = TIFFRGBAImageOK(tif, message) == 1 &&
                 TIFFReadRGBAImageOriented(tif, w, h, pixels.data(), ORIENTATION_TOPLEFT, 1) == 1;
            const bool unpremultiply = alphaKind == EXTRASAMPLE_UNASSALPHA;
            for (uint32_t& p : pixels) {
                uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
                const uint32_t a = p >> 24;
                if (unpremultiply && a != 0 && a != 255) {
                    r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                    g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                    b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
                }
                p = Argb(r, g, b, a);
            }
        }
    }
    TIFFClose(tif);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return ok;
}

// RGBA, 8 bits, straight alpha, LZW with the horizontal predictor.
bool EncodeTiff(const uint32_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out) {
    out.clear();
    TiffMemory memory;
    memory.out = &out;
    TIFF* tif = TiffOpen(memory, "wl", QorImageCodec::kMaxPixels);
    if (tif == nullptr)
        return false;
    uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) == 1 &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) == 1 &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) == 1 && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4) == 1 &&
              TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra) == 1 &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1 &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) == 1 &&
              TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) == 1 &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0)) == 1;
    if (ok) {
        std::vector<uint8_t> line;
        try {
            line.resize(static_cast<size_t>(width) * 4);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        for (int32_t y = 0; ok && y < height; ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * width;
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = row[x];
                uint8_t* d = &line[static_cast<size_t>(x) * 4];
                d[0] = static_cast<uint8_t>(p >> 16);
                d[1] = static_cast<uint8_t>(p >> 8);
                d[2] = static_cast<uint8_t>(p);
                d[3] = static_cast<uint8_t>(p >> 24);
            }
            ok = TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0) == 1;
        }
    }
    ok = ok && TIFFFlush(tif) == 1;
    TIFFClose(tif);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// GIF (giflib; the first image, drawn on the logical screen)

struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int GifRead(GifFileType* gif, GifByteType* buffer, int count) {
    auto* s = static_cast<GifSource*>(gif->UserData);
    if (count <= 0)
        return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(count), s->size - s->position);
    std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    return static_cast<int>(n);
}

bool GifDrawFirstImage(GifFileType* gif, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
                       int64_t maxPixels) {
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return false;
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return false; // the end before any image, or a damaged record
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return false;
        const GifImageDesc& desc = gif->Image;
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr || map->Colors == nullptr || desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 ||
            desc.Top < 0)
            return false;
        const int64_t canvasWidth = std::max<int64_t>(gif->SWidth, int64_t(desc.Left) + desc.Width);
        const int64_t canvasHeight = std::max<int64_t>(gif->SHeight, int64_t(desc.Top) + desc.Height);
        if (!SizeAllowed(canvasWidth, canvasHeight, maxPixels) || !AllocatePixels(pixels, canvasWidth, canvasHeight, 0))
            return false;
        std::vector<GifPixelType> line;
        try {
            line.resize(static_cast<size_t>(desc.Width));
        } catch (const std::bad_alloc&) {
            return false;
        }
        const auto drawRow = [&](int row) {
            uint32_t* dst = &pixels[static_cast<size_t>(desc.Top + row) * canvasWidth + desc.Left];
            for (int x = 0; x < desc.Width; ++x) {
                const int index = line[static_cast<size_t>(x)];
                if (index == transparent)
                    continue;
                if (index < map->ColorCount) {
                    const GifColorType& c = map->Colors[index];
                    dst[x] = Argb(c.Red, c.Green, c.Blue);
                } else {
                    dst[x] = Argb(0, 0, 0);
                }
            }
        };
        if (desc.Interlace) {
            static const int kStart[4] = {0, 4, 2, 1};
            static const int kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) {
                    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                        return false;
                    drawRow(row);
                }
        } else {
            for (int row = 0; row < desc.Height; ++row) {
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                    return false;
                drawRow(row);
            }
        }
        width = static_cast<int32_t>(canvasWidth);
        height = static_cast<int32_t>(canvasHeight);
        return true;
    }
}

bool DecodeGif(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
               int64_t maxPixels) {
    GifSource source{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, GifRead, &error);
    if (gif == nullptr)
        return false;
    const bool ok = GifDrawFirstImage(gif, pixels, width, height, maxPixels);
    DGifCloseFile(gif, &error);
    return ok;
}

// Colour quantiser for GIF writing: the exact palette when the picture has at most 256 colours,
// otherwise median cut over a 5-bit-per-channel histogram.
class GifQuantizer {
public:
    std::vector<uint32_t> palette; // 0x00RRGGBB
    std::vector<uint8_t> indexes;

    bool Run(const uint32_t* pixels, size_t count) {
        try {
            indexes.resize(count);
            if (!Exact(pixels, count))
                MedianCut(pixels, count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

private:
    static constexpr int kBins = 32 * 32 * 32;

    static int BinOf(uint32_t p) {
        return static_cast<int>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x1F));
    }

    bool Exact(const uint32_t* pixels, size_t count) {
        constexpr uint32_t kEmpty = 0xFFFFFFFFu;
        constexpr size_t kSlots = 1024;
        std::vector<uint32_t> keys(kSlots, kEmpty);
        std::vector<uint8_t> values(kSlots, 0);
        palette.clear();
        uint32_t lastColor = kEmpty;
        uint8_t lastIndex = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t c = pixels[i] & 0x00FFFFFFu;
            if (c != lastColor) {
                size_t slot = (c * 2654435761u) >> 22;
                while (keys[slot] != kEmpty && keys[slot] != c)
                    slot = (slot + 1) & (kSlots - 1);
                if (keys[slot] == kEmpty) {
                    if (palette.size() == 256)
                        return false;
                    keys[slot] = c;
                    values[slot] = static_cast<uint8_t>(palette.size());
                    palette.push_back(c);
                }
                lastColor = c;
                lastIndex = values[slot];
            }
            indexes[i] = lastIndex;
        }
        return true;
    }

    struct Box {
        int lo[3];
        int hi[3];
        uint64_t count;
    };

    std::vector<uint32_t> histogram_;
    std::vector<uint64_t> sums_; // red, green, blue sums of the full 8-bit values per bin

    uint32_t Count(int r, int g, int b) const { return histogram_[static_cast<size_t>((r << 10) | (g << 5) | b)]; }

    // Tightens the box to its occupied bins and counts them.
    void Shrink(Box& box) const {
        int lo[3] = {32, 32, 32};
        int hi[3] = {-1, -1, -1};
        uint64_t count = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const uint32_t n = Count(r, g, b);
                    if (n == 0)
                        continue;
                    count += n;
                    const int v[3] = {r, g, b};
                    for (int a = 0; a < 3; ++a) {
                        lo[a] = std::min(lo[a], v[a]);
                        hi[a] = std::max(hi[a], v[a]);
                    }
                }
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = lo[a];
            box.hi[a] = hi[a];
        }
        box.count = count;
    }

    bool Split(const Box& box, Box& first, Box& second) const {
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (box.hi[a] - box.lo[a] > box.hi[axis] - box.lo[axis])
                axis = a;
        if (box.hi[axis] == box.lo[axis])
            return false;
        std::vector<uint64_t> slices(32, 0);
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const int v[3] = {r, g, b};
                    slices[static_cast<size_t>(v[axis])] += Count(r, g, b);
                }
        uint64_t running = 0;
        int cut = box.lo[axis];
        for (; cut < box.hi[axis] - 1; ++cut) {
            running += slices[static_cast<size_t>(cut)];
            if (running * 2 >= box.count)
                break;
        }
        first = box;
        second = box;
        first.hi[axis] = cut;
        second.lo[axis] = cut + 1;
        Shrink(first);
        Shrink(second);
        return first.count > 0 && second.count > 0;
    }

    void MedianCut(const uint32_t* pixels, size_t count) {
        histogram_.assign(kBins, 0);
        sums_.assign(static_cast<size_t>(kBins) * 3, 0);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = pixels[i];
            const int bin = BinOf(p);
            histogram_[static_cast<size_t>(bin)]++;
            uint64_t* s = &sums_[static_cast<size_t>(bin) * 3];
            s[0] += (p >> 16) & 0xFF;
            s[1] += (p >> 8) & 0xFF;
            s[2] += p & 0xFF;
        }
        std::vector<Box> boxes(1, Box{{0, 0, 0}, {31, 31, 31}, 0});
        Shrink(boxes[0]);
        while (boxes.size() < 256) {
            // Split the box whose pixels spread most: population times longest side.
            size_t best = boxes.size();
            uint64_t bestScore = 0;
            for (size_t i = 0; i < boxes.size(); ++i) {
                const Box& b = boxes[i];
                const int extent = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
                const uint64_t score = b.count * static_cast<uint64_t>(extent);
                if (extent > 0 && score > bestScore) {
                    bestScore = score;
                    best = i;
                }
            }
            if (best == boxes.size())
                break;
            Box first, second;
            if (!Split(boxes[best], first, second))
                break;
            boxes[best] = first;
            boxes.push_back(second);
        }

        palette.clear();
        for (const Box& box : boxes) {
            uint64_t s[3] = {0, 0, 0};
            for (int r = box.lo[0]; r <= box.hi[0]; ++r)
                for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                    for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                        const uint64_t* bs = &sums_[static_cast<size_t>((r << 10) | (g << 5) | b) * 3];
                        s[0] += bs[0];
                        s[1] += bs[1];
                        s[2] += bs[2];
                    }
            const uint64_t n = std::max<uint64_t>(box.count, 1);
            palette.push_back(
                static_cast<uint32_t>(((s[0] + n / 2) / n) << 16 | ((s[1] + n / 2) / n) << 8 | ((s[2] + n / 2) / n)));
        }

        // Each occupied bin maps to the palette colour nearest its mean.
        std::vector<int16_t> binIndex(kBins, -1);
        for (int bin = 0; bin < kBins; ++bin) {
            const uint32_t n = histogram_[static_cast<size_t>(bin)];
            if (n == 0)
                continue;
            const uint64_t* s = &sums_[static_cast<size_t>(bin) * 3];
            const int r = static_cast<int>(s[0] / n), g = static_cast<int>(s[1] / n), b = static_cast<int>(s[2] / n);
            int bestIndex = 0;
            int bestDistance = std::numeric_limits<int>::max();
            for (size_t i = 0; i < palette.size(); ++i) {
                const int dr = r - static_cast<int>((palette[i] >> 16) & 0xFF);
                const int dg = g - static_cast<int>((palette[i] >> 8) & 0xFF);
                const int db = b - static_cast<int>(palette[i] & 0xFF);
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    bestIndex = static_cast<int>(i);
                }
            }
            binIndex[static_cast<size_t>(bin)] = static_cast<int16_t>(bestIndex);
        }
        for (size_t i = 0; i < count; ++i)
            indexes[i] = static_cast<uint8_t>(binIndex[static_cast<size_t>(BinOf(pixels[i]))]);
    }
};

int GifWrite(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    try {
        out->insert(out->end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return count;
}

bool EncodeGif(const uint32_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out) {
    out.clear();
    if (width > 65535 || height > 65535)
        return false;
    GifQuantizer quantizer;
    if (!quantizer.Run(pixels, static_cast<size_t>(width) * height))
        return false;
    int bits = 1;
    while ((size_t(1) << bits) < quantizer.palette.size())
        ++bits;
    std::vector<GifColorType> colors(size_t(1) << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < quantizer.palette.size(); ++i) {
        const uint32_t c = quantizer.palette[i];
        colors[i] = GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                 static_cast<GifByteType>(c)};
    }
    ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
    if (map == nullptr)
        return false;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    if (gif == nullptr) {
        GifFreeMapObject(map);
        return false;
    }
    bool ok = EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int32_t y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, &quantizer.indexes[static_cast<size_t>(y) * width], width) == GIF_OK;
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------------------------

int QorImageCodec::FindEncoder(const std::string& mimeType) {
    for (int i = 0; i < static_cast<int>(std::size(kMimeTypes)); ++i)
        if (mimeType == kMimeTypes[i])
            return i;
    return -1;
}

std::string QorImageCodec::DetectMimeType(const uint8_t* data, size_t size) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data == nullptr)
        return "";
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0)
        return kMimeTypes[CODEC_PNG];
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return kMimeTypes[CODEC_JPEG];
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return kMimeTypes[CODEC_GIF];
    if (size >= 4 && ((data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
                      (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43))))
        return kMimeTypes[CODEC_TIFF];
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return kMimeTypes[CODEC_BMP];
    return "";
}

bool QorImageCodec::Decode(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width,
                           int32_t& height, int64_t maxPixels) {
    pixels.clear();
    width = 0;
    height = 0;
    bool ok = false;
    switch (FindEncoder(DetectMimeType(data, size))) {
    case CODEC_BMP:
        ok = DecodeBmp(data, size, pixels, width, height, maxPixels);
        break;
    case CODEC_GIF:
        ok = DecodeGif(data, size, pixels, width, height, maxPixels);
        break;
    case CODEC_JPEG:
        ok = DecodeJpeg(data, size, pixels, width, height, maxPixels);
        break;
    case CODEC_PNG:
        ok = DecodePng(data, size, pixels, width, height, maxPixels);
        break;
    case CODEC_TIFF:
        ok = DecodeTiff(data, size, pixels, width, height, maxPixels);
        break;
    default:
        break;
    }
    if (ok && static_cast<int64_t>(pixels.size()) == static_cast<int64_t>(width) * height)
        return true;
    pixels.clear();
    pixels.shrink_to_fit();
    width = 0;
    height = 0;
    return false;
}

bool QorImageCodec::Encode(const std::string& mimeType, const uint32_t* pixels, int32_t width, int32_t height,
                           int jpegQuality, std::vector<uint8_t>& out) {
    out.clear();
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    bool ok = false;
    try {
        switch (FindEncoder(mimeType)) {
        case CODEC_BMP:
            ok = EncodeBmp(pixels, width, height, out);
            break;
        case CODEC_GIF:
            ok = EncodeGif(pixels, width, height, out);
            break;
        case CODEC_JPEG:
            ok = EncodeJpeg(pixels, width, height, jpegQuality, out);
            break;
        case CODEC_PNG:
            ok = EncodePng(pixels, width, height, out);
            break;
        case CODEC_TIFF:
            ok = EncodeTiff(pixels, width, height, out);
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok)
        out.clear();
    return ok;
}

bool QorImageCodec::Load(const std::string& path, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        pixels.clear();
        width = 0;
        height = 0;
        return false;
    }
    return Decode(bytes.data(), bytes.size(), pixels, width, height);
}

bool QorImageCodec::Save(const std::string& path, const std::string& mimeType, const uint32_t* pixels, int32_t width,
                         int32_t height, int jpegQuality) {
    std::vector<uint8_t> bytes;
    return Encode(mimeType, pixels, width, height, jpegQuality, bytes) &&
           WriteWholeFile(path, bytes.data(), bytes.size());
}

bool QorImageCodec::ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes) {
    const int64_t limit = maxBytes > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(maxBytes);
    return QorReadWholeFile(path, bytes, limit);
}

bool QorImageCodec::WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
    if (data == nullptr && size > 0)
        return false;
    return QorWriteWholeFile(path, data, static_cast<int64_t>(size));
}
