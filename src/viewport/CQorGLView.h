#pragma once

#include <QOpenGLWidget>
#include <QSurfaceFormat>

class CQorViewPaintClient;
class QorDrawingSystem;
class QorViewState;

// The OpenGL pane of a 3D view: it draws the scene through the drawing system in its context,
// which shares its objects with the other views' contexts.
class CQorGLView : public QOpenGLWidget {
public:
    // The format the views ask for: OpenGL 3.3 core, depth 24, and 4 samples when antialiasing is
    // on in the preferences.
    static QSurfaceFormat ViewFormat();

    // The record tells the view's slot and shading; null draws as the first view with defaults.
    CQorGLView(QorDrawingSystem& system, QorViewState* state, QWidget* parent = nullptr);

    // False until the first paint made the drawing system, or when it could not.
    bool IsDrawing() const { return drawing_; }
    // The view that paints through this pane; null draws the scene through the front camera.
    void SetPaintClient(CQorViewPaintClient* client) { client_ = client; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    QorDrawingSystem& system_;
    QorViewState* state_;
    bool drawing_ = false;
    CQorViewPaintClient* client_ = nullptr;
};
