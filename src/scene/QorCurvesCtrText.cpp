/*
 * Turns a text into closed curves by walking its bytes, looking up each glyph and converting its
 * contours to control points at a moving pen position. The font is owned here and loaded at
 * construction; Build scales its units so that one em is 1.
 */
#include "scene/QorCurvesCtrText.h"

#include "geometry/QorFontLoader.h"
#include "geometry/QorTrueTypeFont.h"
#include "scene/QorCurve.h"

#include <cmath>
#include <numbers>

QorCurvesCtrText::QorCurvesCtrText() {
    font_.reset(QorFontLoader().LoadFont(faceName_, false, false));
    if (font_ == nullptr) {
        faceName_ = kFallbackFace;
        font_.reset(QorFontLoader().LoadFont(faceName_, false, false));
    }
    if (font_ == nullptr) {
        faceName_ = QorString();
    }
}

// Defined here, where the font type is complete, as the unique_ptr needs that to delete it.
QorCurvesCtrText::~QorCurvesCtrText() = default;

QorCurvesCtr* QorCurvesCtrText::Create() {
    return new QorCurvesCtrText();
}

void QorCurvesCtrText::SetFont(QorTrueTypeFont* font) {
    // Deletes the font held before, so the one passed in must not be that same object. The face
    // name stays as it was.
    font_.reset(font);
}

QorList<QorCurve>* QorCurvesCtrText::Build() {
    // Zero units per em would divide by zero in the scale below.
    if (font_ == nullptr || font_->GetUnitsPerEm() == 0) {
        return nullptr;
    }
    auto* curves = new QorList<QorCurve>();
    const double s = 1.0 / font_->GetUnitsPerEm();
    // Shifts a point sideways in proportion to its height: at a tilt of 45 degrees a point 0.5 em
    // up moves 0.5 em to the right.
    const double slant = std::tan(tilt * std::numbers::pi / 180.0);
    double pen = 0.0;
    int32_t previous = 0;
    bool first = true;
    const char* bytes = text_.GetBuffer();
    for (int32_t i = 0; i < text_.GetLength(); ++i) {
        // Sign-extended on purpose: bytes above 0x7F read the map's entry 0.
        const int32_t code = static_cast<signed char>(bytes[i]);
        const int32_t index = font_->GetGlyphIndex(code);
        const QorTrueTypeGlyph* glyph = font_->GetGlyph(index);
        if (glyph == nullptr) {
            continue;
        }
        if (first) {
            pen = -glyph->xMin * s;
            first = false;
        } else {
            pen += (font_->GetAdvanceWidth(previous) - font_->GetLeftSideBearing(previous)) * s + kerning;
        }
        // Set before the test for a space, so that the space's width still moves the pen for the
        // next character.
        previous = index;
        if (code == ' ') {
            continue;
        }
        for (const QorTrueTypeContour& contour : glyph->contours) {
            // Empty contours come only from malformed glyphs.
            if (contour.points.empty()) {
                continue;
            }
            auto* curve = new QorCurve();
            curve->SetDegree(3);
            curve->SetKnotType(QorCurve::kClosedKnots);
            const size_t count = contour.points.size();
            // Goes one past the end so that the first point is added again to close the outline.
            for (size_t k = 0; k <= count; ++k) {
                const QorTrueTypePoint& p = contour.points[k % count];
                QorControlPoint point;
                point.SetPosition(QorVector((p.x + p.y * slant) * s + pen, p.y * s, 0.0, 1.0));
                // Three equal control points make a cubic B-spline pass through that place and
                // allow a corner there; off-curve points only attract the curve. A contour of 4
                // on-curve points thus gets 5 * 3 = 15 control points.
                const int copies = p.onCurve != 0 ? 3 : 1;
                for (int c = 0; c < copies; ++c) {
                    curve->AddControlPoint(point);
                }
            }
            curves->Append(curve);
        }
    }
    // A text without outlines, such as a single space, gives an empty list, not null.
    return curves;
}
