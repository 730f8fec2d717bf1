// The hue strip and saturation/value square: the hue table, what a press or drag picks, clamping at the
// edges, the cached square and what is painted where.

#include "ui/controls/CQorColorField.h"

#include "ColorTestSupport.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// The fixture starts from hue 0, the cross at (64, 32) and alpha 0.75. Saturation and value are
// the cross position over 128, so 64 / 128 = 0.5 and 32 / 128 = 0.25 match the colour set beside
// it. The odd alpha shows whether a pick keeps it.
class ColorField : public testing::Test {
protected:
    void SetUp() override {
        field.resize(164, 140);
        field.SetHue(0.0f);
        field.SetCursor(64, 32);
        field.SetColor(Hsv(0.0f, 0.5f, 0.25f, 0.75f));
    }
    // Delivers the event straight to the field, so points outside the widget reach it too. A move
    // names no causing button, as in Qt itself, and carries the pressed ones only in the held set.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, field.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&field, &event);
    }
    // The middle of the widget: the strip runs from c - 79 to c - 59, the square from c - 47.
    int Centre() const { return field.width() / 2; }

    CQorColorField field;
};

TEST_F(ColorField, HueEntryIIsThePureColourOfHueIx360Over256) {
    const auto& table = CQorColorField::HueTable();
    for (int i = 0; i < CQorColorField::kHueCount; ++i) {
        SCOPED_TRACE(i);
        // The divisor is 256, not 255, so the last entry is 255 * 360 / 256 = 358.59 degrees and
        // red does not appear twice.
        ExpectColor(table[static_cast<size_t>(i)], Hsv(static_cast<float>(i) * 360.0f / 256.0f, 1.0f, 1.0f));
    }
    ExpectColor(table[0], QorColor(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(ColorField, APressInTheStripSetsTheHueAndKeepsSaturationAndValue) {
    QSignalSpy picked(&field, &CQorColorField::Picked);
    // For the mouse the strip begins at y = 8 and each row stands for two table entries: 71 - 8 =
    // 63, entry 126, and 126 * 360 / 256 = 177.1875.
    Send(QEvent::MouseButtonPress, {Centre() - 70, 71});
    EXPECT_FLOAT_EQ(field.GetHue(), 177.1875f);
    EXPECT_EQ(field.GetCursorX(), 64);
    EXPECT_EQ(field.GetCursorY(), 32);
    ExpectColor(field.GetColor(), Hsv(177.1875f, 0.5f, 0.25f, 0.75f));
    EXPECT_EQ(picked.count(), 1);
}

TEST_F(ColorField, TheSquaresCornerIsFullSaturationAndValue) {
    field.SetHue(120.0f);
    // The square's mouse origin is (c - 48, 8), so this point gives 80 + 48 = 128 and 136 - 8 =
    // 128, the largest cross position on both axes.
    Send(QEvent::MouseButtonPress, {Centre() + 80, 136});
    EXPECT_EQ(field.GetCursorX(), 128);
    EXPECT_EQ(field.GetCursorY(), 128);
    ExpectColor(field.GetColor(), Hsv(120.0f, 1.0f, 1.0f, 0.75f));
}

TEST_F(ColorField, ADragOutsideTakesTheClampedEdgePoint) {
    Send(QEvent::MouseButtonPress, {Centre(), 40});
    EXPECT_EQ(field.GetCursorX(), 48);
    EXPECT_EQ(field.GetCursorY(), 32);
    Send(QEvent::MouseMove, {900, 700});
    EXPECT_EQ(field.GetCursorX(), 128);
    EXPECT_EQ(field.GetCursorY(), 128);
    // The x here lies to the left of the strip, yet the cross moves, so a drag begun in the square
    // stays with the square.
    Send(QEvent::MouseMove, {-40, -40});
    EXPECT_EQ(field.GetCursorX(), 0);
    EXPECT_EQ(field.GetCursorY(), 0);
    EXPECT_FLOAT_EQ(field.GetHue(), 0.0f);
    // The top edge has value 0, which is black at any saturation; the alpha still comes from the
    // starting colour.
    ExpectColor(field.GetColor(), QorColor(0.0f, 0.0f, 0.0f, 0.75f));
}

TEST_F(ColorField, WithoutTheLeftButtonNothingChanges) {
    QSignalSpy picked(&field, &CQorColorField::Picked);
    Send(QEvent::MouseMove, {Centre() + 80, 136}, Qt::NoButton);
    // This point lies in the strip and would change the hue if the held button were the left one.
    Send(QEvent::MouseMove, {Centre() - 70, 71}, Qt::RightButton);
    EXPECT_FALSE(field.HandleMouse(Qt::MiddleButton, {Centre(), 40}));
    EXPECT_EQ(field.GetCursorX(), 64);
    EXPECT_EQ(field.GetCursorY(), 32);
    EXPECT_FLOAT_EQ(field.GetHue(), 0.0f);
    ExpectColor(field.GetColor(), Hsv(0.0f, 0.5f, 0.25f, 0.75f));
    EXPECT_EQ(picked.count(), 0);
}

TEST_F(ColorField, TheSquareIsMadeAgainOnlyForANewHue) {
    field.SetHue(240.0f);
    const QImage& square = field.GetSquare();
    EXPECT_EQ(square.pixel(5, 0), qRgb(0, 0, 0)) << "the top row is black";
    // Pixels run from 0 to 127 and are divided by 128, so the last one falls just short of full
    // saturation and value. Channels are truncated: 127 / 128 * 255 = 253.008 becomes 253.
    const QorColor corner = Hsv(240.0f, 127.0f / 128.0f, 127.0f / 128.0f);
    EXPECT_EQ(square.pixel(127, 127), qRgb(static_cast<int>(corner.r * 255.0f), static_cast<int>(corner.g * 255.0f),
                                           static_cast<int>(corner.b * 255.0f)));
    // The key is kept by value because the reference may show a new image after the next hue
    // change. An equal key means the cached image was neither rebuilt nor altered.
    const qint64 made = square.cacheKey();
    field.SetHue(240.0f);
    field.SetCursor(10, 10);
    EXPECT_EQ(field.GetSquare().cacheKey(), made);
    field.SetHue(60.0f);
    EXPECT_NE(field.GetSquare().cacheKey(), made);
    const QorColor yellow = Hsv(60.0f, 127.0f / 128.0f, 127.0f / 128.0f);
    EXPECT_EQ(qRed(field.GetSquare().pixel(127, 127)), static_cast<int>(yellow.r * 255.0f));
}

TEST_F(ColorField, PaintsTheStripTheSquareAndTheCross) {
    field.SetHue(0.0f);
    field.SetCursor(64, 64);
    const QImage shot = field.grab().toImage();
    const int c = Centre();
    // The strip paints every second table entry, so row 40 shows entry 80, which is 112.5 degrees.
    const QorColor& hue = CQorColorField::HueTable()[2 * 40];
    EXPECT_EQ(shot.pixel(c - 70, 9 + 40), qRgb(static_cast<int>(hue.r * 255.0f), static_cast<int>(hue.g * 255.0f),
                                               static_cast<int>(hue.b * 255.0f)));
    // Painting starts at (c - 47, 9), one pixel further in than the mouse origin, so cross
    // position 64 is drawn 64 pixels from there.
    EXPECT_EQ(shot.pixel(c - 47 + 64, 9 + 64), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(c - 47 + 10, 9 + 30), field.GetSquare().pixel(10, 30));
    // Column c - 48 is the black line just left of the square's first pixel column.
    EXPECT_EQ(shot.pixel(c - 48, 60), qRgb(0, 0, 0));
}

} // namespace
