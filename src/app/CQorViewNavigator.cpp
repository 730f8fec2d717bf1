/*
 * Carries a navigation drag from press to release. Press asks drag_ whether the button begins one
 * and, if so, grabs the mouse; Move turns a step into a pan, rotation or zoom on the view's
 * record; Release and Cancel both end in Finish, which gives the grab back. A drag with title set
 * also hides the pointer and changes the interaction state, while the other kind only changes the
 * cursor. The navigation calls back through Redraw and Send.
 */
#include "app/CQorViewNavigator.h"

#include "app/CQorEditView.h"
#include "core/QorMessageManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorStructGlobal.h"
#include "viewport/QorViewCursors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace {

// Another button, such as a side button, gives nullopt; Press and Release then answer false and
// leave the event to their caller.
std::optional<QorNavigationDrag::Button> ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return QorNavigationDrag::kLeft;
    case Qt::MiddleButton:
        return QorNavigationDrag::kMiddle;
    case Qt::RightButton:
        return QorNavigationDrag::kRight;
    default:
        return std::nullopt;
    }
}

QorPoint ToPoint(const QPoint& p) {
    return {p.x(), p.y()};
}

QorStructGlobal* EditingState() {
    const QorGlobal* global = QorGlobal::Get();
    return global != nullptr ? global->GetEditingState() : nullptr;
}

} // namespace

CQorViewNavigator::CQorViewNavigator(CQorEditView& view, QorMessageManager* bus) : view_(view), bus_(bus) {}

bool CQorViewNavigator::Press(const QMouseEvent& event) {
    const std::optional<QorNavigationDrag::Button> button = ButtonOf(event.button());
    if (!button || view_.GetViewState() == nullptr)
        return false;
    const QorNavigationDrag::Press press =
        drag_.BeginPress(*button, ToPoint(event.position().toPoint()), ToPoint(event.globalPosition().toPoint()),
                         view_.width(), event.modifiers().testFlag(Qt::AltModifier),
                         view_.GetInteractionState() == CQorEditView::kIdle, view_.IsOwnCursor());
    if (press.kind == QorNavigationDrag::kNone)
        return false;
    // Finish branches on the same flag of the release, so what is changed in one branch here has
    // to be put back in the matching branch there.
    if (press.title) {
        view_.SetInteractionState(press.interactionState);
        view_.GetPane()->setCursor(Qt::BlankCursor);
        view_.grabMouse(QCursor(Qt::BlankCursor));
        // The pressed button shows sunken.
        view_.Redraw(true);
    } else {
        view_.SetViewCursor(press.cursor);
        view_.grabMouse();
        // Both factors go back to 1.0 only when the drag asks for it; without an editing state the
        // drag starts all the same.
        if (QorStructGlobal* editing = EditingState(); editing != nullptr && press.resetTotals) {
            editing->secondScaleFactor = 1.0;
            editing->scaleFactor = 1.0;
        }
    }
    return true;
}

// The answer points into the caller's storage and is valid only as long as that is. A set work
// area comes before the platform test, so it counts on Wayland too. The screen's area is passed as
// position and size: columns 0 to 1919 give left 0 and width 1920.
const QorScreenArea* CQorViewNavigator::WorkArea(QorScreenArea& storage) const {
    if (workArea_) {
        storage = *workArea_;
        return &storage;
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || view_.screen() == nullptr)
        return nullptr;
    const QRect area = view_.screen()->availableGeometry();
    storage = {area.left(), area.top(), area.width(), area.height()};
    return &storage;
}

bool CQorViewNavigator::Move(const QMouseEvent& event) {
    if (!drag_.IsActive())
        return false;
    QorScreenArea storage;
    const QorNavigationDrag::Step step =
        drag_.Move(ToPoint(event.position().toPoint()), ToPoint(event.globalPosition().toPoint()),
                   ToPoint(view_.mapToGlobal(QPoint(0, 0))), WorkArea(storage));
    // The pointer is moved before the view state is tested, so a wrap happens even when there is
    // no record to navigate.
    if (step.wrapped && view_.screen() != nullptr)
        QCursor::setPos(view_.screen(), step.wrapTo.x, step.wrapTo.y);
    QorViewState* state = view_.GetViewState();
    // The move still belongs to the drag, so the caller is told it was taken.
    if (state == nullptr)
        return true;
    const QorGlobal* global = QorGlobal::Get();
    // Built anew for each move, so it works with the world, editing state and view size of the
    // moment; the first two may be null.
    QorViewNavigation navigation(*state, global != nullptr ? global->GetWorld() : nullptr, EditingState(), *this,
                                 view_.width(), view_.height());
    switch (step.kind) {
    case QorNavigationDrag::kPan:
        navigation.Pan(step.dx, step.dy, step.totalDx, step.totalDy);
        break;
    case QorNavigationDrag::kRotate:
        // Shift is read at each move, so pressing or letting go of it in mid-drag takes effect
        // from the next move.
        navigation.Rotate(step.dx, step.dy, event.modifiers().testFlag(Qt::ShiftModifier));
        break;
    case QorNavigationDrag::kZoom:
        navigation.Zoom(step.dx, step.dy);
        break;
    default:
        break;
    }
    return true;
}

bool CQorViewNavigator::Release(const QMouseEvent& event) {
    const std::optional<QorNavigationDrag::Button> button = ButtonOf(event.button());
    if (!button)
        return false;
    const QorNavigationDrag::Release release = drag_.EndPress(*button, event.modifiers().testFlag(Qt::ControlModifier));
    // A release that does not end the drag leaves the grab and cursor as they are and is reported
    // as not taken.
    if (!release.ended)
        return false;
    Finish(release);
    return true;
}

// There is no mouse event to ask here, so Ctrl comes from the application's keyboard state. A call
// that ends no drag leaves the widget alone.
void CQorViewNavigator::Cancel() {
    const QorNavigationDrag::Release release =
        drag_.Cancel(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    if (release.ended)
        Finish(release);
}

void CQorViewNavigator::Finish(const QorNavigationDrag::Release& release) {
    view_.releaseMouse();
    if (release.title) {
        view_.SetInteractionState(CQorEditView::kIdle);
        if (view_.screen() != nullptr)
            QCursor::setPos(view_.screen(), release.restorePointer.x, release.restorePointer.y);
        // Press blanked the pane's cursor without setting the view's cursor index, so the index
        // still tells which shape to bring back.
        view_.GetPane()->setCursor(QorViewCursors::GetShape(view_.GetViewCursor()));
        view_.Redraw(true);
    } else {
        view_.SetViewCursor(release.cursor);
    }
}

void CQorViewNavigator::Redraw() {
    view_.Redraw(false);
}

// Without a bus the message is dropped and the navigation goes on.
void CQorViewNavigator::Send(int32_t id, int32_t param, intptr_t data) {
    if (bus_ != nullptr)
        bus_->Send("CQorEditView", id, param, data);
}
