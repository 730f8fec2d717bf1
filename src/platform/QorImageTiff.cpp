/*
 * Reads and writes TIFF pictures through libtiff, with callbacks that make a block of memory look
 * like a file. Both directions open through TiffOpen, which bounds libtiff's single allocations
 * and silences its messages; the TiffMemory behind the handle carries the shared position and must
 * outlive it. Decoding checks the stated size first, then takes one of two paths: plain 8-bit RGB
 * strips are read row by row, and other layouts go through libtiff's RGBA reader. Encoding sets
 * the tags, then writes one scanline at a time. Failures come back as false, and the handle is
 * closed either way.
 */
#include "platform/QorImageCodec.h"
#include "platform/QorImageFormats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <tiffio.h>

// TIFF through libtiff, over memory.

namespace QorImageFormats {

// The "file" libtiff works on. A non-null out selects writing, and Length and Bytes then follow
// the growing vector; otherwise they describe the caller's read-only data. Neither buffer is owned
// here.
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
    // A read across the end is cut short: with 100 bytes, position 90 and count 20, it copies 10
    // and the next read returns 0.
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), m->Length() - m->position);
    std::memcpy(buffer, m->Bytes() + m->position, static_cast<size_t>(n));
    m->position += n;
    return static_cast<tmsize_t>(n);
}

// Writes at the position, not always at the end, because libtiff goes back to fill in offsets.
// With 100 bytes held, 4 bytes at position 4 end at 8 and overwrite in place; at position 98 they
// end at 102 and the vector grows by 2.
tmsize_t TiffWrite(thandle_t handle, void* buffer, tmsize_t count) {
    auto* m = static_cast<TiffMemory*>(handle);
    if (m->out == nullptr || count < 0)
        return -1;
    // bad_alloc is turned into the -1 of a failed write, as it must not pass through libtiff's C
    // code.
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
    // The position may lie past the end: a read there returns 0, and a write fills the gap with
    // zeros through resize.
    m->position = target;
    return target;
}

// Nothing to release: the buffers belong to whoever set up the TiffMemory.
int TiffClose(thandle_t) {
    return 0;
}
toff_t TiffSize(thandle_t handle) {
    return static_cast<TiffMemory*>(handle)->Length();
}
// 0 says that mapping is not available, so libtiff uses TiffRead instead.
int TiffMap(thandle_t, void**, toff_t*) {
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t) {}
// A nonzero result tells libtiff that the message is dealt with, so its global handlers do not
// print it.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Opens a handle that keeps the address of memory and passes it to each callback, so memory must
// stay in place until TIFFClose. Returns null on failure.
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
    // libtiff has copied the options by now, so they are freed whether or not the open succeeded.
    TIFFOpenOptionsFree(options);
    return tif;
}

// Compressed strips can state any picture in a few bytes, at ratios no table bounds; so no more than
// this many pixels are allocated before the rows that fill them have decoded.
constexpr int64_t kTiffPixelsTakenOnTrust = int64_t(1) << 22;

// 8-bit RGB or RGBA in strips, the form we write: read row by row so that alpha stays straight.
// The picture grows as its rows decode (past the first part taken on trust), so a few bytes that
// state a large picture never make us take its memory.
bool TiffReadRgbStrips(TIFF* tif, uint32_t width, uint32_t height, uint16_t samples, bool associated,
                       std::vector<uint32_t>& pixels) {
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    // The loop below reads width * samples bytes from each line, so a shorter scanline would be
    // read past its end.
    if (lineBytes < static_cast<tmsize_t>(width) * samples)
        return false;
    const size_t total = static_cast<size_t>(width) * height;
    std::vector<uint8_t> line;
    try {
        line.resize(static_cast<size_t>(lineBytes));
        pixels.clear();
        pixels.reserve(std::min<size_t>(total, kTiffPixelsTakenOnTrust));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0)
            return false;
        const size_t end = static_cast<size_t>(y + 1) * width;
        try {
            // Capacity grows fourfold, capped at the total. For 10000 x 10000 pixels it starts at
            // 4,194,304; row 419 ends at 4,200,000 and raises it to 16,777,216, then come
            // 67,108,864 and finally 100,000,000. Each step is taken only after the rows before it
            // have decoded.
            if (end > pixels.capacity())
                pixels.reserve(std::min(total, std::max(end, pixels.capacity() * 4)));
            pixels.resize(end);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Taken after the resize, which may have moved the pixels.
        uint32_t* row = &pixels[static_cast<size_t>(y) * width];
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &line[static_cast<size_t>(x) * samples];
            uint32_t r = p[0], g = p[1], b = p[2];
            const uint32_t a = (samples == 4) ? p[3] : 255;
            // Undoes premultiplied alpha, rounding to nearest: red 64 at alpha 128 gives (16320 +
            // 64) / 128 = 128. Alpha 0 would divide by zero and 255 changes nothing, so both are
            // passed over. The cap handles a colour greater than its alpha: 200 at 128 would give
            // 398.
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
    // Separate planes store each sample in rows of its own, so three samples take three passes
    // over the height; contiguous data takes one.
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
    // The "m" turns off memory mapping, so the data is read through the callbacks.
    TIFF* tif = TiffOpen(memory, "rm", maxPixels);
    if (tif == nullptr)
        return false;
    uint32_t w = 0, h = 0;
    // The size check comes last in the chain, once both tags are known, and before anything is
    // allocated from them.
    bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) == 1 &&
              SizeAllowed(w, h, maxPixels);
    if (ok) {
        uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG,
                 orientation = ORIENTATION_TOPLEFT;
        uint16_t extraCount = 0;
        uint16_t* extraTypes = nullptr;
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        // Photometric has no default; when the tag is absent the 0 stays, which is not RGB, and
        // the general path decides.
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
        TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
        // extraTypes points into the handle's own storage, so the kind is copied out. Only the
        // first extra sample is considered.
        const uint16_t alphaKind = (extraCount > 0 && extraTypes != nullptr) ? extraTypes[0] : EXTRASAMPLE_UNSPECIFIED;
        if (bits == 8 && (samples == 3 || samples == 4) && photometric == PHOTOMETRIC_RGB &&
            planar == PLANARCONFIG_CONTIG && orientation == ORIENTATION_TOPLEFT && !TIFFIsTiled(tif)) {
            ok = TiffReadRgbStrips(tif, w, h, samples, alphaKind == EXTRASAMPLE_ASSOCALPHA, pixels);
        } else {
            // Every other variant through libtiff's RGBA reading, which hands alpha back premultiplied;
            // it needs the whole picture at once, so a large one is decoded once first to show that
            // its data is there.
            char message[1024];
            // The order matters: the cheap format check, then the trial decode, then the full
            // allocation. 2000 x 2000 pixels skip the trial, while 5000 x 1000 exceed 4,194,304
            // and must pass it. The final 1 makes libtiff stop at the first error instead of
            // returning a partly filled picture as a success.
            ok = TIFFRGBAImageOK(tif, message) == 1 &&
                 (int64_t(w) * h <= kTiffPixelsTakenOnTrust || TiffDataDecodes(tif)) &&
                 AllocatePixels(pixels, w, h, 0) &&
                 TIFFReadRGBAImageOriented(tif, w, h, pixels.data(), ORIENTATION_TOPLEFT, 1) == 1;
            const bool unpremultiply = alphaKind == EXTRASAMPLE_UNASSALPHA;
            for (uint32_t& p : pixels) {
                // libtiff packs red in the lowest byte and alpha in the highest. 0x80402010 is red
                // 16, green 32, blue 64, alpha 128; when unpremultiplied it becomes 32, 64, 128
                // with alpha 128.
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
    // The "l" fixes little-endian byte order, whatever the machine.
    TIFF* tif = TiffOpen(memory, "wl", QorImageCodec::kMaxPixels);
    if (tif == nullptr)
        return false;
    uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    // Order counts here: the extra sample is checked against the samples per pixel, the predictor
    // tag exists only once LZW is chosen, and the default strip size is worked out from the layout
    // set before it. The first refusal ends the chain.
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
                // Bytes go out as red, green, blue, alpha: 0x80FF4020 becomes FF 40 20 80.
                d[0] = static_cast<uint8_t>(p >> 16);
                d[1] = static_cast<uint8_t>(p >> 8);
                d[2] = static_cast<uint8_t>(p);
                d[3] = static_cast<uint8_t>(p >> 24);
            }
            ok = TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0) == 1;
        }
    }
    // Flushed explicitly because TIFFClose returns nothing, so a failure to write the last strip
    // or the directory would go unnoticed there.
    ok = ok && TIFFFlush(tif) == 1;
    TIFFClose(tif);
    return ok;
}

} // namespace QorImageFormats
