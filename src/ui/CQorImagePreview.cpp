/*
 * Holds an off-screen image that the drawing methods write and paintEvent copies to the widget, 2
 * pixels in from the top left. Each resize runs CreateBuffer, which wipes the picture, so the
 * owner has to draw again afterwards. Of the drawing methods only Clear asks for a repaint; after
 * the others the caller calls update().
 */
#include "ui/CQorImagePreview.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

uint32_t ToPixel(QorColor c) {
    c.Clamp();
    return c.ToARGB();
}

// The stride counts points, not floats or bytes: with stride 8, point (2, 1) starts at float (8 +
// 2) * 4 = 40.
QorColor ReadPoint(const float* image, int stride, int x, int y) {
    const float* p = image + (static_cast<size_t>(y) * stride + x) * 4;
    return QorColor(p[0], p[1], p[2], p[3]);
}

} // namespace

CQorImagePreview::CQorImagePreview(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CQorImagePreview::CreateBuffer() {
    // At least 1 pixel each way, because a QImage of zero width or height is null.
    const int w = std::max(width() - 4, 1);
    const int h = std::max(height() - 4, 1);
    if (buffer_.width() != w || buffer_.height() != h)
        buffer_ = QImage(w, h, QImage::Format_ARGB32);
    Clear();
}

void CQorImagePreview::Clear() {
    buffer_.fill(0u);
    update();
}

void CQorImagePreview::SetPixel(int x, int y, QorColor colour) {
    if (x < 0 || y < 0 || x >= buffer_.width() || y >= buffer_.height())
        return;
    reinterpret_cast<uint32_t*>(buffer_.scanLine(y))[x] = ToPixel(colour);
}

// Both ends are drawn, and SetPixel clips what falls outside. From (0, 0) to (4, 2) there are 4
// steps and y runs 0, 0, 1, 1, 2. Equal ends give 0 steps, which must not reach the division.
void CQorImagePreview::DrawLine(int x0, int y0, int x1, int y1, QorColor colour) {
    // Straight lines only are drawn by the dialogs; a general line steps along its longer axis.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        const int x = steps == 0 ? x0 : x0 + (x1 - x0) * i / steps;
        const int y = steps == 0 ? y0 : y0 + (y1 - y0) * i / steps;
        SetPixel(x, y, colour);
    }
}

void CQorImagePreview::CopyScaledFloat(const float* image, int width, int height, int stride) {
    const int bw = buffer_.width();
    const int bh = buffer_.height();
    if (image == nullptr || width < 1 || height < 1)
        return;
    for (int y = 0; y < bh; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(buffer_.scanLine(y));
        // Nearest-point sampling: with 4 points over 10 pixels, pixel 9 reads point 9 * 4 / 10 =
        // 3. The 64-bit product cannot overflow.
        const int sy = std::min(static_cast<int>(static_cast<int64_t>(y) * height / bh), height - 1);
        for (int x = 0; x < bw; ++x) {
            const int sx = std::min(static_cast<int>(static_cast<int64_t>(x) * width / bw), width - 1);
            line[x] = ToPixel(ReadPoint(image, stride, sx, sy));
        }
    }
}

void CQorImagePreview::CopyScaledFloatPixel(const float* image, int width, int height, int stride, int x, int y) {
    const int bw = buffer_.width();
    const int bh = buffer_.height();
    if (image == nullptr || width < 1 || height < 1 || x < 0 || y < 0 || x >= width || y >= height)
        return;
    const uint32_t pixel = ToPixel(ReadPoint(image, stride, x, y));
    // Point 1 of 4 over 10 pixels covers pixels 2 to 4, as the end, 5, is exclusive. Neighbouring
    // points share that edge, so they leave no gap. When the image is larger than the buffer, a
    // point's range can be empty and nothing is drawn.
    const int x0 = static_cast<int>(static_cast<int64_t>(x) * bw / width);
    const int x1 = static_cast<int>(static_cast<int64_t>(x + 1) * bw / width);
    const int y0 = static_cast<int>(static_cast<int64_t>(y) * bh / height);
    const int y1 = static_cast<int>(static_cast<int64_t>(y + 1) * bh / height);
    for (int by = y0; by < std::min(y1, bh); ++by) {
        auto* line = reinterpret_cast<uint32_t*>(buffer_.scanLine(by));
        for (int bx = x0; bx < std::min(x1, bw); ++bx)
            line[bx] = pixel;
    }
}

void CQorImagePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(2, 2, buffer_);
}

void CQorImagePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CreateBuffer();
}
