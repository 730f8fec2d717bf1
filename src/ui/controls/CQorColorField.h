#pragma once

#include "core/QorColor.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>

// The colour picker's hue strip and saturation/value square: a press or a drag with the left button
// in the strip sets the hue, anywhere else the saturation (rightwards) and value (downwards) of the
// point in the square, clamped to its edges. The square is cached and made again only when the hue
// changes.
class CQorColorField : public QWidget {
    Q_OBJECT
public:
    static constexpr int32_t kSquareSize = 128;
    static constexpr int32_t kHueCount = 256;

    explicit CQorColorField(QWidget* parent = nullptr);

    // Entry i is the pure colour of hue i × 360 / 256.
    static const std::array<QorColor, kHueCount>& HueTable();

    const QorColor& GetColor() const { return color_; }
    void SetColor(const QorColor& color) { color_ = color; }
    float GetHue() const { return hue_; }
    // A new hue makes the square again at its next use.
    void SetHue(float hue);
    int32_t GetCursorX() const { return cursorX_; }
    int32_t GetCursorY() const { return cursorY_; }
    // The cross, 0..128 each way: saturation × 128 and value × 128.
    void SetCursor(int32_t x, int32_t y);

    // The square at the present hue, row i of value i / 128, column j of saturation j / 128.
    const QImage& GetSquare();

    // A point in the widget's coordinates with the buttons held: true when it changed the colour.
    bool HandleMouse(Qt::MouseButtons buttons, QPoint point);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The user picked a colour with the mouse.
    void Picked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage square_;
    QorColor color_{0.0f, 0.0f, 0.0f, 1.0f};
    float hue_ = 0.0f;
    bool regenerate_ = true;
    int32_t cursorX_ = 0;
    int32_t cursorY_ = 0;
};
