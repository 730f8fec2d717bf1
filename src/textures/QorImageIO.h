#pragma once

#include "core/QorString.h"
#include "textures/QorPicture.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reading and writing of picture files, chosen by the file's extension. BMP, GIF, JPEG, PNG and
// TIFF go through the codec layer (QorImageCodec); Targa, BLP, Radiance HDR and Terragen are our
// own code; OpenEXR goes through the OpenEXR library. Stateless apart from the JPEG quality; every
// operation answers true or false and leaves its output empty on failure. The callers word the
// messages.
//
// Each file operation reads the whole file into memory (bounded by its real size) and decodes it
// there; the Decode*/Encode* forms work on memory directly. Writes go to a new file that is renamed
// over the target, so a failed save leaves an existing file as it was.
class QorImageIO {
public:
    enum Format : int {
        FORMAT_UNKNOWN = 0,
        FORMAT_AVI = 1,
        FORMAT_BLP = 2,
        FORMAT_BMP = 3,
        FORMAT_EXR = 4,
        FORMAT_GIF = 5,
        FORMAT_HDR = 6,
        FORMAT_JPEG = 7,
        FORMAT_PNG = 8,
        FORMAT_TIFF = 9,
        FORMAT_TGA = 10,
    };

    static constexpr int kDefaultJpegQuality = 80;
    // The JPEG levels inside BLP files are written with the encoder's default quality.
    static constexpr int kBlpJpegQuality = 75;
    static constexpr int kBlpHeaderSize = 156;
    static constexpr int kBlpJpegHeaderSize = 624;
    static constexpr int kBlpFirstLevelOffset = 784;
    static constexpr int kBlpMaxLevels = 16;
    static constexpr int32_t kRadianceMaxWriteWidth = 8196;

    // Format code of an extension without its dot ("jpg", "TIFF"; case does not matter); 0 when unknown.
    static int GetFormatFromExtension(const std::string& extension);
    // "avi", "blp", "bmp", "exr", "gif", "hdr", "jpeg", "png", "tiff", "tga" for codes 1 to 10, else "".
    static std::string GetFormatExtension(int format);
    // Format of a path by its last four characters, or its last three when those four begin with ".".
    static int GetFormatOfPath(const std::string& path);
    // MIME type of the codec-layer formats (BMP, GIF, JPEG, PNG, TIFF), else "".
    static std::string GetMimeType(int format);

    // JPEG quality in per cent for every JPEG SaveImage writes. Set by the configuration when it is
    // loaded (the preferences' JPEG compression quality); 80 until then. Clamped to 0-100.
    static void SetJpegQuality(int quality);
    static int GetJpegQuality();

    // Standard pictures by extension: BLP, TGA and the codec-layer formats. Loading gives every
    // pixel alpha 255; saving passes each alpha byte to the codec unchanged. EXR, HDR, AVI and
    // unknown extensions are refused before any file is touched.
    static bool LoadImage(const std::string& path, QorPicture& picture);
    static bool SaveImage(const std::string& path, const QorPicture& picture);

    static bool ReadTGA(const std::string& path, QorPicture& picture);
    static bool WriteTGA(const std::string& path, const QorPicture& picture);
    static bool ReadBLP(const std::string& path, QorPicture& picture);
    static bool WriteBLP(const std::string& path, const QorPicture& picture);

    // HDR pictures.
    static bool ReadRadiance(const std::string& path, QorHdrPicture& picture);
    static bool WriteRadiance(const std::string& path, const QorHdrPicture& picture);
    static bool ReadEXR(const std::string& path, QorHdrPicture& picture);
    static bool WriteEXR(const std::string& path, const QorHdrPicture& picture);
    static bool ReadTerragen(const std::string& path, QorHdrPicture& picture);

    // The same on memory. Decoders refuse stated sizes above maxPixels before they allocate.
    // DecodeImage: a standard picture of the format of a path's extension, as LoadImage decodes it.
    static bool DecodeImage(int format, const uint8_t* data, size_t size, QorPicture& picture,
                            int64_t maxPixels = kQorMaxPicturePixels);
    static bool DecodeTGA(const uint8_t* data, size_t size, QorPicture& picture,
                          int64_t maxPixels = kQorMaxPicturePixels);
    static bool EncodeTGA(const QorPicture& picture, std::vector<uint8_t>& out);
    static bool DecodeBLP(const uint8_t* data, size_t size, QorPicture& picture,
                          int64_t maxPixels = kQorMaxPicturePixels);
    static bool EncodeBLP(const QorPicture& picture, std::vector<uint8_t>& out);
    static bool DecodeRadiance(const uint8_t* data, size_t size, QorHdrPicture& picture,
                               int64_t maxPixels = kQorMaxPicturePixels);
    static bool EncodeRadiance(const QorHdrPicture& picture, std::vector<uint8_t>& out);
    static bool DecodeEXR(const uint8_t* data, size_t size, QorHdrPicture& picture,
                          int64_t maxPixels = kQorMaxPicturePixels);
    static bool EncodeEXR(const QorHdrPicture& picture, std::vector<uint8_t>& out);
    static bool DecodeTerragen(const uint8_t* data, size_t size, QorHdrPicture& picture,
                               int64_t maxPixels = kQorMaxPicturePixels);

    // Number of BLP mipmap levels written for a picture of this size.
    static int GetBlpLevelCount(int32_t width, int32_t height);

    // The same for the engine's strings. Templates, so that a literal still picks the std::string
    // form instead of being ambiguous between the two.
    template <std::same_as<QorString> Text> static int GetFormatFromExtension(const Text& extension) {
        return GetFormatFromExtension(extension.ToStdString());
    }
    template <std::same_as<QorString> Text> static int GetFormatOfPath(const Text& path) {
        return GetFormatOfPath(path.ToStdString());
    }
    template <std::same_as<QorString> Text> static bool LoadImage(const Text& path, QorPicture& picture) {
        return LoadImage(path.ToStdString(), picture);
    }
    template <std::same_as<QorString> Text> static bool SaveImage(const Text& path, const QorPicture& picture) {
        return SaveImage(path.ToStdString(), picture);
    }
    template <std::same_as<QorString> Text> static bool ReadTGA(const Text& path, QorPicture& picture) {
        return ReadTGA(path.ToStdString(), picture);
    }
    template <std::same_as<QorString> Text> static bool WriteTGA(const Text& path, const QorPicture& picture) {
        return WriteTGA(path.ToStdString(), picture);
    }
    template <std::same_as<QorString> Text> static bool ReadBLP(const Text& path, QorPicture& picture) {
        return ReadBLP(path.ToStdString(), picture);
    }
    template <std::same_as<QorString> Text> static bool WriteBLP(const Text& path, const QorPicture& picture) {
        return WriteBLP(path.ToStdString(), picture);
    }
    template <std::same_as<QorString> Text> static bool ReadRadiance(const Text& path, QorHdrPicture& picture) {
        return ReadRadiance(path.ToStdString(), picture);
    }
    template <std::same_as<QorString> Text> static bool WriteRadiance(const Text& path, const QorHdrPicture& picture) {
        return WriteRadiance(path.ToStdString(), picture);
    }
    template <std::same_as<QorString> Text> static bool ReadEXR(const Text& path, QorHdrPicture& picture) {
        return ReadEXR(path.ToStdString(), picture);
    }
    template <std::same_as<QorString> Text> static bool WriteEXR(const Text& path, const QorHdrPicture& picture) {
        return WriteEXR(path.ToStdString(), picture);
    }
    template <std::same_as<QorString> Text> static bool ReadTerragen(const Text& path, QorHdrPicture& picture) {
        return ReadTerragen(path.ToStdString(), picture);
    }
};
