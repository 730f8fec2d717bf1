/*
 * Checks that text becomes one closed cubic curve for each glyph contour, in the order of the
 * characters. The tests build the curves, read the same glyphs and metrics from the constructor's
 * font and compare the two. Coordinates are font units divided by the units of one em, and the
 * first glyph starts at x = 0. BuildAll hands the curves to the caller and turns a missing list
 * into an empty result.
 */
#include "geometry/QorFontLoader.h"
#include "geometry/QorTrueTypeFont.h"
#include "scene/QorCurve.h"
#include "scene/QorCurvesCtrText.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Takes the built curves over; the list is dropped without them.
std::vector<std::unique_ptr<QorCurve>> BuildAll(QorCurvesCtr& ctr) {
    std::unique_ptr<QorList<QorCurve>> list(ctr.Build());
    std::vector<std::unique_ptr<QorCurve>> curves;
    if (list == nullptr) {
        return curves;
    }
    for (int i = 0; i < list->GetCount(); ++i)
        curves.emplace_back(list->GetAt(i));
    // The curves now belong to the vector, so the list must let go of them without deleting.
    list->RemoveAll(false);
    return curves;
}

// A text constructor on DejaVu Sans (installed with the project's dependencies).
std::unique_ptr<QorCurvesCtrText> SansText(const char* text) {
    auto ctr = std::make_unique<QorCurvesCtrText>();
    ctr->SetFaceName("DejaVu Sans");
    ctr->SetFont(QorFontLoader().LoadFont("DejaVu Sans", false, false));
    ctr->SetText(text);
    return ctr;
}

// An on-curve point counts three times: on a cubic, three equal control points make the curve pass
// through that place. The loop runs one step past the end, so the start point counts again: on,
// off, on gives 3 + 1 + 3 + 3 = 10. The contour must not be empty, as its size is the divisor.
size_t ExpectedPoints(const QorTrueTypeContour& contour) {
    size_t count = 0;
    for (size_t k = 0; k <= contour.points.size(); ++k) {
        count += contour.points[k % contour.points.size()].onCurve ? 3 : 1;
    }
    return count;
}

} // namespace

TEST(QorCurvesCtrTextTest, DefaultsAndTheFallbackFace) {
    QorCurvesCtrText ctr;
    EXPECT_EQ(ctr.GetText().ToStdString(), "Text");
    EXPECT_DOUBLE_EQ(ctr.kerning, 0.0);
    EXPECT_DOUBLE_EQ(ctr.tilt, 0.0);
    // "Times New Roman" is not a Linux face; the serif face stands in, so a new constructor builds.
    if (QorFontLoader::FindFontFile(QorCurvesCtrText::kDefaultFace, false, false).GetLength() == 0) {
        EXPECT_EQ(ctr.GetFaceName().ToStdString(), QorCurvesCtrText::kFallbackFace);
    }
    ASSERT_NE(ctr.GetFont(), nullptr);
    EXPECT_FALSE(BuildAll(ctr).empty());
}

TEST(QorCurvesCtrTextTest, WithoutAFontNothingIsBuilt) {
    QorCurvesCtrText ctr;
    ctr.SetFont(nullptr);
    std::unique_ptr<QorList<QorCurve>> list(ctr.Build());
    // Null, not an empty list, so a caller has to test the pointer first.
    EXPECT_EQ(list, nullptr);
}

TEST(QorCurvesCtrTextTest, GlyphContoursInOrderOneEmHigh) {
    auto ctr = SansText("Ab");
    const QorTrueTypeFont* font = ctr->GetFont();
    ASSERT_NE(font, nullptr);
    const QorTrueTypeGlyph* a = font->GetGlyph(font->GetGlyphIndex('A'));
    const QorTrueTypeGlyph* b = font->GetGlyph(font->GetGlyphIndex('b'));
    auto curves = BuildAll(*ctr);
    ASSERT_EQ(curves.size(), a->contours.size() + b->contours.size());
    std::vector<const QorTrueTypeContour*> contours;
    for (const auto& c : a->contours)
        contours.push_back(&c);
    for (const auto& c : b->contours)
        contours.push_back(&c);
    // Takes the font to have 2048 units per em, so 2048 units of height become 1.
    const double s = 1.0 / 2048;
    for (size_t i = 0; i < curves.size(); ++i) {
        EXPECT_EQ(curves[i]->GetDegree(), 3);
        EXPECT_EQ(curves[i]->GetKnotType(), QorCurve::kClosedKnots);
        EXPECT_EQ(static_cast<size_t>(curves[i]->GetControlPointCount()), ExpectedPoints(*contours[i])) << i;
        // Y is the font's y scaled to the em.
        EXPECT_DOUBLE_EQ(curves[i]->GetControlPoint(0).y, contours[i]->points[0].y * s);
    }
    // The first glyph's left edge lands on x = 0.
    double left = 1e9;
    for (size_t i = 0; i < a->contours.size(); ++i) {
        for (int k = 0; k < curves[i]->GetControlPointCount(); ++k)
            left = std::min(left, curves[i]->GetControlPoint(k).x);
    }
    EXPECT_NEAR(left, 0.0, 1e-12);
}

TEST(QorCurvesCtrTextTest, SpaceMovesThePenAndKerningAddsPerCharacter) {
    auto ctr = SansText("A A");
    ctr->kerning = 0.25;
    const QorTrueTypeFont* font = ctr->GetFont();
    const int32_t a = font->GetGlyphIndex('A');
    const int32_t space = font->GetGlyphIndex(' ');
    const size_t perLetter = font->GetGlyph(a)->contours.size();
    auto curves = BuildAll(*ctr);
    ASSERT_EQ(curves.size(), 2 * perLetter);
    const double s = 1.0 / font->GetUnitsPerEm();
    // Each glyph is set with its left edge on the pen, so the pen moves by advance minus left
    // bearing. The first A and the space each add that and one kerning of 0.25, which is already
    // in ems and is not scaled. The space gives no curve of its own.
    const double shift = (font->GetAdvanceWidth(a) - font->GetLeftSideBearing(a)) * s +
                         (font->GetAdvanceWidth(space) - font->GetLeftSideBearing(space)) * s + 2 * 0.25;
    for (size_t i = 0; i < perLetter; ++i) {
        EXPECT_NEAR(curves[perLetter + i]->GetControlPoint(0).x - curves[i]->GetControlPoint(0).x, shift, 1e-12);
    }
}

TEST(QorCurvesCtrTextTest, TiltShearsByHeight) {
    auto upright = SansText("l");
    auto tilted = SansText("l");
    tilted->tilt = 45.0;
    auto a = BuildAll(*upright);
    auto b = BuildAll(*tilted);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (int k = 0; k < a[0]->GetControlPointCount(); ++k) {
        const QorControlPoint p = a[0]->GetControlPoint(k);
        // x grows by y * tan(45 degrees), which is y itself, so points on the baseline stay in
        // place.
        EXPECT_NEAR(b[0]->GetControlPoint(k).x, p.x + p.y, 1e-9);
    }
}
