/*
 * Hosts the drawing system in a Qt OpenGL widget. Qt calls initializeGL once the context exists,
 * then paintGL for each repaint. A paint client, when set, takes over the whole paint and gets a
 * null system if OpenGL drawing could not be set up; otherwise the pane draws the front view
 * itself.
 */
#include "viewport/CQorGLView.h"

#include "core/QorConfigRecords.h"
#include "engine/QorGlobal.h"
#include "scene/QorViewState.h"
#include "viewport/CQorViewPaintClient.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLSceneDraw.h"

QSurfaceFormat CQorGLView::ViewFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    const QorGlobal* global = QorGlobal::Get();
    const bool antialias =
        global == nullptr || global->GetPreferences() == nullptr || global->GetPreferences()->antialiasing != 0;
    format.setSamples(antialias ? 4 : 0);
    return format;
}

CQorGLView::CQorGLView(QorDrawingSystem& system, QorViewState* state, QWidget* parent)
    : QOpenGLWidget(parent), system_(system), state_(state) {
    setObjectName(QStringLiteral("GLPane"));
    // Has to be set before the widget is first shown, when Qt makes the context from it.
    setFormat(ViewFormat());
}

void CQorGLView::initializeGL() {
    // The sample count in effect, which can differ from the one asked for.
    drawing_ = system_.Create(format().samples());
}

void CQorGLView::paintGL() {
    if (client_ != nullptr) {
        client_->PaintView(*this, drawing_ ? &system_ : nullptr);
        return;
    }
    QorGlobal* global = QorGlobal::Get();
    if (!drawing_ || global == nullptr || !system_.BeginFrame())
        return;
    QorGLSceneDraw::SetUpFrontView(system_, *global, state_, width(), height());
    QorGLSceneDraw::AppendScene(system_, *global, width(), height());
    system_.PresentView(state_ != nullptr ? state_->viewIndex : 0, this, 0, 0, width() - 4, height() - 4);
}
