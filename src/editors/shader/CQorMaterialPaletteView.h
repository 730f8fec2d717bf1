#pragma once

#include "ui/controls/CQorImagePreview.h"

#include <functional>

// The material selector's palette image: the drawing is the page's; the view hands its mouse
// moves (image pixel), left clicks and wheel turns (steps, positive away from the user) to it.
class CQorMaterialPaletteView : public CQorImagePreview {
public:
    explicit CQorMaterialPaletteView(QWidget* parent = nullptr);

    std::function<void(int x, int y)> onMove;
    std::function<void()> onLeave;
    std::function<void(int x, int y)> onClick;
    std::function<void(int steps)> onWheel;
    std::function<void()> onResize;

    // The frame around the image, in widget pixels.
    static constexpr int kFrame = 2;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
