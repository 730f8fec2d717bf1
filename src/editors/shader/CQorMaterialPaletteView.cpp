/*
 * Turns Qt mouse, wheel and resize events into optional callbacks, skipping those not set, with
 * positions shifted from widget to image pixels.
 */
#include "editors/shader/CQorMaterialPaletteView.h"

#include <QMouseEvent>
#include <QWheelEvent>

CQorMaterialPaletteView::CQorMaterialPaletteView(QWidget* parent) : CQorImagePreview(parent) {
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
}

void CQorMaterialPaletteView::mouseMoveEvent(QMouseEvent* event) {
    // Widget x 2 becomes image x 0, and x 0 becomes -2; nothing is clamped, so receivers must
    // handle positions outside the image.
    if (onMove)
        onMove(event->position().toPoint().x() - kFrame, event->position().toPoint().y() - kFrame);
}

void CQorMaterialPaletteView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (onMove)
        onMove(at.x() - kFrame, at.y() - kFrame);
    if (onClick)
        onClick(at.x() - kFrame, at.y() - kFrame);
}

void CQorMaterialPaletteView::leaveEvent(QEvent*) {
    if (onLeave)
        onLeave();
}

void CQorMaterialPaletteView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta != 0 && onWheel)
        onWheel(delta > 0 ? 1 : -1);
    event->accept();
}

void CQorMaterialPaletteView::resizeEvent(QResizeEvent* event) {
    CQorImagePreview::resizeEvent(event);
    if (onResize)
        onResize();
}
