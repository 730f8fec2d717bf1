#pragma once

#include "core/QorMessageClient.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <utility>

class CQorEditView;
class QorDrawingSystem;
class QorMessageManager;
class QorViewState;

// The drawing system as the views meet it for now: it makes (or fails to make) the OpenGL 3.3
// context the views draw in and hands each view the pane that shows it. The viewport brings the
// drawing itself; until then a pane only clears to its view's background colour.
class CQorViewDrawing {
public:
    virtual ~CQorViewDrawing() = default;
    // False when no OpenGL 3.3 context can be made; the views then draw in software.
    virtual bool Initialize() = 0;
    // The pane that shows the view, owned by the caller; called only after Initialize succeeded.
    virtual QWidget* CreatePane(CQorEditView& view) = 0;
};

// OpenGL 3.3 core through QOpenGLWidget, drawing through the one drawing system it owns. Under the
// offscreen platform a QOpenGLWidget would crash Qt in its backing store, so there it fails before
// making any.
class CQorGLViewDrawing : public CQorViewDrawing {
public:
    CQorGLViewDrawing();
    ~CQorGLViewDrawing() override;
    bool Initialize() override;
    QWidget* CreatePane(CQorEditView& view) override;
    QorDrawingSystem* GetDrawingSystem() const { return system_.get(); }

private:
    std::unique_ptr<QorDrawingSystem> system_;
};

// A drawing system that never starts, for the software path.
class CQorNullViewDrawing : public CQorViewDrawing {
public:
    bool Initialize() override { return false; }
    QWidget* CreatePane(CQorEditView& view) override { return nullptr; }
};

// One 3D view of the main window: bound to its view state (the state points back at the view) and
// a client of the bus. It shows the drawing system's pane, or the software pane without one.
class CQorEditView : public QWidget, public QorMessageClient {
    Q_OBJECT
public:
    // Joins the bus (when given) for its whole life; the bus must outlive it.
    explicit CQorEditView(QorMessageManager* bus, QWidget* parent = nullptr);
    ~CQorEditView() override;

    // Binds the view and the state to each other; null unbinds. The old state lets go of the view.
    void Bind(QorViewState* state);
    QorViewState* GetViewState() const { return state_; }

    // A pane from the drawing system (null or not initialised: the software pane).
    void SetDrawing(CQorViewDrawing* drawing);
    bool IsSoftware() const { return software_; }
    QWidget* GetPane() const { return pane_; }
    // The OpenGL version the pane's context got once shown; (0, 0) before or in software.
    std::pair<int, int> GetGLVersion() const;

    // The colour scheme's background, or a dark grey without an engine.
    static QColor BackgroundColor();

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CQorEditView"; }

private:
    QorMessageManager* bus_ = nullptr;
    QorViewState* state_ = nullptr;
    QWidget* pane_ = nullptr;
    bool software_ = true;
};
