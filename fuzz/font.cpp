// The TrueType font reader on arbitrary bytes, with every glyph and metric asked for afterwards.
#include "geometry/QorTrueTypeFont.h"

#include <cstddef>
#include <cstdint>

// Loads the input as a font and, once accepted, walks sampled codes from glyph index to contours
// and metrics.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QorTrueTypeFont font;
    if (font.LoadFromMemory(data, size) != QorTrueTypeFont::kLoaded) {
        return 0;
    }
    size_t points = 0;
    // The step of 97 gives -1, 96, 193 and so on up to 65474, so one negative code is tried too.
    for (int32_t code = -1; code <= 0x10000; code += 97) {
        const int32_t index = font.GetGlyphIndex(code);
        if (const QorTrueTypeGlyph* glyph = font.GetGlyph(index)) {
            for (const QorTrueTypeContour& contour : glyph->contours)
                points += contour.points.size();
        }
        points += font.GetAdvanceWidth(index) + static_cast<size_t>(font.GetLeftSideBearing(index) != 0);
    }
    // Returning a value that depends on the sum keeps the reads above in use.
    return points == static_cast<size_t>(-1) ? 1 : 0;
}
