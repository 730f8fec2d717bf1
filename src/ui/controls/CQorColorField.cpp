/*
 * Draws a hue strip and a saturation/value square around the widget's horizontal middle and turns
 * mouse positions into a colour. A mouse event updates the hue or the cross, and the colour is
 * then computed from both, after which the widget repaints and emits Picked. The setters for
 * colour, hue and cross do not update one another or repaint, so a caller that sets a colour from
 * outside must set all three and call update.
 */
#include "ui/controls/CQorColorField.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

QRgb ToRgb(const QorColor& color) {
    // Truncated, as every byte the program writes from a component.
    const auto byte = [](float c) { return static_cast<int>(std::clamp(c, 0.0f, 1.0f) * 255.0f); };
    return qRgb(byte(color.r), byte(color.g), byte(color.b));
}

} // namespace

CQorColorField::CQorColorField(QWidget* parent) : QWidget(parent) {}

const std::array<QorColor, CQorColorField::kHueCount>& CQorColorField::HueTable() {
    // Built once, at the first call, and shared by all fields.
    static const std::array<QorColor, kHueCount> table = [] {
        std::array<QorColor, kHueCount> hues;
        for (int i = 0; i < kHueCount; ++i) {
            hues[static_cast<size_t>(i)] = QorColor(0.0f, 0.0f, 0.0f, 1.0f);
            hues[static_cast<size_t>(i)].SetFromHSV(static_cast<float>(i) * 360.0f / kHueCount, 1.0f, 1.0f);
        }
        return hues;
    }();
    return table;
}

void CQorColorField::SetHue(float hue) {
    if (hue != hue_)
        regenerate_ = true;
    hue_ = hue;
}

void CQorColorField::SetCursor(int32_t x, int32_t y) {
    // The upper limit is 128, one past the last pixel, so that saturation and value can reach
    // exactly 1.
    cursorX_ = std::clamp(x, 0, static_cast<int32_t>(kSquareSize));
    cursorY_ = std::clamp(y, 0, static_cast<int32_t>(kSquareSize));
}

const QImage& CQorColorField::GetSquare() {
    if (!regenerate_ && !square_.isNull())
        return square_;
    if (square_.isNull())
        square_ = QImage(kSquareSize, kSquareSize, QImage::Format_RGB32);
    for (int i = 0; i < kSquareSize; ++i) {
        // Format_RGB32 stores one 32-bit QRgb per pixel, which is what allows the cast.
        auto* row = reinterpret_cast<QRgb*>(square_.scanLine(i));
        for (int j = 0; j < kSquareSize; ++j) {
            QorColor color(0.0f, 0.0f, 0.0f, 1.0f);
            color.SetFromHSV(hue_, static_cast<float>(j) / kSquareSize, static_cast<float>(i) / kSquareSize);
            row[j] = ToRgb(color);
        }
    }
    regenerate_ = false;
    return square_;
}

bool CQorColorField::HandleMouse(Qt::MouseButtons buttons, QPoint point) {
    // The offsets from the middle must match those in paintEvent.
    const int c = width() / 2;
    const int x = std::clamp(point.x(), 0, width());
    const int y = std::clamp(point.y(), 0, height());
    if (!(buttons & Qt::LeftButton))
        return false;
    // The drawing starts 8 pixels below the top. In the strip y = 72 gives 64, which is hue 180.
    const int d = y - 8;
    if (x > c - 80 && x < c - 58 && y > 8 && y < 136) {
        SetHue(static_cast<float>(d) * 360.0f / kSquareSize);
    } else {
        // The square's outline starts at c - 48, so a point there has saturation 0, and SetCursor
        // clamps points beyond the square.
        SetCursor(x - c + 48, d);
    }
    // Alpha is not part of the hue, saturation and value, so it is carried over the conversion.
    const float alpha = color_.a;
    color_.SetFromHSV(hue_, static_cast<float>(cursorX_) / kSquareSize, static_cast<float>(cursorY_) / kSquareSize);
    color_.a = alpha;
    // True for any event with the left button held, even when the colour comes out the same.
    return true;
}

QSize CQorColorField::sizeHint() const {
    return {164, 140};
}

void CQorColorField::mousePressEvent(QMouseEvent* event) {
    if (HandleMouse(event->buttons(), event->position().toPoint())) {
        update();
        emit Picked();
    }
    event->accept();
}

void CQorColorField::mouseMoveEvent(QMouseEvent* event) {
    if (HandleMouse(event->buttons(), event->position().toPoint())) {
        update();
        emit Picked();
    }
    event->accept();
}

void CQorColorField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int c = width() / 2;
    const int t = 0;
    painter.setPen(Qt::black);
    // Outlines from (left, top) to (right, bottom), the right and bottom edges left out.
    const auto outline = [&painter](int left, int top, int right, int bottom) {
        painter.drawRect(left, top, right - left - 1, bottom - top - 1);
    };
    outline(c - 80, t + 8, c - 58, t + 137);
    outline(c - 48, t + 8, c + 81, t + 137);
    const auto& hues = HueTable();
    for (int i = 0; i < kSquareSize; ++i) {
        // The table has two entries per row: row i shows hue i × 360 / 128, the scale by which
        // HandleMouse reads the strip.
        painter.setPen(QColor(ToRgb(hues[static_cast<size_t>(2 * i)])));
        painter.drawLine(c - 79, t + 9 + i, c - 59, t + 9 + i);
    }
    painter.drawImage(c - 47, t + 9, GetSquare());

    // The cross, cut short at the square's edges.
    const int x = c - 47 + cursorX_;
    const int y = t + 9 + cursorY_;
    // Away from the edges each arm reaches two pixels from the centre. The right and bottom limits
    // are exclusive: with cursorX_ 64 the line runs from c + 15 to c + 19.
    const int left = cursorX_ <= 2 ? c - 46 : x - 2;
    const int right = cursorX_ > 125 ? c + 81 : x + 3;
    const int top = cursorY_ < 3 ? t + 10 : y - 2;
    const int bottom = cursorY_ >= 126 ? t + 137 : y + 3;
    painter.setPen(Qt::white);
    painter.drawLine(left, y, right - 1, y);
    painter.drawLine(x, top, x, bottom - 1);
}
