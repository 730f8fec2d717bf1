#pragma once

#include "core/QorColor.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

// An image shown in a frame: a buffer of 32-bit ARGB pixels, 4 pixels smaller than the widget
// each way, drawn centred. Cleared it is transparent black.
class CQorImagePreview : public QWidget {
public:
    explicit CQorImagePreview(QWidget* parent = nullptr);

    // Makes the buffer for the widget's size (width − 4 by height − 4) and clears it.
    void CreateBuffer();
    int GetBufferWidth() const { return buffer_.width(); }
    int GetBufferHeight() const { return buffer_.height(); }
    const QImage& GetBuffer() const { return buffer_; }
    // The buffer's pixels to draw into, rows top first (bytes blue, green, red, alpha); update() shows them.
    uint32_t* GetBufferPixels() { return reinterpret_cast<uint32_t*>(buffer_.bits()); }

    void Clear();
    // Clamped colour at (x, y); outside the buffer nothing.
    void SetPixel(int x, int y, QorColor colour);
    void DrawLine(int x0, int y0, int x1, int y1, QorColor colour);
    // A float RGBA image of width × height points (row length stride points) scaled over the
    // whole buffer; CopyScaledFloatPixel updates only the buffer area of one point.
    void CopyScaledFloat(const float* image, int width, int height, int stride);
    void CopyScaledFloatPixel(const float* image, int width, int height, int stride, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage buffer_;
};
