/*
 * Chooses how a standard picture is loaded, decoded or saved. The end of the path gives a format
 * code; BLP and TGA go to their own functions, formats with a MIME type go to the codec layer, and
 * the rest are refused. The JPEG quality is the one piece of changeable state, and SaveImage reads
 * it at each codec save.
 */
#include "textures/QorImageIO.h"

#include "platform/QorImageCodec.h"
#include "textures/QorImageIOSupport.h"

#include <algorithm>
#include <atomic>
#include <cctype>

// The dispatcher: a format by its extension, the codec layer's formats by their signature; each
// format of its own is in its own file.
namespace {

// Atomic, so a save on one thread can read it while another sets it.
std::atomic<int> g_jpegQuality{QorImageIO::kDefaultJpegQuality};

} // namespace

// ---------------------------------------------------------------------------------------------
int QorImageIO::GetFormatFromExtension(const std::string& extension) {
    std::string e = extension;
    // Folds ASCII letters alone, so the result does not depend on the locale.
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
    // Indexed by format code, so the order must follow the Format enum; a new format needs its
    // entry here and a new upper bound below.
    static const char* const kNames[] = {"", "avi", "blp", "bmp", "exr", "gif", "hdr", "jpeg", "png", "tiff", "tga"};
    if (format < 0 || format > FORMAT_TGA)
        return "";
    return kNames[format];
}

int QorImageIO::GetFormatOfPath(const std::string& path) {
    const size_t n = path.size();
    // "a.tiff" gives "tiff" at once, while "a.png" gives ".png" and is cut again to "png". The
    // length tests keep the subtraction from wrapping on short paths.
    std::string tail = path.substr(n >= 4 ? n - 4 : 0);
    if (tail.size() >= 2 && tail[0] == '.')
        tail = path.substr(n >= 3 ? n - 3 : 0);
    return GetFormatFromExtension(tail);
}

// An empty result also serves as the test for formats the codec layer does not handle, so adding a
// type here opens loading, decoding and saving for it.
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
        return QorImageIOSupport::Fail(picture);
    // As with any image library, the file's own signature decides how it is decoded.
    picture.Clear();
    if (!QorImageCodec::Load(path, picture.pixels, picture.width, picture.height))
        return QorImageIOSupport::Fail(picture);
    // Alpha is the top byte: 0x00336699 becomes 0xFF336699.
    for (uint32_t& p : picture.pixels)
        p |= 0xFF000000u;
    return true;
}

bool QorImageIO::DecodeImage(int format, const uint8_t* data, size_t size, QorPicture& picture, int64_t maxPixels) {
    if (format == FORMAT_BLP)
        return DecodeBLP(data, size, picture, maxPixels);
    if (format == FORMAT_TGA)
        return DecodeTGA(data, size, picture, maxPixels);
    picture.Clear();
    // The format only decides whether the codec is asked at all; it is not passed on, so the data
    // need not match it.
    if (GetMimeType(format).empty() ||
        !QorImageCodec::Decode(data, size, picture.pixels, picture.width, picture.height, maxPixels))
        return QorImageIOSupport::Fail(picture);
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
    // The codec gets a bare pointer and the two sides, so the pixel count must be known to equal
    // width times height.
    if (mime.empty() || !QorImageIOSupport::IsValid(picture))
        return false;
    // The quality is passed whatever the type. BLP files do not use it, as their levels have a
    // fixed quality of their own.
    return QorImageCodec::Save(path, mime, picture.pixels.data(), picture.width, picture.height, GetJpegQuality());
}
