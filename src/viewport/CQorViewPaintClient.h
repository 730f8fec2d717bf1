#pragma once

class QWidget;
class QorDrawingSystem;

// What a view's pane calls to paint: the view runs its whole paint cycle on the pane, with the
// drawing system when the pane is an OpenGL pane that made it, else null (software drawing).
class CQorViewPaintClient {
public:
    virtual ~CQorViewPaintClient() = default;
    virtual void PaintView(QWidget& pane, QorDrawingSystem* system) = 0;
};
