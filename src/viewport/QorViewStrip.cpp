/*
 * Paints the flat trim of a view with QPainter: title strip with its icons, prompt, frame, drag
 * rectangle and hover label. The icons are placed by their distance from the right edge, so they
 * follow the view's width. The icon helpers leave their pen, brush and font on the painter; each
 * sets what it needs, and the title strip wraps them all in one save and restore.
 */
#include "viewport/QorViewStrip.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

QColor MenuColor() {
    return QGuiApplication::palette().color(QPalette::Button);
}

void DrawDivider(QPainter& painter, int x) {
    painter.setPen(QPen(QColor(96, 96, 96), 1, Qt::DotLine));
    painter.drawLine(x + 2, 2, x + 2, 15);
}

// The render buttons: a boxed R, with a dotted frame (region) or a small s (selected).
void DrawRenderIcon(QPainter& painter, int x, int kind) {
    const QRect box(x + 1, 2, 13, 13);
    painter.setPen(QPen(Qt::black, 1, kind == 1 ? Qt::DotLine : Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, kind == 2 ? QStringLiteral("Rs") : QStringLiteral("R"));
}

void DrawPanIcon(QPainter& painter, int x) {
    painter.setPen(QPen(Qt::black, 1));
    const int cx = x + 8, cy = 9;
    painter.drawLine(cx - 6, cy, cx + 6, cy);
    painter.drawLine(cx, cy - 6, cx, cy + 6);
    // Each head has its tip at an end of the cross and its base two pixels further in.
    const QPoint heads[4][3] = {{{cx - 6, cy}, {cx - 4, cy - 2}, {cx - 4, cy + 2}},
                                {{cx + 6, cy}, {cx + 4, cy - 2}, {cx + 4, cy + 2}},
                                {{cx, cy - 6}, {cx - 2, cy - 4}, {cx + 2, cy - 4}},
                                {{cx, cy + 6}, {cx - 2, cy + 4}, {cx + 2, cy + 4}}};
    painter.setBrush(Qt::black);
    for (const auto& head : heads)
        painter.drawPolygon(head, 3);
}

void DrawRotateIcon(QPainter& painter, int x) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc starts at the top and runs 270 degrees round to the right side, which leaves the upper
    // right quarter open for the arrow head.
    painter.drawArc(QRect(x + 3, 3, 11, 11), 90 * 16, 270 * 16);
    const QPoint head[3] = {{x + 8, 1}, {x + 11, 3}, {x + 8, 6}};
    painter.setBrush(Qt::black);
    painter.drawPolygon(head, 3);
}

void DrawZoomIcon(QPainter& painter, int x) {
    painter.setPen(QPen(Qt::black, 1));
    // The pan and rotate icons leave a black brush behind, which would fill these squares.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(x + 2, 3, 12, 12));
    painter.drawRect(QRect(x + 5, 6, 6, 6));
}

// Dark top and left edges with white bottom and right ones make the button look pressed in.
void DrawSunken(QPainter& painter, int left, int right) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(96, 96, 96));
    painter.drawLine(left, 1, right, 1);
    painter.drawLine(left, 1, left, 17);
    painter.setPen(Qt::white);
    painter.drawLine(left, 17, right, 17);
    painter.drawLine(right, 1, right, 17);
}

} // namespace

void QorViewStrip::DrawTitleStrip(QPainter& painter, int width, const QColor& text, const QString& title,
                                  const QString& frames, int navigation) {
    painter.save();
    painter.fillRect(QRect(0, 0, width, kStripHeight), MenuColor());
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(text);
    const QFontMetrics metrics(font);
    // drawText takes the baseline, so adding the ascent to 1 puts the top of the text near row 1.
    painter.drawText(4, 1 + metrics.ascent(), title);
    painter.drawText(width - 240, 1 + metrics.ascent(), frames);

    // Filled after the texts, so a long title or frame text is cut off at the buttons. The frame
    // text has 240 - 115 = 125 pixels to itself.
    painter.fillRect(QRect(width - 115, 0, 115, kStripHeight), MenuColor());
    DrawDivider(painter, width - 114);
    DrawDivider(painter, width - 58);
    DrawRenderIcon(painter, width - 109, 0);
    DrawRenderIcon(painter, width - 93, 2);
    DrawRenderIcon(painter, width - 76, 1);
    DrawPanIcon(painter, width - 54);
    DrawRotateIcon(painter, width - 36);
    DrawZoomIcon(painter, width - 18);
    if (navigation >= 1 && navigation <= 3) {
        // The navigation icons lie 18 pixels apart: 2 gives width - 54 + 18 = width - 36, the left
        // edge of the rotate icon. A value outside 1 to 3 leaves all three unpressed.
        const int left = width - 54 + (navigation - 1) * 18;
        DrawSunken(painter, left, left + 16);
    }
    painter.restore();
}

void QorViewStrip::DrawPrompt(QPainter& painter, int height, const QColor& text, const QString& prompt) {
    if (prompt.isEmpty())
        return;
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(text);
    // The top of the text lies about 20 pixels above the lower edge of the view.
    painter.drawText(48, height - 20 + QFontMetrics(font).ascent(), prompt);
    painter.restore();
}

void QorViewStrip::DrawFrameBorder(QPainter& painter, int width, int height, bool active) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(active ? kActiveBorder : kInactiveBorder, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The outline starts below the title strip and leaves it unframed. The fifth point repeats the
    // first, because drawPolyline does not close the shape.
    const QPoint line[5] = {
        {0, kStripHeight}, {width - 1, kStripHeight}, {width - 1, height - 1}, {1, height - 1}, {0, kStripHeight}};
    painter.drawPolyline(line, 5);
    painter.restore();
}

void QorViewStrip::DrawDragRectangle(QPainter& painter, const QRect& rectangle, const QColor& color) {
    painter.save();
    painter.setPen(QPen(color, 1, Qt::DotLine));
    // A brush inherited from the caller would fill the rectangle and hide the scene under it.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rectangle);
    painter.restore();
}

void QorViewStrip::DrawHoverLabel(QPainter& painter, int width, int x, int y, const QString& label) {
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(label) + 4;
    const int h = metrics.height() + 1;
    // Keeps the right end inside the view; the outline reaches one pixel past w, hence the margin.
    // With width 200 and w 60, an x of 180 becomes 138 and the outline ends at 198.
    if (x > width - w - 2)
        x = width - w - 2;
    // The label sits above the given point, but not higher than row 20: y 30 with h 15 gives 15,
    // which is moved down to 20.
    y -= h;
    if (y < 20)
        y = 20;
    painter.fillRect(QRect(x, y, w, h), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRect(x, y, w, h));
    painter.drawText(x + 2, y + metrics.ascent(), label);
    painter.restore();
}
