/*
 * Turns the input controller's calls into calls on one view and gathers the engine objects a
 * gesture works on. Interaction state, cursor index and rectangles are passed on to the view;
 * beside its view, this object remembers only the mouse grab, the hovered node and the last eye.
 * GetViewMath and Engine look the engine up anew at each call and still answer when the engine or
 * the view state is null.
 */
#include "app/CQorViewInputHost.h"

#include "app/CQorEditView.h"
#include "app/CQorViewMenus.h"
#include "engine/QorGlobal.h"
#include "raster/QorViewMath.h"
#include "scene/QorWorldNode.h"

#include <QRect>
#include <QString>

CQorViewInputHost::CQorViewInputHost(CQorEditView& view) : view_(view) {}

int32_t CQorViewInputHost::GetInteractionState() const {
    return view_.GetInteractionState();
}

void CQorViewInputHost::SetInteractionState(int32_t state) {
    view_.SetInteractionState(state);
}

int32_t CQorViewInputHost::GetViewCursor() const {
    return view_.GetViewCursor();
}

void CQorViewInputHost::SetViewCursor(int32_t index) {
    view_.SetViewCursor(index);
}

// Releases only a grab taken through here: a release without one, or a second in a row, does
// nothing, so a grab that other code took on the view is left alone.
void CQorViewInputHost::SetCapture(bool on) {
    if (on) {
        view_.grabMouse();
        captured_ = true;
    } else if (captured_) {
        view_.releaseMouse();
        captured_ = false;
    }
}

void CQorViewInputHost::Invalidate() {
    view_.Redraw(false);
}

// The corners go in as two points, so QRect takes right and bottom as the last pixels inside: left
// 10 and right 19 give right() 19 and width() 10.
void CQorViewInputHost::SetSelectionRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    view_.SetSelectionRectangle(QRect(QPoint(left, top), QPoint(right, bottom)));
}

void CQorViewInputHost::SetRegionRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    view_.SetRegionRectangle(QRect(QPoint(left, top), QPoint(right, bottom)));
}

void CQorViewInputHost::RenderView(bool selectedOnly, bool region) {
    view_.RenderView(selectedOnly, region);
}

// Acts only when the node differs from the last one, so moving within a node does not begin its
// hover again. Going straight from one node to another begins the new hover with no EndHover
// between.
void CQorViewInputHost::HoverNode(const QorWorldNode* node, int32_t x, int32_t y) {
    if (node == hovered_)
        return;
    hovered_ = node;
    if (node != nullptr)
        view_.BeginHover(QString::fromStdString(node->GetName().ToStdString()), x, y);
    else
        view_.EndHover();
}

// The result refers to eye_, so it must not outlive this host, and a later call changes the eye
// under a result still in use. Without a view state the eye keeps its last value and the static
// unbound state stands in.
QorViewMath CQorViewInputHost::GetViewMath() const {
    const QorGlobal* global = QorGlobal::Get();
    const QorViewState* state = view_.GetViewState();
    static const QorViewState unbound;
    if (state != nullptr)
        eye_ = QorViewEye::Find(global != nullptr ? global->GetWorld() : nullptr, *state);
    // Logical pixels, as the mouse positions are.
    return QorViewMath(state != nullptr ? *state : unbound, view_.width(), view_.height(), eye_);
}

QorEditorView* CQorViewInputHost::GetEditorView() {
    return &view_;
}

// Without an engine only the view's state is filled in. The members taken by address are set
// whenever an engine exists; the others can be null even then and need a test before use.
QorViewInputEngine CQorViewInputHost::Engine() const {
    QorViewInputEngine engine;
    engine.state = view_.GetViewState();
    QorGlobal* global = QorGlobal::Get();
    if (global == nullptr)
        return engine;
    engine.world = global->GetWorld();
    engine.resources = &global->GetResourceManager();
    engine.selection = &global->GetSelection();
    engine.history = &global->GetHistory();
    engine.editing = global->GetEditingState();
    engine.grid = global->GetViewGrid();
    engine.preferences = global->GetPreferences();
    engine.animation = global->GetAnimation();
    engine.bus = &global->GetBus();
    engine.bridge = global->GetActiveBridge();
    return engine;
}

// Modifiers other than these three are dropped: Shift with Ctrl and the keypad gives kShift |
// kCtrl, and none gives 0.
int32_t CQorViewInputHost::Flags(Qt::KeyboardModifiers modifiers) {
    int32_t flags = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags |= QorViewInput::kShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags |= QorViewInput::kCtrl;
    if (modifiers.testFlag(Qt::AltModifier))
        flags |= QorViewInput::kAlt;
    return flags;
}

void CQorViewInputHost::ShowContextMenu(int32_t flags, int32_t x, int32_t y) {
    CQorViewMenus::Show(view_, false, x, y);
}

void CQorViewInputHost::ShowSecondaryMenu(int32_t flags, int32_t x, int32_t y) {
    CQorViewMenus::Show(view_, true, x, y);
}
