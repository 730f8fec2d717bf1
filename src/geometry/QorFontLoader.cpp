/*
 * Resolves a face name and style to a font file through fontconfig, then reads that file into a
 * font object. FindFontFile builds a pattern, takes the closest match and returns its path only if
 * family and format agree with the request; LoadFont treats an empty path as failure. Weight and
 * slant steer the match but are not compared afterwards, so a bold request can yield a regular
 * file.
 */
#include "geometry/QorFontLoader.h"

#include "geometry/QorTrueTypeFont.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstdlib>
#include <memory>

namespace {

// fontconfig keeps its configuration for the process; it is released at exit so that leak checks
// see only the program's own memory.
bool InitFontconfig() {
    // The static initialiser runs once per process, so a failed start is remembered and not
    // retried.
    static const bool ready = [] {
        if (FcInit() == FcFalse) {
            return false;
        }
        std::atexit(FcFini);
        return true;
    }();
    return ready;
}

} // namespace

QorString QorFontLoader::FindFontFile(const QorString& faceName, bool bold, bool italic) {
    if (faceName.GetLength() == 0 || !InitFontconfig()) {
        return QorString();
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return QorString();
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.GetBuffer()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFontMatch returns the nearest font even for an unknown family, so a non-null match does
    // not yet prove that the face is installed.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return QorString();
    }
    QorString path;
    // These will point into memory owned by match, so they are used before it is destroyed.
    FcChar8* family = nullptr;
    FcChar8* format = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        FcPatternGetString(match, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        strcasecmp(reinterpret_cast<const char*>(family), faceName.GetBuffer()) == 0 &&
        strcasecmp(reinterpret_cast<const char*>(format), "TrueType") == 0) {
        path = QorString(reinterpret_cast<const char*>(file));
    }
    FcPatternDestroy(match);
    return path;
}

QorTrueTypeFont* QorFontLoader::LoadFont(const QorString& faceName, bool bold, bool italic) const {
    const QorString path = FindFontFile(faceName, bold, italic);
    if (path.GetLength() == 0) {
        return nullptr;
    }
    auto font = std::make_unique<QorTrueTypeFont>();
    // The unique_ptr deletes the font on this early return.
    if (font->Load(path) != QorTrueTypeFont::kLoaded) {
        return nullptr;
    }
    return font.release();
}
