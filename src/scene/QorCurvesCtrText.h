#pragma once

#include "core/QorString.h"
#include "scene/QorCurvesCtr.h"

#include <memory>

class QorTrueTypeFont;

// The outlines of a text in an installed TrueType face: one closed cubic curve per glyph contour,
// one em high, the first glyph's left edge on x = 0. Text is taken byte by byte (a byte above 0x7F
// maps to the character map's entry 0).
class QorCurvesCtrText : public QorCurvesCtr {
public:
    static constexpr const char* kDefaultFace = "Times New Roman";
    // Installed on every Linux system that runs the program; used when the default face is missing.
    static constexpr const char* kFallbackFace = "DejaVu Serif";

    // Loads the default face; without it the fallback; without both the face name is empty and
    // there is no font.
    QorCurvesCtrText();
    ~QorCurvesCtrText() override;
    static QorCurvesCtr* Create();

    // Null without a font.
    QorList<QorCurve>* Build() override;

    QorString GetText() const { return text_; }
    void SetText(const QorString& text) { text_ = text; }
    const QorString& GetFaceName() const { return faceName_; }
    void SetFaceName(const QorString& faceName) { faceName_ = faceName; }
    const QorTrueTypeFont* GetFont() const { return font_.get(); }
    // Takes ownership; null drops the font.
    void SetFont(QorTrueTypeFont* font);

    // Extra advance per character, in em units.
    double kerning = 0.0;
    // Degrees.
    double tilt = 0.0;

private:
    std::unique_ptr<QorTrueTypeFont> font_;
    QorString text_ = "Text";
    QorString faceName_ = kDefaultFace;
};
