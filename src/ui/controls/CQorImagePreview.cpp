/*
 * Draws pixels, lines, colour fills and fitted pictures into a 32-bit image and paints that image
 * inside a sunken frame with an optional caption. AllocateBuffer has to run first: while the image
 * is null the drawing calls leave without touching anything. Colours pass through Pack on their
 * way in, and fitted pictures go through Resample one destination pixel at a time, with a small
 * reader that hides whether the source holds bytes or floats. Clear, the caption setters and
 * ShowColor schedule a repaint themselves; after the other drawing calls the caller has to ask for
 * one.
 */
#include "ui/controls/CQorImagePreview.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cstdlib>

namespace {

// Taken off on both sides, so a widget 100 pixels wide gets a buffer 96 wide; paintEvent places
// the image and the caption by the same number.
constexpr int kFrame = 2;

// The colour comes in by value, so the clamp leaves the caller's object unchanged.
uint32_t Pack(QorColor color) {
    color.Clamp();
    return color.ToARGB();
}

QorColor ReadFloat(const float* source, int stride, int x, int y) {
    // The stride counts points, not floats: x = 3, y = 2 with a stride of 10 starts at float (2 *
    // 10 + 3) * 4 = 92. The size_t casts keep the product from overflowing an int on large images.
    const float* p = source + (static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)) * 4;
    QorColor color(p[0], p[1], p[2], p[3]);
    color.Clamp();
    return color;
}

QorColor ReadBytes(const uint8_t* source, int width, int x, int y) {
    QorColor color;
    // Byte images have no stride of their own, so their rows must follow each other without
    // padding.
    color.FromBGRA(source + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4);
    return color;
}

// How much of the destination pixel at index d a source pixel s covers along one axis, for a
// source of n pixels fitted to a destination of m.
double Cover(int s, int d, int n, int m) {
    // Places the source pixel on the destination axis, measured from pixel d, and takes off what
    // sticks out. With 4 pixels fitted to 2, s = 1 and d = 0 give start 0.5 and end 1.0, so the
    // cover is 0.5; s = 2 starts at 1.0 and gives 0.
    const double start = static_cast<double>(s) * m / n - d;
    const double end = static_cast<double>(s + 1) * m / n - d;
    return std::max(0.0, 1.0 - std::max(0.0, start) - std::max(0.0, 1.0 - end));
}

} // namespace

CQorImagePreview::CQorImagePreview(QWidget* parent) : QWidget(parent) {
    // Qt goes on filling the background before each paint, which is needed because paintEvent
    // draws just the frame when there is no buffer.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

uint32_t* CQorImagePreview::AllocateBuffer(int32_t* width, int32_t* height) {
    const int w = this->width() - 2 * kFrame;
    const int h = this->height() - 2 * kFrame;
    if (w < 1 || h < 1)
        buffer_ = QImage();
    else if (buffer_.width() != w || buffer_.height() != h)
        buffer_ = QImage(w, h, QImage::Format_ARGB32);
    if (width != nullptr)
        *width = buffer_.width();
    if (height != nullptr)
        *height = buffer_.height();
    // A new QImage holds undefined pixels and a kept one holds the last picture, so both are wiped
    // here. Pointers from an earlier call are no longer valid once the size has changed.
    Clear();
    return GetBufferPixels();
}

uint32_t* CQorImagePreview::GetBufferPixels() {
    // QImage::bits detaches first, so copies taken through GetBuffer do not change with later
    // drawing. At 4 bytes a pixel the rows have no padding, and the row length in pixels is the
    // buffer width.
    return buffer_.isNull() ? nullptr : reinterpret_cast<uint32_t*>(buffer_.bits());
}

void CQorImagePreview::Clear() {
    if (!buffer_.isNull())
        buffer_.fill(0u);
    update();
}

void CQorImagePreview::Fill(const QorColor& color) {
    if (!buffer_.isNull())
        buffer_.fill(Pack(color));
}

void CQorImagePreview::SetPixel(int x, int y, const QorColor& color) {
    // A null buffer has width and height 0, so this test covers it too.
    if (x < 0 || y < 0 || x >= buffer_.width() || y >= buffer_.height())
        return;
    reinterpret_cast<uint32_t*>(buffer_.scanLine(y))[x] = Pack(color);
}

void CQorImagePreview::DrawLine(int x0, int y0, int x1, int y1, const QorColor& color) {
    if (buffer_.isNull())
        return;
    const uint32_t pixel = Pack(color);
    if (x0 == x1 && y0 < y1) {
        if (x0 < 0 || x0 >= buffer_.width())
            return;
        // The ends are clipped before the loop, so a line far longer than the buffer costs just
        // its part inside. From y0 = 2 to y1 = 5 it sets rows 2, 3 and 4.
        for (int y = std::max(y0, 0); y < std::min(y1, buffer_.height()); ++y)
            reinterpret_cast<uint32_t*>(buffer_.scanLine(y))[x0] = pixel;
    } else if (y0 == y1 && x0 < x1) {
        if (y0 < 0 || y0 >= buffer_.height())
            return;
        auto* line = reinterpret_cast<uint32_t*>(buffer_.scanLine(y0));
        for (int x = std::max(x0, 0); x < std::min(x1, buffer_.width()); ++x)
            line[x] = pixel;
    }
}

void CQorImagePreview::CopyPixels(const uint32_t* source, int stride, int x, int y, int sourceX, int sourceY, int width,
                                  int height) {
    // A block wider than the rest of its source row would run on into the next row, so it is
    // refused. The source height is not passed in: the caller must make sure that sourceY + height
    // rows exist.
    if (buffer_.isNull() || source == nullptr || sourceX < 0 || sourceY < 0 || width < 1 || height < 1 ||
        sourceX + width > stride)
        return;
    // Clip the destination; the source block moves along with it.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, buffer_.width());
    const int bottom = std::min(y + height, buffer_.height());
    for (int row = top; row < bottom; ++row) {
        // With x = -3 and sourceX = 0, left is 0 and reading starts at source column 3, so the
        // part cut off is skipped rather than shifted.
        const uint32_t* from = source + static_cast<size_t>(sourceY + row - y) * static_cast<size_t>(stride) +
                               static_cast<size_t>(sourceX + left - x);
        // For a block wholly beside the buffer, right is less than left; the max turns that into
        // an empty copy.
        std::copy(from, from + std::max(right - left, 0), reinterpret_cast<uint32_t*>(buffer_.scanLine(row)) + left);
    }
}

template <typename Read> void CQorImagePreview::Resample(int width, int height, int column, int row, Read read) {
    const int W = buffer_.width();
    const int H = buffer_.height();
    // The source pixels that can touch this destination pixel. With 5 columns fitted to 2, column
    // 0 reads 0 to 2 with weights 0.4, 0.4 and 0.2, and column 1 reads 2 to 4. The 64-bit products
    // prevent overflow, and the upper limit stops the last column from reading past the edge.
    const int x0 = static_cast<int>(static_cast<int64_t>(column) * width / W);
    const int x1 = std::min(static_cast<int>((static_cast<int64_t>(column) * width + width) / W), width - 1);
    const int y0 = static_cast<int>(static_cast<int64_t>(row) * height / H);
    const int y1 = std::min(static_cast<int>((static_cast<int64_t>(row + 1) * height) / H), height - 1);
    double r = 0.0, g = 0.0, b = 0.0, sum = 0.0;
    for (int y = y0; y <= y1; ++y) {
        const double cy = Cover(y, row, height, H);
        for (int x = x0; x <= x1; ++x) {
            const double weight = cy * Cover(x, column, width, W);
            // The range can include a neighbour that merely touches the border; its weight is 0
            // and it is not read.
            if (weight <= 0.0)
                continue;
            const QorColor c = read(x, y);
            r += c.r * weight;
            g += c.g * weight;
            b += c.b * weight;
            sum += weight;
        }
    }
    // Dividing by the sum evens out rounding in the weights, and the floor rules out a division by
    // zero.
    sum = std::max(sum, 1e-7);
    reinterpret_cast<uint32_t*>(buffer_.scanLine(row))[column] =
        Pack(QorColor(static_cast<float>(r / sum), static_cast<float>(g / sum), static_cast<float>(b / sum), 1.0f));
}

void CQorImagePreview::CopyScaled(const uint8_t* source, int width, int height) {
    if (buffer_.isNull() || source == nullptr || width < 1 || height < 1)
        return;
    for (int row = 0; row < buffer_.height(); ++row)
        for (int column = 0; column < buffer_.width(); ++column)
            Resample(width, height, column, row, [&](int x, int y) { return ReadBytes(source, width, x, y); });
}

void CQorImagePreview::CopyScaledFloat(const float* source, int width, int height, int stride) {
    if (stride == 0)
        stride = width;
    if (buffer_.isNull() || source == nullptr || width < 1 || height < 1 || stride < width)
        return;
    for (int row = 0; row < buffer_.height(); ++row)
        for (int column = 0; column < buffer_.width(); ++column)
            Resample(width, height, column, row, [&](int x, int y) { return ReadFloat(source, stride, x, y); });
}

void CQorImagePreview::CopyScaledPixel(const float* source, int width, int height, int x, int y, int stride) {
    if (stride == 0)
        stride = width;
    if (buffer_.isNull() || source == nullptr || width < 1 || height < 1 || stride < width || x < 0 || y < 0 ||
        x >= width || y >= height)
        return;
    const int W = buffer_.width();
    const int H = buffer_.height();
    // The destination pixels whose source block can hold the point, one either side for safety.
    const int c0 = std::max(static_cast<int>(static_cast<int64_t>(x) * W / width) - 1, 0);
    const int c1 = std::min(static_cast<int>(static_cast<int64_t>(x + 1) * W / width) + 1, W - 1);
    const int r0 = std::max(static_cast<int>(static_cast<int64_t>(y) * H / height) - 1, 0);
    const int r1 = std::min(static_cast<int>(static_cast<int64_t>(y + 1) * H / height) + 1, H - 1);
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column)
            Resample(width, height, column, row, [&](int sx, int sy) { return ReadFloat(source, stride, sx, sy); });
}

void CQorImagePreview::SetCaption(const QorString& caption) {
    caption_ = caption;
    update();
}

void CQorImagePreview::SetCaptionColor(float red, float green, float blue, float alpha) {
    captionColor_ = QorColor(red, green, blue, alpha);
    update();
}

void CQorImagePreview::ShowColor(const QorColor& color) {
    // Allocating on each call lets the swatch follow a resize; a widget too small for a buffer
    // shows just its frame.
    AllocateBuffer();
    Fill(color);
    update();
}

void CQorImagePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = kFrame;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
    if (buffer_.isNull())
        return;
    // Wraps the same memory without copying it. Read as RGB32 the alpha byte is ignored, so a
    // cleared buffer shows black instead of letting the background through. The wrapper must not
    // outlive buffer_.
    const QImage opaque(buffer_.constBits(), buffer_.width(), buffer_.height(), buffer_.bytesPerLine(),
                        QImage::Format_RGB32);
    painter.drawImage(kFrame, kFrame, opaque);
    if (caption_.GetLength() == 0)
        return;
    const auto byte = [](float c) { return std::clamp(static_cast<int>(c * 254.0f), 0, 255); };
    painter.setPen(QColor(byte(captionColor_.r), byte(captionColor_.g), byte(captionColor_.b)));
    const QFontMetrics metrics(font());
    // drawText expects the baseline, so the ascent is added to put the top of the text 2 pixels
    // below the frame.
    painter.drawText(kFrame + 2, kFrame + 2 + metrics.ascent(), QString::fromUtf8(caption_.ToStdString()));
}
