/*
 * Paints one viewport and feeds its input to the editor. CQorGLViewDrawing tries out OpenGL and
 * makes GL panes; where it has none to give, the view falls back on a pane of its own that paints
 * in software. Painting meets in PaintView, which draws the scene by GL or into the pixel buffer
 * and then puts title, prompts, border and hover label over it. Mouse and key events end at the
 * input controller unless the navigator takes a drag. Redraw only files a request with the shared
 * repaint queue. The bound QorViewState record carries the view's settings and points back at the
 * view.
 */
#include "app/CQorEditView.h"

#include "app/CQorViewInputHost.h"
#include "app/CQorViewNavigator.h"
#include "app/QorViewRepaintQueue.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "core/QorEvent.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorBusyGuard.h"
#include "engine/QorGlobal.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorPrimitivesChoice.h"
#include "raster/QorViewInput.h"
#include "raster/QorViewIsolation.h"
#include "raster/QorSoftwarePrimitives.h"
#include "raster/QorViewLighting.h"
#include "raster/QorViewMath.h"
#include "raster/QorViewTitle.h"
#include "scene/QorStructGlobal.h"
#include "ui/QorQtKeyMap.h"
#include "viewport/CQorGLView.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLPainterHandOver.h"
#include "viewport/QorGLViewPrimitives.h"
#include "viewport/QorViewCursors.h"
#include "viewport/QorViewSceneSetup.h"
#include "viewport/QorViewStrip.h"

#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <QSurfaceFormat>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// The distance is in logical pixels, the other two in timer ticks since the hover began: the label
// comes at tick 10 and goes at tick 40, so it stays for 30 ticks if the pointer rests.
constexpr int kHoverDistance = 8;
constexpr int kHoverShowTick = 10;
constexpr int kHoverRemoveTick = 40;

bool AtLeast33(const QSurfaceFormat& format) {
    return format.majorVersion() > 3 || (format.majorVersion() == 3 && format.minorVersion() >= 3);
}

// The software path: the view paints the picture and its layer with QPainter.
class SoftwarePane : public QWidget {
public:
    // The pane is the view's child, so the reference outlives it. WA_OpaquePaintEvent stops Qt
    // from clearing the widget first and relies on PaintView to fill the whole pane with its
    // picture.
    SoftwarePane(CQorEditView& view, QWidget* parent) : QWidget(parent), view_(view) {
        setObjectName(QStringLiteral("SoftwarePane"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override { view_.PaintView(*this, nullptr); }

private:
    CQorEditView& view_;
};

QColor SchemeColor(int element, const QColor& fallback) {
    const QorGlobal* global = QorGlobal::Get();
    if (global == nullptr || global->GetColorScheme() == nullptr)
        return fallback;
    const QorColor color = global->GetColorScheme()->GetColor(element);
    return QColor::fromRgbF(std::clamp(color.r, 0.0f, 1.0f), std::clamp(color.g, 0.0f, 1.0f),
                            std::clamp(color.b, 0.0f, 1.0f));
}

// The software picture's pixels scale the colour by 254, not 255, as its rasteriser always has.
uint32_t SoftwarePixel(const QColor& color) {
    // The product is cut, not rounded: the fallback background of 26 is 26 / 255 = 0.102, which
    // times 254 gives 25.9 and is stored as 25. With full alpha in the top byte the pixel is
    // 0xff191919.
    const auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 254.0); };
    return 0xff000000u | (byte(color.redF()) << 16) | (byte(color.greenF()) << 8) | byte(color.blueF());
}

bool IsEditing(const QorGlobal* global) {
    return global != nullptr && global->GetEditingState() != nullptr && global->GetEditingState()->editingLevel != 0;
}

} // namespace

// --- The drawing systems ---

CQorGLViewDrawing::CQorGLViewDrawing() = default;

// Clears the engine's pointer only if it is still this object's system; one installed later by
// someone else stays.
CQorGLViewDrawing::~CQorGLViewDrawing() {
    if (QorGlobal* global = QorGlobal::Get(); global != nullptr && global->GetDrawingSystem() == system_.get())
        global->SetDrawingSystem(nullptr);
}

// Goes as far as making a context current on an offscreen surface, since a context can be created
// and still not be usable. Context and surface are dropped on return; they serve the trial alone.
// On a false answer system_ is not filled, CreatePane answers null and the views paint in
// software.
bool CQorGLViewDrawing::Initialize() {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return false;
    QOpenGLContext context;
    context.setFormat(CQorGLView::ViewFormat());
    if (!context.create() || !AtLeast33(context.format()))
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    // Released while the surface still exists: declared after the context, it is destroyed first.
    context.doneCurrent();
    system_ = std::make_unique<QorDrawingSystem>();
    if (QorGlobal* global = QorGlobal::Get())
        global->SetDrawingSystem(system_.get());
    return true;
}

QWidget* CQorGLViewDrawing::CreatePane(CQorEditView& view) {
    if (system_ == nullptr)
        return nullptr;
    auto* pane = new CQorGLView(*system_, view.GetViewState(), &view);
    pane->SetPaintClient(&view);
    return pane;
}

// --- The view ---

CQorEditView::CQorEditView(QorMessageManager* bus, QWidget* parent)
    : QWidget(parent), bus_(bus), navigator_(std::make_unique<CQorViewNavigator>(*this, bus)),
      inputHost_(std::make_unique<CQorViewInputHost>(*this)),
      input_(std::make_unique<QorViewInput>(*inputHost_, inputHost_->Engine())) {
    setObjectName(QStringLiteral("CQorEditView"));
    setMinimumSize(16, 16);
    setFocusPolicy(Qt::StrongFocus);
    // Moves without a button reach the view too: the hover label, the status bar's position and
    // the idle cursor follow the pointer.
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Must follow the layout, as SetDrawing adds the pane to it. SetDrawing leaves a pane behind
    // whatever it is given, and UpdatePane and SetViewCursor use it without a null check.
    SetDrawing(nullptr);
    timer_.setInterval(kTimerMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &CQorEditView::OnTimer);
    timer_.start();
    if (bus_ != nullptr)
        bus_->AddClient(this);
}

// The queue, the bus and the state record may each hold a pointer to this view, so all three are
// cut before the widget goes.
CQorEditView::~CQorEditView() {
    QorViewRepaintQueue::Get().Forget(*this);
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
    Bind(nullptr);
}

// A record names one view at a time and the last one bound wins. The old record's pointer is
// cleared only if it is still this view: if a second view has been bound to the same record since,
// the first one letting go leaves that link alone. Null unbinds. The record is not owned.
void CQorEditView::Bind(QorViewState* state) {
    if (state_ != nullptr && state_->view == this)
        state_->view = nullptr;
    state_ = state;
    if (state_ != nullptr)
        state_->view = this;
}

void CQorEditView::SetViewType(int32_t type) {
    if (state_ != nullptr)
        state_->viewType = type;
}

void CQorEditView::SetViewIndex(int32_t index) {
    if (state_ != nullptr)
        state_->viewIndex = index;
}

// Swaps the pane. Null, or a drawing whose CreatePane answers null, gives the software pane, so
// the view ends up with one either way. The new widget knows nothing of the old one's settings, so
// mouse tracking and the current cursor are set again.
void CQorEditView::SetDrawing(CQorViewDrawing* drawing) {
    delete pane_;
    pane_ = drawing != nullptr ? drawing->CreatePane(*this) : nullptr;
    software_ = pane_ == nullptr;
    if (software_)
        pane_ = new SoftwarePane(*this, this);
    // Clicks on the pane give the view the focus.
    pane_->setFocusPolicy(Qt::NoFocus);
    pane_->setMouseTracking(true);
    pane_->setCursor(QorViewCursors::GetShape(cursor_));
    layout()->addWidget(pane_);
}

std::pair<int, int> CQorEditView::GetGLVersion() const {
    const auto* gl = dynamic_cast<const QOpenGLWidget*>(pane_);
    if (gl == nullptr || gl->context() == nullptr)
        return {0, 0};
    return {gl->context()->format().majorVersion(), gl->context()->format().minorVersion()};
}

QColor CQorEditView::BackgroundColor() {
    return SchemeColor(0, QColor(26, 26, 26));
}

QString CQorEditView::GetTitle() const {
    const QorGlobal* global = QorGlobal::Get();
    const QorViewEye eye = QorViewEye::Find(global != nullptr ? global->GetWorld() : nullptr, Record());
    return QString::fromUtf8(QorViewTitle::GetTitle(Record().viewType, eye).ToStdString());
}

// Goes by the engine's active view index, not by Qt focus, so a view stays active after the focus
// moves to a panel.
bool CQorEditView::IsActive() const {
    const QorGlobal* global = QorGlobal::Get();
    if (global == nullptr || global->GetEditingState() == nullptr)
        return false;
    return global->GetEditingState()->activeView == Record().viewIndex;
}

// Uses the size and eye stored by the last paint that drew the scene, so positions are worked out
// against that picture. After a resize or a camera move those two are old until PaintView has
// drawn again.
QorViewMath CQorEditView::GetViewMath() const {
    return QorViewMath(Record(), paintWidth_, paintHeight_, eye_);
}

void CQorEditView::PrepareSoftware(int width, int height) {
    pixelWidth_ = width;
    pixelHeight_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), SoftwarePixel(BackgroundColor()));
}

// Sets up both outputs, software over pixels_ and GL commands if a system is given, and hands them
// to QorPrimitivesChoice. The caller must have set paintWidth_, paintHeight_ and eye_ for this
// frame, and without a system must have called PrepareSoftware.
void CQorEditView::RunOverlayPass(QorDrawingSystem* system) {
    QorGlobal* global = QorGlobal::Get();
    if (global == nullptr)
        return;
    const QorViewState& record = Record();
    const QorViewMath math(record, paintWidth_, paintHeight_, eye_);
    const auto status = [this](const QorString& text, int32_t kind) {
        if (bus_ != nullptr)
            bus_->Send("CQorEditView", QOR_MESSAGE_STATUS_INFO, kind, reinterpret_cast<intptr_t>(&text));
    };
    QorSoftwarePrimitives software(pixels_.empty() ? nullptr : pixels_.data(), pixelWidth_, pixelHeight_, math, status);
    std::optional<QorGLViewPrimitives> commands;
    if (system != nullptr)
        commands.emplace(*system, math, status);
    QorPrimitivesChoice out(commands ? &*commands : nullptr, software, global->IsDirect3DAvailable(),
                            global->IsDirect3DOn());
    QorOverlayScene scene;
    scene.state = &record;
    scene.math = &math;
    QorStructGlobal* editing = global->GetEditingState();
    const QorDisplayFilter all;
    scene.showFilter = editing != nullptr ? &editing->showFilter : &all;
    scene.editingModifier = editing != nullptr ? editing->GetEditingModifier() : nullptr;
    scene.editing = editing;
    scene.grid = global->GetViewGrid();
    scene.scheme = global->GetColorScheme();
    scene.world = global->GetWorld();
    scene.selection = &global->GetSelection();
    scene.resources = &global->GetResourceManager();
    scene.view = this;
    scene.editorView = this;
    scene.bridge = global->GetActiveBridge();
    scene.isolation = QorViewIsolationOf(*global);
    scene.showHelperMeshes =
        global->GetPreferences() == nullptr || global->GetPreferences()->showLightCameraObjects != 0;
    // Both point at locals of this function, so they are valid only while DrawOverlays runs and
    // must be null again before the return.
    overlayOut_ = &out;
    overlayScene_ = &scene;
    QorOverlayPass(out, scene).DrawOverlays(gridTooLargeShown_);
    overlayOut_ = nullptr;
    overlayScene_ = nullptr;
}

// Runs in stages: settle pending repaints, show a render if there is one, otherwise refresh size,
// eye and matrices, draw the scene, then paint the layer. system is null for the software pane; a
// GL pane also takes the software branch when the engine has the device unavailable or switched
// off, or when BeginFrame fails.
void CQorEditView::PaintView(QWidget& pane, QorDrawingSystem* system) {
    QorGlobal* global = QorGlobal::Get();
    QorBusyGuard busy(global, QorGlobal::kBusyPainting);
    const int width = pane.width();
    const int height = pane.height();
    // A minimised pane: nothing to draw, and no maths over an empty client.
    if (width < 1 || height < 1)
        return;
    // This paint shows what there is now, so a repaint asked before it is done with; not so
    // inside a command line, whose later statements still change what the views show.
    QorViewRepaintQueue& queue = QorViewRepaintQueue::Get();
    if (!queue.IsHeld())
        queue.Forget(*this);
    const QorViewState& record = Record();
    if (global != nullptr)
        global->GetEventLog().AddEvent(QorEvent(QOR_EVENT_REDRAW, 0,
                                                QorViewTitle::GetRedrawSource(record.viewIndex, record.viewType),
                                                QorString(("Frame: " + std::to_string(frameCounter_)).c_str()), ""));

    // A render (running, or finished and not redrawn over since) owns the picture: show the
    // software buffer as it stands, under the layer. A new size drops a finished one.
    if (renderShown_ && (width != pixelWidth_ || height != pixelHeight_))
        renderShown_ = false;
    if (IsShowingRender()) {
        QPainter painter(&pane);
        if (!pixels_.empty())
            painter.drawImage(0, 0,
                              QImage(reinterpret_cast<const uchar*>(pixels_.data()), pixelWidth_, pixelHeight_,
                                     QImage::Format_ARGB32));
        PaintLayer(painter, width, height, 0.0);
        return;
    }

    QElapsedTimer clock;
    clock.start();
    const bool gl = system != nullptr && global != nullptr && global->IsDirect3DAvailable() && global->IsDirect3DOn();
    const bool editing = IsEditing(global);
    const bool laserCapture = record.laserOverlay != 0 && record.shadingMode <= 2;
    // Stored before any drawing because RunOverlayPass and GetViewMath build their maths from
    // these members.
    paintWidth_ = width;
    paintHeight_ = height;
    eye_ = QorViewEye::Find(global != nullptr ? global->GetWorld() : nullptr, record);
    if (state_ != nullptr)
        QorViewMath::UpdateViewMatrices(*state_, eye_, width, height);

    bool drew = false;
    bool picture = false;
    if (gl && system->BeginFrame()) {
        const QorViewLighting lighting =
            QorViewLighting::Compute(global->GetWorld(), &global->GetSelection(), record,
                                     QorViewMath(record, width, height, eye_).GetViewDirection());
        if (!(record.shadingMode == 4 && !editing))
            QorViewSceneSetup::SetupAmbient(*system, lighting);
        system->markerLength = 16.0 * record.zoom.x;
        RunOverlayPass(system);
        QorViewSceneSetup::SetupScene(*system, record, lighting, width, height, editing);
        // With the laser overlay on, in shading modes up to 2, the frame is read back into the
        // pixel buffer and painted below as an image instead of being presented. PrepareSoftware
        // comes first because CaptureView writes into a buffer that must already have the pane's
        // size.
        if (laserCapture) {
            PrepareSoftware(width, height);
            system->CaptureView(reinterpret_cast<uint8_t*>(pixels_.data()), width, height, false);
            picture = true;
        } else {
            system->PresentView(record.viewIndex, dynamic_cast<QOpenGLWidget*>(&pane), 0, 0, width - 4, height - 4);
        }
        // Must come before the QPainter below opens on the same pane, as it paints there with GL
        // too.
        HandOverToPainter(*system);
        drew = true;
    } else {
        PrepareSoftware(width, height);
        RunOverlayPass(nullptr);
        picture = true;
        drew = true;
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;

    QPainter painter(&pane);
    if (picture)
        painter.drawImage(QRect(0, 0, width, height), QImage(reinterpret_cast<const uchar*>(pixels_.data()),
                                                             pixelWidth_, pixelHeight_, QImage::Format_ARGB32));
    PaintLayer(painter, width, height, seconds);
    // Counted after the layer, so the redraw event and the title strip of one paint carry the same
    // number. Paints that show a render have returned earlier and are not counted.
    if (drew)
        ++frameCounter_;
}

// Paints what lies over the picture, from the title strip first to the hover label last, so a
// later item covers an earlier one. A render on show gets the same layer as a drawn frame.
void CQorEditView::PaintLayer(QPainter& painter, int width, int height, double seconds) {
    const QColor text = SchemeColor(1, Qt::black);
    const QString frames = QString::fromUtf8(QorViewTitle::GetFrameText(frameCounter_, seconds, rate_).ToStdString());
    QorViewStrip::DrawTitleStrip(painter, width, text, GetTitle(), frames, interaction_);
    const QorGlobal* global = QorGlobal::Get();
    const QorStructGlobal* editing = global != nullptr ? global->GetEditingState() : nullptr;
    if (editing != nullptr && editing->pickPending != 0)
        QorViewStrip::DrawPrompt(painter, height, text, QString::fromUtf8(editing->pickPrompt.ToStdString()));
    if (interaction_ == kRegionWaiting)
        QorViewStrip::DrawPrompt(painter, height, text, QStringLiteral("Please select a rectangle to render..."));
    QorViewStrip::DrawFrameBorder(painter, width, height, IsActive());
    if (interaction_ == kSelectRectangle || interaction_ == kRegionDragging) {
        const QColor color =
            Record().shadingMode == 4 && !IsEditing(global) ? QColor(Qt::white) : SchemeColor(2, Qt::black);
        QorViewStrip::DrawDragRectangle(painter, interaction_ == kSelectRectangle ? selection_ : region_, color);
    }
    const bool tooltips =
        global == nullptr || global->GetPreferences() == nullptr || global->GetPreferences()->viewTooltips != 0;
    if (hoverShown_ && tooltips)
        QorViewStrip::DrawHoverLabel(painter, width, hoverPoint_.x(), hoverPoint_.y(), hoverLabel_);
}

// A frozen view ignores an unforced call entirely, so a render it shows stays up. Otherwise the
// finished render gives way and a repaint is queued, not done here. From another thread the
// request is posted to the view's own; Qt drops the posted call if the view is destroyed first.
void CQorEditView::Redraw(bool force) {
    if (Record().freeze != 0 && !force)
        return;
    renderShown_ = false;
    if (QThread::currentThread() == thread())
        QorViewRepaintQueue::Get().Request(*this);
    else
        QMetaObject::invokeMethod(
            this, [this] { QorViewRepaintQueue::Get().Request(*this); }, Qt::QueuedConnection);
}

// Only asks Qt for a paint event. Unlike Redraw it does not look at freeze and leaves a shown
// render in place.
void CQorEditView::UpdatePane() {
    pane_->update();
}

// --- Cursors ---

void CQorEditView::SetViewCursor(int index) {
    if (index < 0 || index >= QorViewCursors::kCount || index == cursor_)
        return;
    cursor_ = index;
    pane_->setCursor(QorViewCursors::GetShape(index));
}

void CQorEditView::UpdateToolCursor(bool overNode) {
    const QorGlobal* global = QorGlobal::Get();
    const int32_t tool =
        global != nullptr && global->GetEditingState() != nullptr ? global->GetEditingState()->GetTool() : 0;
    int index = 0;
    switch (tool) {
    case 0:
        index = overNode ? 1 : 0;
        break;
    case 1:
        index = 5;
        break;
    case 2:
        index = 7;
        break;
    case 3:
        index = 6;
        break;
    case 4:
        index = 8;
        break;
    default:
        // Tools 5 to 24 map onto cursors 9 to 28, so tool 12 gets cursor 16; a tool outside the
        // known range falls back to 0.
        index = tool >= 5 && tool <= 24 ? tool + 4 : 0;
        break;
    }
    SetViewCursor(index);
}

bool CQorEditView::IsOwnCursor() const {
    return (cursor_ >= 0 && cursor_ <= 28) || cursor_ == 40 || cursor_ == 41;
}

// --- Hover label ---

void CQorEditView::BeginHover(const QString& label, int x, int y) {
    hoverLabel_ = label;
    hoverTicks_ = 0;
    hoverPending_ = true;
    hoverPoint_ = QPoint(x, y);
    previousPointer_ = QPoint(x, y);
}

void CQorEditView::EndHover() {
    // Remembered before the flags are cleared, so a repaint is asked only if a label was on
    // screen.
    const bool shown = hoverShown_;
    hoverLabel_.clear();
    hoverPending_ = false;
    hoverShown_ = false;
    if (shown)
        Redraw(false);
}

// Movement of up to 8 pixels on each axis counts as resting. Farther than that hides a label on
// show and restarts the count from the new point: with the hover at (100, 50), moving to (108, 50)
// changes nothing, while (109, 50) sets the ticks to 0. hoverPending_ stays set, so the label can
// come back 10 ticks later.
void CQorEditView::PointerMoved(int x, int y) {
    if (std::abs(x - hoverPoint_.x()) > kHoverDistance || std::abs(y - hoverPoint_.y()) > kHoverDistance) {
        if (hoverPending_ && hoverTicks_ > kHoverShowTick - 1 && hoverShown_) {
            hoverShown_ = false;
            Redraw(false);
        }
        hoverTicks_ = 0;
        hoverPoint_ = QPoint(x, y);
    }
    previousPointer_ = QPoint(x, y);
}

void CQorEditView::OnTimer() {
    if (!hoverPending_)
        return;
    ++hoverTicks_;
    if (hoverTicks_ == kHoverShowTick) {
        // The pointer as the last mouse move left it, against where the count started.
        if (std::abs(previousPointer_.x() - hoverPoint_.x()) <= kHoverDistance &&
            std::abs(previousPointer_.y() - hoverPoint_.y()) <= kHoverDistance) {
            hoverPoint_ = previousPointer_;
            hoverShown_ = true;
        } else {
            hoverPending_ = false;
            hoverShown_ = false;
        }
        Redraw(false);
    } else if (hoverTicks_ >= kHoverRemoveTick) {
        // Tick 40 ends the hover for good: with hoverPending_ off the timer stops counting, and
        // resting longer does not bring the label back; the next BeginHover can.
        hoverPending_ = false;
        hoverShown_ = false;
        Redraw(false);
    }
}

// --- Focus and bus ---

void CQorEditView::SendFocus(bool focused) {
    if (bus_ != nullptr)
        bus_->Send("CQorEditView", QOR_MESSAGE_STATUS_FOCUS, 1, reinterpret_cast<intptr_t>(&focused));
}

void CQorEditView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    QorGlobal* global = QorGlobal::Get();
    QorStructGlobal* editing = global != nullptr ? global->GetEditingState() : nullptr;
    // Taking the focus makes this view the active one. The previous record is looked up before the
    // index is overwritten, and both redraws are forced so that a frozen view too shows its
    // changed border.
    if (editing != nullptr && state_ != nullptr && editing->activeView != state_->viewIndex) {
        const QorViewState* previous = global->GetViewState(editing->activeView);
        editing->activeView = state_->viewIndex;
        if (previous != nullptr && previous->view != nullptr && previous->view != this)
            previous->view->Redraw(true);
        Redraw(true);
    }
    SendFocus(true);
}

void CQorEditView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A drag whose grab went with the focus must not leave the pointer hidden.
    navigator_->Cancel();
    if (IsActive())
        SendFocus(false);
}

// --- Mouse ---

// A pick request and a render region take the left press before navigation; the navigator
// takes title-button and Alt drags; everything else is the input controller's. Positions are
// logical pixels.
void CQorEditView::mousePressEvent(QMouseEvent* event) {
    // Lives until the handler returns by whichever path, so repaint requests made by code the
    // event sets off fall within one scope.
    const QorViewRepaintQueue::Scope oneRepaint;
    const QPoint p = event->position().toPoint();
    const int32_t flags = CQorViewInputHost::Flags(event->modifiers());
    // The engine is fetched anew for each event, so the controller works with the one the host
    // answers now. It has to be set before TakesLeftPressFirst is asked.
    input_->SetEngine(inputHost_->Engine());
    if (event->button() == Qt::LeftButton && input_->TakesLeftPressFirst(p.y())) {
        input_->OnLButtonDown(flags, p.x(), p.y());
        return;
    }
    if (navigator_->Press(*event))
        return;
    switch (event->button()) {
    case Qt::LeftButton:
        input_->OnLButtonDown(flags, p.x(), p.y());
        break;
    case Qt::MiddleButton:
        input_->OnMButtonDown(flags, p.x(), p.y());
        break;
    case Qt::RightButton:
        input_->OnRButtonDown(flags, p.x(), p.y());
        break;
    default:
        QWidget::mousePressEvent(event);
        break;
    }
}

void CQorEditView::mouseMoveEvent(QMouseEvent* event) {
    const QorViewRepaintQueue::Scope oneRepaint;
    if (navigator_->Move(*event))
        return;
    const QPoint p = event->position().toPoint();
    PointerMoved(p.x(), p.y());
    input_->SetEngine(inputHost_->Engine());
    input_->OnMouseMove(CQorViewInputHost::Flags(event->modifiers()), p.x(), p.y());
}

void CQorEditView::mouseReleaseEvent(QMouseEvent* event) {
    const QorViewRepaintQueue::Scope oneRepaint;
    // The navigator is asked first so that a drag it took on the press ends there, without the
    // controller seeing a release for a press it never got.
    if (navigator_->Release(*event))
        return;
    const QPoint p = event->position().toPoint();
    const int32_t flags = CQorViewInputHost::Flags(event->modifiers());
    input_->SetEngine(inputHost_->Engine());
    switch (event->button()) {
    case Qt::LeftButton:
        input_->OnLButtonUp(flags, p.x(), p.y());
        break;
    case Qt::MiddleButton:
        input_->OnMButtonUp(flags, p.x(), p.y());
        break;
    case Qt::RightButton:
        input_->OnRButtonUp(flags, p.x(), p.y());
        break;
    default:
        QWidget::mouseReleaseEvent(event);
        break;
    }
}

// The second press of a double click comes as the double click alone.
void CQorEditView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QorViewRepaintQueue::Scope oneRepaint;
    const QPoint p = event->position().toPoint();
    const int32_t flags = CQorViewInputHost::Flags(event->modifiers());
    input_->SetEngine(inputHost_->Engine());
    switch (event->button()) {
    case Qt::LeftButton:
        input_->OnLButtonDblClk(flags, p.x(), p.y());
        break;
    case Qt::MiddleButton:
        input_->OnMButtonDblClk(flags, p.x(), p.y());
        break;
    case Qt::RightButton:
        input_->OnRButtonDblClk(flags, p.x(), p.y());
        break;
    default:
        QWidget::mouseDoubleClickEvent(event);
        break;
    }
}

void CQorEditView::keyPressEvent(QKeyEvent* event) {
    const QorViewRepaintQueue::Scope oneRepaint;
    const int32_t key = QorQtKeyMap::ToVirtualKey(event->key(), event->modifiers());
    if (key < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    input_->SetEngine(inputHost_->Engine());
    // A held key repeats with a count of 2 while its first press has 1, so the controller can tell
    // them apart.
    input_->OnKeyDown(key, event->isAutoRepeat() ? 2 : 1, CQorViewInputHost::Flags(event->modifiers()));
}

void CQorEditView::keyReleaseEvent(QKeyEvent* event) {
    const QorViewRepaintQueue::Scope oneRepaint;
    const int32_t key = QorQtKeyMap::ToVirtualKey(event->key(), event->modifiers());
    if (key < 0) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    input_->SetEngine(inputHost_->Engine());
    input_->OnKeyUp(key, 1, CQorViewInputHost::Flags(event->modifiers()));
}

int CQorEditView::OnMessage(int32_t id, int32_t param, intptr_t data) {
    // data is the deleted node's id. Only the id that the present view type looks through is
    // compared: a camera view with cameraNodeId 12 drops to the front view with id -1 when node 12
    // goes, while a front view is left alone. No repaint is asked here, and the answer is 0 either
    // way.
    if (id == QOR_MESSAGE_WORLD_NODE_DELETED && state_ != nullptr) {
        const auto node = static_cast<int32_t>(data);
        int32_t* shown = nullptr;
        if (state_->viewType == QorViewState::kTypeCamera)
            shown = &state_->cameraNodeId;
        else if (state_->viewType == QorViewState::kTypeSpotlight)
            shown = &state_->lightNodeId;
        else if (state_->viewType == QorViewState::kTypeOrbit)
            shown = &state_->orbitNodeId;
        if (shown != nullptr && *shown == node) {
            *shown = -1;
            state_->viewType = QorViewState::kTypeFront;
        }
        return 0;
    }
    if (id == QOR_MESSAGE_UI_REFRESH || id == QOR_MESSAGE_UI_VIEW_UPDATE) {
        Redraw(false);
        return 1;
    }
    return 0;
}
