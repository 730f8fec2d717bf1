#pragma once

#include "raster/QorCurveView.h"

#include <QPoint>
#include <QWidget>

// The animation editor's curve view on screen: it shows the view's last rendered image with its
// labels and a sunken frame and asks for a new rendering when resized; the editor handles its mouse.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QorCurveView& view_;
    QorColor text_ = QorCurveView::Colors().text;
};
