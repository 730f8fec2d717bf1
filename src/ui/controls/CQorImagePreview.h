#pragma once

#include "core/QorColor.h"
#include "core/QorString.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

// An image shown in a 2-pixel frame: a buffer of 32-bit pixels 0xAARRGGBB, rows top first, 4
// pixels smaller than the widget each way, painted opaque (alpha is ignored) with an optional
// caption over it. The owner allocates the buffer once the widget has its size, and again after
// a resize; while either side would be below 1 there is no buffer and every drawing call does
// nothing. Every drawing call clips to the buffer. Images of any size are fitted to the whole
// buffer by area-weighted resampling.
class CQorImagePreview : public QWidget {
public:
    explicit CQorImagePreview(QWidget* parent = nullptr);

    // The buffer for the widget's present size, cleared; null (and no buffer) when the widget
    // is not larger than 4 pixels each way.
    uint32_t* AllocateBuffer(int32_t* width = nullptr, int32_t* height = nullptr);
    bool HasBuffer() const { return !buffer_.isNull(); }
    int GetBufferWidth() const { return buffer_.width(); }
    int GetBufferHeight() const { return buffer_.height(); }
    const QImage& GetBuffer() const { return buffer_; }
    // The pixels to draw into (null without a buffer); update() shows them.
    uint32_t* GetBufferPixels();

    void Clear();
    void Fill(const QorColor& color);
    void SetPixel(int x, int y, const QorColor& color);
    // A vertical (x0 = x1, y0 < y1) or horizontal (y0 = y1, x0 < x1) line without its end point;
    // any other line draws nothing.
    void DrawLine(int x0, int y0, int x1, int y1, const QorColor& color);
    // A block of pixels copied unchanged; stride is the source's row length in pixels.
    void CopyPixels(const uint32_t* source, int stride, int x, int y, int sourceX, int sourceY, int width, int height);
    // An image of 4 bytes per pixel (blue, green, red, alpha) fitted to the whole buffer.
    void CopyScaled(const uint8_t* source, int width, int height);
    // An image of 4 floats per pixel (red, green, blue, alpha; stride points a row, the width when
    // 0) fitted to the whole buffer, each colour clamped to 0..1 first. CopyScaledPixel redoes
    // only the buffer pixels that one source point covers, as a render progresses.
    void CopyScaledFloat(const float* source, int width, int height, int stride = 0);
    void CopyScaledPixel(const float* source, int width, int height, int x, int y, int stride = 0);

    void SetCaption(const QorString& caption);
    void SetCaptionColor(float red, float green, float blue, float alpha);
    const QorString& GetCaption() const { return caption_; }

    // A colour swatch: the buffer made for the present size, filled with the colour and shown.
    void ShowColor(const QorColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template <typename Read> void Resample(int width, int height, int column, int row, Read read);

    QImage buffer_;
    QorString caption_;
    QorColor captionColor_{0.0f, 0.0f, 0.0f, 1.0f};
};
