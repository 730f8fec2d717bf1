/*
 * Changes a controller's number with the mouse, on a button split into an upper half that raises
 * it and a lower half that lowers it. Press opens a gesture and picks its mode: a held half steps
 * at once and then by timer, leaving that half up or down turns it into a drag, and the right
 * button waits for its release to reset. The writes go straight to the variable's address through
 * AddToValue or WriteReset, each followed by a notification. EndGesture closes the gesture however
 * it ends, so listeners can group the writes between its start and end notifications.
 */
#include "ui/controls/CQorGliderControl.h"

#include "core/QorConfigRecords.h"
#include "core/QorController.h"
#include "core/QorMath.h"
#include "engine/QorGlobal.h"
#include "raster/QorNavigationDrag.h"
#include "ui/controls/QorActiveViewFocus.h"
#include "ui/controls/QorControlNotification.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Asked at each middle-button press, so a changed preference counts from the next gesture. Without
// a global object or preferences, the default of a fresh record is used.
int CoarseMultiplier() {
    const QorGlobal* global = QorGlobal::Get();
    if (global != nullptr && global->GetPreferences() != nullptr)
        return global->GetPreferences()->gliderAcceleration;
    return QorStructPreferences().gliderAcceleration;
}

// The whole part of a delta; a sum of small steps that misses an integer by rounding noise
// counts as that integer, so a hundred moves of 0.01 make one.
double WholePart(double delta) {
    const double nearest = std::round(delta);
    if (std::fabs(delta - nearest) < 1e-9)
        return nearest;
    // Cutting toward zero treats both directions alike: 2.7 gives 2 and -2.7 gives -2, and the
    // caller keeps 0.7 or -0.7.
    return std::trunc(delta);
}

// Lower bound first, so a maximum below the minimum wins.
double Clamp(double value, double minimum, double maximum) {
    // With minimum 10 and maximum 5, a 7 becomes 10 and then 5; std::clamp is undefined for such
    // limits.
    if (value < minimum)
        value = minimum;
    if (value > maximum)
        value = maximum;
    return value;
}

int32_t ToInt32(double value) {
    // Converting NaN or a value beyond the int32 range is undefined in C++, so both are dealt with
    // before the cast.
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

// Wayland does not let a program place the pointer freely, and the offscreen and minimal platforms
// have no real one; drags there go on without wrapping.
bool CanMovePointer(const QWidget& widget) {
    const QString platform = QGuiApplication::platformName();
    return widget.screen() != nullptr && !platform.startsWith(QLatin1String("wayland")) &&
           platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void DrawArrow(QPainter& painter, const QRect& r, bool up, const QColor& color) {
    const int h = r.height();
    const int w = r.width();
    // The width is made odd so that rows shrinking by two pixels end in a one-pixel tip: 7, 5, 3,
    // 1.
    const int n = (std::min({h, w, 7}) / 2) * 2 + 1;
    const int x = (r.left() + r.right() + 1) / 2 - n / 2;
    // Drawing starts at the wide base and goes toward the tip. In rows 0 to 9 an up arrow of width
    // 7 starts at 6 and ends at 3, a down arrow the other way round, so both are centred.
    int y = up ? (r.top() + r.bottom() + 1) / 2 + n / 4 : (r.top() + r.bottom()) / 2 - n / 4;
    for (int width = n; width >= 1; width -= 2) {
        painter.fillRect(QRect(x + (n - width) / 2, y, width, 1), color);
        y += up ? -1 : 1;
    }
}

} // namespace

CQorGliderControl::CQorGliderControl(QWidget* parent, int32_t id) : QWidget(parent) {
    // Send reads the id back from this property for every notification.
    setProperty("controlId", id);
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    repeat_.setSingleShot(false);
    connect(&repeat_, &QTimer::timeout, this, &CQorGliderControl::RepeatStep);
}

// A control deleted in mid-gesture still reports the end, so that a start does not stay open. The
// focus is left alone.
CQorGliderControl::~CQorGliderControl() {
    if (pressed_)
        EndGesture(false);
}

void CQorGliderControl::SetSteps(double dragStep, double clickStep) {
    dragStep_ = dragStep;
    clickStep_ = clickStep;
}

void CQorGliderControl::Redraw() {
    update();
}

void CQorGliderControl::Send(int code) {
    emit Notify(property("controlId").toInt(), code);
}

// Looked up anew for each write, so no address outlives a change of controller. A typed kind needs
// the value type and the storage to agree, since the kind decides which pointer cast is used; any
// other pairing becomes kOther, through which nothing is written.
CQorGliderControl::Target CQorGliderControl::GetTarget() const {
    Target target;
    const QorController* controller = GetController();
    if (controller == nullptr || controller->GetVariable().IsNull())
        return target;
    target.address = controller->GetVariable().GetAddress();
    target.minimum = controller->GetMinimum();
    target.maximum = controller->GetMaximum();
    const QorControllerVariable::Storage storage = controller->GetVariable().GetStorage();
    target.kind = Target::kOther;
    if (controller->GetValueType() == QorController::kTypeInt && storage == QorControllerVariable::Storage::Int32)
        target.kind = Target::kInt;
    else if (controller->GetValueType() == QorController::kTypeFloat &&
             storage == QorControllerVariable::Storage::Float)
        target.kind = Target::kFloat;
    else if (controller->GetValueType() == QorController::kTypeDouble &&
             storage == QorControllerVariable::Storage::Double)
        target.kind = Target::kDouble;
    return target;
}

void CQorGliderControl::RequestKey() {
    if (GetController() != nullptr)
        GetController()->RequestKeyOnExchange();
}

void CQorGliderControl::AddToValue(double delta) {
    const Target target = GetTarget();
    if (target.kind == Target::kNone)
        return;
    switch (target.kind) {
    case Target::kInt: {
        auto& value = *static_cast<int32_t*>(target.address);
        const double whole = WholePart(delta);
        // A delta of 2.7 on 10 writes 12 and keeps 0.7 for the next mouse move. The remainder is
        // kept apart from the clamping, so whole steps lost at a limit do not pile up and turning
        // back acts at once.
        remainder_ = delta - whole;
        value =
            ToInt32(Clamp(static_cast<double>(value) + whole, std::trunc(target.minimum), std::trunc(target.maximum)));
        break;
    }
    case Target::kFloat: {
        auto& value = *static_cast<float*>(target.address);
        // Rounding comes before the clamp, so a limit with more than three decimals, such as
        // 1.2345, can still be reached exactly.
        const double sum = QorMath::RoundTo3Decimals(static_cast<double>(static_cast<float>(delta) + value));
        value = static_cast<float>(Clamp(sum, target.minimum, target.maximum));
        break;
    }
    case Target::kDouble: {
        auto& value = *static_cast<double*>(target.address);
        value = Clamp(QorMath::RoundTo3Decimals(value + delta), target.minimum, target.maximum);
        break;
    }
    default:
        break;
    }
    if (target.kind != Target::kOther)
        RequestKey();
    Send(QorControlNotification::kValueWritten);
}

// Writes the reset value as it is, without the controller's limits that AddToValue applies; for an
// int the fraction is cut off, 2.7 giving 2.
void CQorGliderControl::WriteReset() {
    const Target target = GetTarget();
    switch (target.kind) {
    case Target::kInt:
        *static_cast<int32_t*>(target.address) = ToInt32(std::trunc(resetValue_));
        break;
    case Target::kFloat:
        *static_cast<float*>(target.address) = static_cast<float>(resetValue_);
        break;
    case Target::kDouble:
        *static_cast<double*>(target.address) = resetValue_;
        break;
    default:
        break;
    }
    if (target.kind != Target::kNone && target.kind != Target::kOther)
        RequestKey();
    Send(QorControlNotification::kValueWritten);
}

void CQorGliderControl::Step() {
    if (mode_ == kUpHeld)
        AddToValue(clickStep_ * coarse_);
    else if (mode_ == kDownHeld)
        AddToValue(-clickStep_ * coarse_);
    Send(QorControlNotification::kValueWritten);
}

void CQorGliderControl::RepeatStep() {
    Step();
    // The first timeout ends the longer wait after the press; starting the timer again replaces
    // its interval with the repeat period.
    if (firstRepeat_) {
        firstRepeat_ = false;
        repeat_.start(kRepeatMs);
    }
}

void CQorGliderControl::Press(Qt::MouseButton button, QPoint point) {
    // One gesture at a time: a second button joins the one in progress.
    if (pressed_ || (button != Qt::LeftButton && button != Qt::MiddleButton && button != Qt::RightButton))
        return;
    pressed_ = true;
    button_ = button;
    last_ = point;
    remainder_ = 0.0;
    active_ = rect();
    // Nothing is written yet: moving off the control before the release, or pressing Escape,
    // leaves the value as it was.
    if (button == Qt::RightButton) {
        mode_ = kResetHeld;
        inside_ = true;
        Send(QorControlNotification::kGestureStart);
        setFocus(Qt::MouseFocusReason);
        update();
        return;
    }
    coarse_ = button == Qt::MiddleButton ? CoarseMultiplier() : 1.0;
    // At a height of 21 the upper half is rows 0 to 9 and the lower one 10 to 20. active_ shrinks
    // to the pressed half, and mouseMoveEvent starts a drag when the pointer leaves it vertically.
    const int half = height() / 2;
    if (point.y() < half) {
        active_.setBottom(half - 1);
        mode_ = kUpHeld;
    } else {
        active_.setTop(half);
        mode_ = kDownHeld;
    }
    if (DragCursorOnPress())
        setCursor(Qt::SizeVerCursor);
    // Sent before the first step, so that a listener knows of the gesture before any value
    // changes.
    Send(QorControlNotification::kGestureStart);
    Step();
    setFocus(Qt::MouseFocusReason);
    update();
    firstRepeat_ = true;
    repeat_.start(kFirstRepeatMs);
}

void CQorGliderControl::EndGesture(bool focus) {
    repeat_.stop();
    const bool wasPressed = pressed_;
    // The state is cleared before the focus moves: giving the focus away calls focusOutEvent,
    // which would otherwise end the same gesture a second time.
    mode_ = kIdle;
    pressed_ = false;
    button_ = Qt::NoButton;
    coarse_ = 1.0;
    unsetCursor();
    update();
    if (!wasPressed)
        return;
    if (focus && returnFocus_)
        QorFocusActiveView();
    Send(QorControlNotification::kGestureEnd);
}

void CQorGliderControl::mousePressEvent(QMouseEvent* event) {
    Press(event->button(), event->position().toPoint());
    event->accept();
}

// Qt sends a double click in place of the second press; without this, fast clicking would lose
// steps.
void CQorGliderControl::mouseDoubleClickEvent(QMouseEvent* event) {
    Press(event->button(), event->position().toPoint());
    event->accept();
}

void CQorGliderControl::Wrap(QPoint global) {
    if (!CanMovePointer(*this))
        return;
    const QRect area = screen()->availableGeometry();
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    QorPoint pointer{global.x(), global.y()};
    QorPoint press;
    // The pointer is in screen coordinates but the previous point is in the widget's, as last_ is;
    // the origin passed along relates the two.
    QorPoint previous{last_.x(), last_.y()};
    // Only the vertical wrap matters here; a drag along the edge must not jump sideways.
    const QorScreenArea vertical{area.left() - area.width(), area.top(), area.width() * 3, area.height()};
    if (!QorNavigationDrag::Wrap(vertical, {origin.x(), origin.y()}, pointer, press, previous))
        return;
    QCursor::setPos(screen(), global.x(), pointer.y);
    // Moves the reference point along with the pointer, so that the jump across the screen is not
    // taken for a drag of that length.
    last_.setY(previous.y);
}

void CQorGliderControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int previousY = last_.y();
    last_ = point;
    if (!pressed_)
        return;
    if (mode_ == kResetHeld) {
        // Only crossing the edge repaints; the release looks at inside_ to decide whether the
        // reset happens.
        const bool inside = active_.contains(point);
        if (inside != inside_) {
            inside_ = inside;
            update();
        }
        return;
    }
    // Leaving sideways does not count, and the stepping goes on. Once begun, a drag lasts until
    // the gesture ends, even if the pointer comes back.
    if (mode_ != kDragging && (point.y() < active_.top() || point.y() > active_.bottom())) {
        setCursor(Qt::SizeVerCursor);
        repeat_.stop();
        mode_ = kDragging;
        // A click's fraction of an int step is not carried into the drag.
        remainder_ = 0.0;
        update();
    }
    if (mode_ != kDragging)
        return;
    // Up is positive because y grows downwards. With a drag step of 0.25 on an int, 3 pixels up
    // give 0.75 and no change; 2 more give 0.5 + 0.75 = 1.25, so 1 is added and 0.25 kept. The
    // delta is taken before Wrap can move the pointer.
    const double delta = (previousY - point.y()) * dragStep_ * coarse_ + remainder_;
    Wrap(event->globalPosition().toPoint());
    AddToValue(delta);
}

void CQorGliderControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!pressed_ || event->button() != button_)
        return;
    // Written before EndGesture, so that the reset falls inside the gesture its listeners see.
    if (mode_ == kResetHeld && inside_)
        WriteReset();
    EndGesture(true);
}

void CQorGliderControl::keyPressEvent(QKeyEvent* event) {
    // Escape ends the gesture but does not take back steps already written.
    if (pressed_ && event->key() == Qt::Key_Escape) {
        EndGesture(true);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CQorGliderControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Another window taking the focus must still close the panel's undo record.
    if (pressed_)
        EndGesture(false);
}

void CQorGliderControl::hideEvent(QHideEvent* event) {
    // A hidden control may not see the release, and its timer would go on changing the value.
    if (pressed_)
        EndGesture(false);
    QWidget::hideEvent(event);
}

void CQorGliderControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colors = palette();
    const QColor arrow =
        isEnabled() ? colors.color(QPalette::ButtonText) : colors.color(QPalette::Disabled, QPalette::Text);
    bool upDown = false;
    bool downDown = false;
    if (isEnabled()) {
        // A drag shows both halves pressed, as does a reset for as long as its release would
        // count.
        upDown = mode_ == kDragging || (mode_ == kResetHeld && inside_) || mode_ == kUpHeld;
        downDown = mode_ == kDragging || (mode_ == kResetHeld && inside_) || mode_ == kDownHeld;
    }
    QRect client = rect();
    painter.fillRect(client, colors.color(QPalette::Button));
    // An odd width gives the odd-width arrow a true middle column.
    if (client.width() % 2 == 0)
        client.setLeft(client.left() + 1);
    // An odd height leaves one plain row between the halves: at 21 they take rows 0 to 9 and 11 to
    // 20.
    const int a = client.height() / 2;
    const QRect halves[2] = {QRect(client.left(), client.top(), client.width(), a),
                             QRect(client.left(), client.bottom() + 1 - a, client.width(), a)};
    const bool down[2] = {upDown, downDown};
    for (int i = 0; i < 2; ++i) {
        const QRect& r = halves[i];
        // Swapping the light and dark edges makes a half look sunken.
        const QColor light = down[i] ? colors.color(QPalette::Dark) : colors.color(QPalette::Light);
        const QColor dark = down[i] ? colors.color(QPalette::Light) : colors.color(QPalette::Dark);
        painter.setPen(light);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(dark);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        DrawArrow(painter, r.adjusted(1, 1, -1, -1), i == 0, arrow);
    }
}
