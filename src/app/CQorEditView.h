#pragma once

#include "core/QorMessageClient.h"
#include "raster/QorEditorView.h"
#include "raster/QorPickTests.h"
#include "raster/QorViewEye.h"
#include "raster/QorViewMath.h"
#include "scene/QorViewState.h"
#include "viewport/CQorViewPaintClient.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CQorEditView;
class CQorViewInputHost;
class CQorViewNavigator;
class QorViewInput;
class QorDrawingSystem;
class QorMessageManager;

// The drawing system as the views meet it: it makes (or fails to make) the OpenGL 3.3 context the
// views draw in and hands each view the pane that shows it.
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

// One 3D view of the main window: bound to its view record (the record points back at the view)
// and a client of the bus. Its pane (OpenGL, or the software pane without it) calls back into the
// paint cycle: busy word, "Redraw" event, camera, scene or software picture, then the title strip,
// prompts, border, drag rectangle and hover label painted over it. All sizes are logical pixels.
class CQorEditView : public QWidget, public QorMessageClient, public CQorViewPaintClient, public QorEditorView {
    Q_OBJECT
public:
    // 0 idle, 1 .. 3 title-button pan, rotate, zoom, 4 rectangle selection, 5 right button held,
    // 6 render in view running, 7 waiting for a render region, 8 dragging a render region.
    enum InteractionState : int32_t {
        kIdle = 0,
        kNavigatePan = 1,
        kNavigateRotate = 2,
        kNavigateZoom = 3,
        kSelectRectangle = 4,
        kMenuPending = 5,
        kRenderRunning = 6,
        kRegionWaiting = 7,
        kRegionDragging = 8
    };
    static constexpr int kTimerMilliseconds = 100;

    // Joins the bus (when given) for its whole life; the bus must outlive it.
    explicit CQorEditView(QorMessageManager* bus, QWidget* parent = nullptr);
    ~CQorEditView() override;

    // Binds the view and the state to each other; null unbinds. The old state lets go of the view.
    void Bind(QorViewState* state);
    QorViewState* GetViewState() const { return state_; }
    void SetViewType(int32_t type);
    void SetViewIndex(int32_t index);

    // A pane from the drawing system (null or not initialised: the software pane).
    void SetDrawing(CQorViewDrawing* drawing);
    bool IsSoftware() const { return software_; }
    QWidget* GetPane() const { return pane_; }
    // The OpenGL version the pane's context got once shown; (0, 0) before or in software.
    std::pair<int, int> GetGLVersion() const;

    // The colour scheme's background, or a dark grey without an engine.
    static QColor BackgroundColor();

    // --- Paint cycle ---

    void PaintView(QWidget& pane, QorDrawingSystem* system) override;
    // Repaints unless the record is frozen and the redraw is not forced: once, after the input
    // event or command line being handled, however often it is asked (QorViewRepaintQueue).
    void Redraw(bool force) override;
    // Qt's update of the pane, as the repaint queue hands it out.
    void UpdatePane();
    int32_t GetFrameCounter() const { return frameCounter_; }
    QString GetTitle() const;
    bool IsActive() const;
    // The maths of the record as the last paint saw it (eye and size).
    QorViewMath GetViewMath() const;
    const QorViewEye& GetEye() const { return eye_; }
    // The software picture, 0xAARRGGBB rows top-down, logical width x height; empty until drawn.
    const std::vector<uint32_t>& GetPixels() const { return pixels_; }

    int32_t GetInteractionState() const { return interaction_; }
    void SetInteractionState(int32_t state) { interaction_ = state; }
    void SetSelectionRectangle(const QRect& rectangle) { selection_ = rectangle.normalized(); }
    void SetRegionRectangle(const QRect& rectangle) { region_ = rectangle.normalized(); }
    const QRect& GetRegionRectangle() const { return region_; }

    // --- Rendering into the view ---

    // Ray-traces what the view sees into its software picture, row band by row band, with the
    // render settings' quick variant: everything, or the selected objects only, over the whole
    // view or the region rectangle. Escape stops it after the rows in hand; the picture stays
    // until the view is next redrawn. Runs inside the call, on the interface thread.
    void RenderView(bool selectedOnly, bool useRectangle);
    // Whether the picture shows a render (running or finished and not yet redrawn over).
    bool IsShowingRender() const { return interaction_ == kRenderRunning || renderShown_; }

    // --- Cursors ---

    // Makes a table cursor current; only a change sets the pane's cursor.
    void SetViewCursor(int index);
    int GetViewCursor() const { return cursor_; }
    // The idle cursor of the current editing tool, over a node or not.
    void UpdateToolCursor(bool overNode);
    // True for the idle cursors (0 .. 28, 40, 41).
    bool IsOwnCursor() const;

    // --- Hover label ---

    // The mouse-move handler's part: a node named label came under the pointer at x, y.
    void BeginHover(const QString& label, int x, int y);
    // No node under the pointer any more: the label goes.
    void EndHover();
    // Every pointer move: more than 8 pixels from the hover point restarts the count.
    void PointerMoved(int x, int y);
    void OnTimer();
    bool IsHoverShown() const { return hoverShown_; }
    bool IsHoverPending() const { return hoverPending_; }
    QTimer& GetTimer() { return timer_; }

    // Pan, rotate and zoom by mouse drags.
    CQorViewNavigator& GetNavigator() { return *navigator_; }
    // Keys, clicks, selection and the transform drags.
    QorViewInput& GetInput() { return *input_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CQorEditView"; }

    // --- What the surface editors and their tools ask of the view ---

    double GetZoom() const override;
    double GetGizmoScale() const override;
    const QorViewState& GetViewRecord() const override { return Record(); }
    QorViewState* GetEditableViewRecord() override { return state_; }
    QorVector ScreenToWorld(int32_t x, int32_t y) const override;
    std::array<int32_t, 2> WorldToScreen(const QorVector& p) const override;
    QorVector WorldToNormalized(const QorVector& p) const override;
    QorVector ScreenDeltaToWorld(double dx, double dy) const override;
    std::array<bool, 3> GetFreeAxes() const override;
    bool PickTestPoint(QorPickRequest& request, const QorVector& p) override;
    bool PickTestSegment(QorPickRequest& request, const QorVector& a, const QorVector& b) override;
    void BeginPickRun() override;
    void EndPickRun() override;
    const QorPickTests* GetPickRunTests() const override;
    QorVector SnapTranslation(const QorVector& origin, const QorVector& delta) override;
    double SnapAngle(double degrees) override;
    double SnapScale(double factor) override;
    // Outside the overlay pass there is nothing to draw into: ignored.
    void DrawPoint(double x, double y, double size, const QorColor& color) override;
    void DrawLine(const QorVector& from, const QorVector& to, double width, const QorColor& color) override;
    QorViewPrimitives* GetOverlayPrimitives() override { return overlayOut_; }
    // Inside the overlay pass of a view that draws through OpenGL.
    bool DrawsEditedSurfaces() const override;
    void AddEditedSurface(QorSurface* surface, int32_t role, const QorMatrix* model) override;
    void AddEditedCurves(QorCurves* curves, const QorMatrix* model) override;
    const QorOverlayScene* GetOverlayScene() const override { return overlayScene_; }
    bool IsAxisHandleDrag() const override { return false; }
    int32_t GetDragState() const override;
    double GetDragAngle() const override;
    QorVector GetSnapRemainder() const override;
    int32_t GetDraggedNode() const override { return -1; }

protected:
    // The overlay pass: draw commands with the drawing system, or pixels into the software
    // picture (system null).
    virtual void RunOverlayPass(QorDrawingSystem* system);
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    const QorViewState& Record() const { return state_ != nullptr ? *state_ : unbound_; }
    void PrepareSoftware(int width, int height);
    void PaintLayer(QPainter& painter, int width, int height, double seconds);
    void SendFocus(bool focused);

    QorMessageManager* bus_ = nullptr;
    QorViewState* state_ = nullptr;
    QorViewState unbound_;
    QWidget* pane_ = nullptr;
    bool software_ = true;

    int32_t frameCounter_ = 0;
    double rate_ = 0.0;
    std::vector<uint32_t> pixels_;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    QorViewEye eye_;
    int paintWidth_ = 0;
    int paintHeight_ = 0;
    // "The grid is too large!" is posted once per change of that condition.
    bool gridTooLargeShown_ = false;

    int32_t interaction_ = kIdle;
    // A finished render stays in the picture until the next redraw request.
    bool renderShown_ = false;
    QRect selection_;
    QRect region_;
    int cursor_ = 0;

    QTimer timer_;
    QString hoverLabel_;
    bool hoverPending_ = false;
    bool hoverShown_ = false;
    int hoverTicks_ = 0;
    QPoint hoverPoint_{0, 0};
    QPoint previousPointer_{0, 0};

    std::unique_ptr<CQorViewNavigator> navigator_;
    std::unique_ptr<CQorViewInputHost> inputHost_;
    std::unique_ptr<QorViewInput> input_;
    // Set while the overlay pass runs.
    QorViewPrimitives* overlayOut_ = nullptr;
    const QorOverlayScene* overlayScene_ = nullptr;
    // Set while an editor's pick run lasts: the maths and tests every pick test of the run uses.
    struct PickRunTests {
        PickRunTests(const QorViewState& state, const QorViewMath& viewMath) : math(viewMath), tests(state, math) {}
        const QorViewMath math;
        const QorPickTests tests;
    };
    std::unique_ptr<PickRunTests> pickRun_;
    int pickRunDepth_ = 0;
};
