/*
 * Decodes and encodes GIF in memory, with two callbacks taking the place of a file: GifRead hands
 * giflib bytes from the input, and GifWrite appends its output to a vector. DecodeGif opens the
 * stream and GifDrawFirstImage walks its records up to the first image, paints that on a
 * transparent canvas and stops, so later frames are not read. EncodeGif needs the whole palette
 * before it can write the header, so it reduces the colours first and then writes a single opaque
 * image.
 */
#include "platform/QorImageFormats.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <gif_lib.h>

// GIF through giflib: the first image drawn on the logical screen; written with our own colours.

namespace QorImageFormats {

// Read state that giflib carries as UserData. position never passes size, which keeps the
// subtraction in GifRead from wrapping.
struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int GifRead(GifFileType* gif, GifByteType* buffer, int count) {
    auto* s = static_cast<GifSource*>(gif->UserData);
    if (count <= 0)
        return 0;
    // Near the end this gives fewer bytes than asked: with size 100 and position 95, a request for
    // 10 returns 5. giflib treats the short count as a read error, so truncated data fails the
    // decode.
    const size_t n = std::min<size_t>(static_cast<size_t>(count), s->size - s->position);
    std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    return static_cast<int>(n);
}

bool GifDrawFirstImage(GifFileType* gif, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
                       int64_t maxPixels) {
    // The transparent index comes in an extension before the image, so it is remembered across
    // records. -1 matches no pixel, since indexes run from 0 to 255.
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
            // block[0] is the length of the block, bit 0 of block[1] says whether there is a
            // transparent colour, and block[4] is its index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            // All sub-blocks must be consumed before the next record type can be read; block
            // becomes null at the last one.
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
        // The image's own colour table takes precedence over the global one.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr || map->Colors == nullptr || desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 ||
            desc.Top < 0)
            return false;
        // The canvas grows when the image reaches past the logical screen: a screen 100 wide with
        // an image 80 wide at Left 60 gives 140. This keeps every write in drawRow inside pixels.
        const int64_t canvasWidth = std::max<int64_t>(gif->SWidth, int64_t(desc.Left) + desc.Width);
        const int64_t canvasHeight = std::max<int64_t>(gif->SHeight, int64_t(desc.Top) + desc.Height);
        // The fill of 0 is fully transparent, and it remains wherever the image does not reach or
        // has its transparent index.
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
                // The data can hold indexes beyond a short colour table; those become opaque black
                // instead of reading past its end.
                if (index < map->ColorCount) {
                    const GifColorType& c = map->Colors[index];
                    dst[x] = Argb(c.Red, c.Green, c.Blue);
                } else {
                    dst[x] = Argb(0, 0, 0);
                }
            }
        };
        if (desc.Interlace) {
            // Interlaced rows are stored in four passes. For a height of 10 they arrive as 0, 8,
            // then 4, then 2, 6, then 1, 3, 5, 7, 9.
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
    // The handle is closed whether or not the drawing worked, and an error from closing does not
    // change the result.
    DGifCloseFile(gif, &error);
    return ok;
}

int GifWrite(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    try {
        out->insert(out->end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        // A count below the one asked for tells giflib that the write failed; the exception must
        // not travel through its C code.
        return 0;
    }
    return count;
}

bool EncodeGif(const uint32_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out) {
    out.clear();
    // GIF stores its dimensions in 16 bits.
    if (width > 65535 || height > 65535)
        return false;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indexes;
    if (!QuantizeForGif(pixels, static_cast<size_t>(width) * height, palette, indexes))
        return false;
    // A colour table's size must be a power of two, at least 2. Five colours need 3 bits, so the
    // table has 8 entries and the last three stay black.
    int bits = 1;
    while ((size_t(1) << bits) < palette.size())
        ++bits;
    std::vector<GifColorType> colors(size_t(1) << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i) {
        const uint32_t c = palette[i];
        colors[i] = GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                 static_cast<GifByteType>(c)};
    }
    // giflib copies the colours into the map, and EGifPutScreenDesc copies the map again, so this
    // one has to be freed here on every path.
    ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
    if (map == nullptr)
        return false;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    if (gif == nullptr) {
        GifFreeMapObject(map);
        return false;
    }
    // The image gets no table of its own and so uses the global one.
    bool ok = EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int32_t y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, &indexes[static_cast<size_t>(y) * width], width) == GIF_OK;
    // Closing writes the trailer, so its failure fails the encode. ok comes last in the condition
    // so that the file is closed even after an earlier error.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok;
}

} // namespace QorImageFormats
