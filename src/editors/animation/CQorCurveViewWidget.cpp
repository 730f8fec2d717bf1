/*
 * Paints the curve view's last rendered pixels inside a two-pixel sunken frame and draws the
 * labels over them as Qt text. A resize only emits RenderRequested; new pixels come from whoever
 * answers it by rendering into the shared view. ImageSize and ToImage take off the frame, so sizes
 * and mouse positions count from the image's corner.
 */
#include "editors/animation/CQorCurveViewWidget.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace {

// The sunken edge around the image.
constexpr int kFrame = 2;
QColor ToQColor(const QorColor& c) {
    return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f));
}

} // namespace

CQorCurveViewWidget::CQorCurveViewWidget(QorCurveView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(64, 48);
}

QSize CQorCurveViewWidget::ImageSize() const {
    // A widget 64 pixels wide gives 60; one smaller than its frame gives 0, not a negative size.
    return QSize(std::max(0, width() - 2 * kFrame), std::max(0, height() - 2 * kFrame));
}

QPoint CQorCurveViewWidget::ToImage(const QPoint& at) const {
    return at - QPoint(kFrame, kFrame);
}

void CQorCurveViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = view_.GetWidth();
    const int h = view_.GetHeight();
    // QImage only borrows the buffer, so its length must match the size before it is wrapped;
    // otherwise the frame alone is drawn.
    if (w >= 1 && h >= 1 && view_.GetPixels().size() == static_cast<size_t>(w) * static_cast<size_t>(h)) {
        const QImage image(reinterpret_cast<const uchar*>(view_.GetPixels().data()), w, h, w * 4, QImage::Format_RGB32);
        painter.drawImage(QPoint(kFrame, kFrame), image);
        painter.setPen(ToQColor(text_));
        const QFontMetrics metrics(painter.font());
        for (const QorCurveView::Label& label : view_.GetLabels()) {
            const QString text = QString::fromStdString(label.text);
            const int x = label.centred ? label.x - metrics.horizontalAdvance(text) / 2 : label.x;
            painter.drawText(QPoint(kFrame + x, kFrame + label.y - 8 + metrics.ascent()), text);
        }
    }
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = kFrame;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
}

void CQorCurveViewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit RenderRequested();
}
