/*
 * Converts PNG data to and from 32-bit pixels, wholly in memory. Decoding uses libpng's simplified
 * png_image calls, which report failure through their return value. Encoding uses the classic
 * write struct: its bytes reach the output vector through PngWrite, and its errors leave by
 * longjmp to the setjmp in EncodePng. That jump runs no C++ destructors, so the writing calls must
 * stay in frames that own nothing.
 */
#include "platform/QorImageFormats.h"

#include <cstring>
#include <new>

#include <png.h>

// PNG through libpng.

namespace QorImageFormats {

bool DecodePng(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
               int64_t maxPixels) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        png_image_free(&image);
        return false;
    }
    // The size is known from the header alone, so an oversized picture is refused before its
    // pixels are allocated.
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
    // An exception must not unwind through libpng's C frames, so running out of memory becomes a
    // libpng error.
    try {
        sink->out->insert(sink->out->end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void PngFlush(png_structp) {}

// libpng requires that an error handler not return; the 1 is what setjmp yields in EncodePng.
void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Writes RGBA rows; the separate function keeps C++ objects out of the frame that longjmp leaves.
void PngWriteRows(png_structp png, png_infop info, const uint32_t* pixels, int32_t width, int32_t height) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The pixels hold blue first in memory; without this, set before the first row, red and blue
    // would be swapped.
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
    // Armed before the writing calls; an error in them resumes here, when out may already hold
    // part of a file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    PngWriteRows(png, info, pixels, width, height);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace QorImageFormats
