/*
 * Converts between JPEG data and 32-bit pixels, with fatal library errors leaving by longjmp.
 * DecodeJpeg and EncodeJpeg each put the library's state on the heap, install the error handlers,
 * set the jump target and only then create the codec; the work itself is done in JpegDecodeInside
 * and JpegEncodeInside. Minor damage in a file is only counted as a warning, but data that ends
 * early makes the decode fail.
 */
#include "platform/QorImageFormats.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

// JPEG through libjpeg-turbo, in memory.

namespace QorImageFormats {

constexpr int kJpegMaxScans = 500; // a progressive file of endless scans would otherwise decode for ever

struct JpegErrors {
    // Must stay the first member: the callbacks get a pointer to the manager and cast it to
    // JpegErrors.
    jpeg_error_mgr manager;
    jmp_buf jump;
    bool truncated;
};

// The library requires that error_exit does not return. The jump lands in the setjmp of whichever
// function owns these errors.
void JpegErrorExit(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void JpegEmitMessage(j_common_ptr info, int level) {
    // Negative levels are warnings. At the end of the data the library supplies an end marker of
    // its own and carries on, so without this flag a cut-off file would pass as a complete
    // picture.
    if (level < 0) {
        if (info->err->msg_code == JWRN_JPEG_EOF)
            reinterpret_cast<JpegErrors*>(info->err)->truncated = true;
        info->err->num_warnings++;
    }
}

// Replaces the default handler, which prints to stderr.
void JpegOutputMessage(j_common_ptr) {}

void JpegProgress(j_common_ptr info) {
    if (info->is_decompressor) {
        const auto* d = reinterpret_cast<j_decompress_ptr>(info);
        // The library calls this repeatedly while it works, so scan 501 ends the decode through
        // error_exit, which jumps out and does not come back here.
        if (d->input_scan_number > kJpegMaxScans) {
            info->err->msg_code = JERR_NOTIMPL;
            info->err->error_exit(info);
        }
    }
}

void JpegSetErrors(JpegErrors& errors) {
    // Fills in all the default handlers, so it has to run before the three replacements are set.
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
    // A picture of 1000 by 1000 blocks needs at least 1,000,000 bits, so it is refused when fewer
    // than 125,000 bytes remain.
    if (blocks > uint64_t(info.src->bytes_in_buffer) * 8)
        return false;
    // Whole-image buffers of progressive files are refused rather than put in a backing store.
    info.mem->max_memory_to_use = static_cast<long>(std::min<int64_t>(maxPixels * 8, int64_t(1) << 34));
    // The library does not convert CMYK or YCCK to RGB, so these come out as CMYK and are
    // converted below. Both output forms take four bytes a pixel, which lets the rows go straight
    // into pixels.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    // Each row is written directly over one row of the vector, so any other pixel size or scaling
    // would put data in the wrong place.
    if (info.output_components != 4 || info.output_width != info.image_width || info.output_height != info.image_height)
        return false;
    if (!AllocatePixels(pixels, info.output_width, info.output_height, 0))
        return false;
    while (info.output_scanline < info.output_height) {
        // On a little-endian machine the bytes B, G, R, A read back as 0xAARRGGBB, so no copy is
        // needed. The library advances output_scanline with each row read.
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(&pixels[static_cast<size_t>(info.output_scanline) * info.output_width]);
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return false;
    }
    if (cmyk) {
        // Files with the Adobe marker store the inks inverted.
        const bool inverted = info.saw_Adobe_marker;
        for (uint32_t& p : pixels) {
            // The bytes lie in the order C, M, Y, K. After the step below, 255 means no ink, so
            // each colour is its value scaled by k: plain inks c = 55 and k = 128 become 200 and
            // 127, and red is 200 * 127 / 255 = 99.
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
    // This reads on to the end marker and can still meet the end of the data, so truncated is
    // tested only afterwards.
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
    // With everything zero, destroying a decoder whose creation failed part way does nothing
    // harmful.
    std::memset(d.get(), 0, sizeof(JpegDecoder));
    d->info.err = &d->errors.manager;
    JpegSetErrors(d->errors);
    // Must come before the create call, which can already raise an error. d is not changed after
    // this point, so it still holds the decoder when a longjmp arrives here.
    if (setjmp(d->errors.jump)) {
        jpeg_destroy_decompress(&d->info);
        return false;
    }
    jpeg_create_decompress(&d->info);
    // Creating the decoder clears its struct except for a few fields such as err, so the progress
    // hook can only be attached afterwards.
    d->progress.progress_monitor = JpegProgress;
    d->info.progress = &d->progress;
    const bool ok = JpegDecodeInside(*d, data, size, pixels, width, height, maxPixels);
    jpeg_destroy_decompress(&d->info);
    return ok;
}

// buffer and size start at zero, which makes the library allocate the output itself with malloc
// and report the final address and length when it finishes.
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
    // The defaults depend on in_color_space, so that is set first. They also set a quality of
    // their own, so the caller's has to follow.
    jpeg_set_defaults(&info);
    // Out-of-range values are pulled to the nearest end, 150 to 100 for example. TRUE keeps the
    // quantisation tables within baseline limits.
    jpeg_set_quality(&info, std::clamp(quality, 0, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop. The alpha byte of
    // each pixel is skipped.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            reinterpret_cast<const JSAMPLE*>(pixels + static_cast<size_t>(info.next_scanline) * width));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out what is still pending and stores the final buffer and size, so both are valid for
    // the copy only after this call.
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
    // This does not release the output buffer, which can therefore still be copied below and is
    // freed separately.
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

} // namespace QorImageFormats
