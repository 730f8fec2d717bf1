#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The codec layer: loads and saves a standard 32-bit picture (0xAARRGGBB, row 0 at the top) as
// BMP (our own code), PNG (libpng), JPEG (libjpeg-turbo, in memory), TIFF (libtiff) or GIF
// (giflib, with our own colour quantiser), chosen by MIME type when saving and by the file's
// signature when loading. Stateless; every call may run on any thread.
class QorImageCodec {
public:
    // Decoders refuse stated sizes above this many pixels before they allocate.
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;
    // Whole-file reads refuse larger files.
    static constexpr uint64_t kMaxFileBytes = uint64_t(1) << 32;

    // Index of the encoder for the MIME type ("image/bmp", "image/gif", "image/jpeg", "image/png",
    // "image/tiff", compared exactly), or -1 when there is none.
    static int FindEncoder(const std::string& mimeType);

    // MIME type of the bytes by their signature, or "" when they are none of the five formats.
    static std::string DetectMimeType(const uint8_t* data, size_t size);

    // Decodes the bytes into straight (not premultiplied) ARGB pixels. False, with the outputs
    // emptied, for damaged or truncated data and for pictures above maxPixels.
    static bool Decode(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
                       int64_t maxPixels = kMaxPixels);

    // Encodes width × height pixels. The alpha byte goes into the file where the format keeps one
    // (BMP, PNG, TIFF); JPEG and GIF are opaque. jpegQuality (0-100) is used only for JPEG.
    static bool Encode(const std::string& mimeType, const uint32_t* pixels, int32_t width, int32_t height,
                       int jpegQuality, std::vector<uint8_t>& out);

    // Decode and Encode over a file.
    static bool Load(const std::string& path, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
    static bool Save(const std::string& path, const std::string& mimeType, const uint32_t* pixels, int32_t width,
                     int32_t height, int jpegQuality);

    // The first bytes of a file (at most maxBytes) and the file's length: a format is judged by
    // its header before the whole file is read.
    static bool ReadFileHead(const std::string& path, std::vector<uint8_t>& head, size_t maxBytes, uint64_t& length);
    // The whole of a file (not a folder), read with its real size (at most maxBytes).
    static bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes = kMaxFileBytes);
    // Writes the bytes to a new file beside the target and renames it over the target, so a
    // failed save never destroys an existing file.
    static bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);
};
