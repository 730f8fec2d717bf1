#pragma once

#include "raster/QorCurveView.h"

#include <QPoint>
#include <QWidget>

#include <functional>

// The animation editor's curve view on screen: it shows the view's last rendered image with its
// labels and a sunken frame, asks for a new rendering when resized, pans with Alt and the left
// button, zooms about the centre with Alt and the right button, and reports a plain left click.
class CQorCurveViewWidget : public QWidget {
    Q_OBJECT
public:
    // Each scale stays within these while zooming.
    static constexpr double kMinScale = 0.001;
    static constexpr double kMaxScale = 100.0;

    explicit CQorCurveViewWidget(QorCurveView& view, QWidget* parent = nullptr);

    // The pixel size of the image, the widget less its frame.
    QSize ImageSize() const;
    // The image's pixel under a widget point.
    QPoint ToImage(const QPoint& at) const;
    // The colour of the labels.
    void SetTextColor(const QorColor& color) { text_ = color; }

signals:
    // The image wants rendering again: the size or the mapping changed.
    void RenderRequested();
    // A left click without Alt at an image pixel.
    void Picked(QPoint pixel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Gesture { kNone, kPan, kZoom };

    QorCurveView& view_;
    QorColor text_ = QorCurveView::Colors().text;
    Gesture gesture_ = Gesture::kNone;
    QPoint last_;
};
