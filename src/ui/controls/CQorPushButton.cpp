/*
 * Turns a left press and its release into one click while the focus stays elsewhere. Press sets
 * held_ and grabs the mouse; the release, Escape, a focus change, hiding and the loss of the
 * active window all end the hold through EndHold, and the release alone goes on to emit the
 * signals.
 */
#include "ui/controls/CQorPushButton.h"

#include "ui/controls/QorControlNotification.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

CQorPushButton::CQorPushButton(const QString& text, QWidget* parent, int32_t id) : QPushButton(text, parent) {
    setProperty("controlId", id);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Given the focus in code: it goes back where it was.
        if (now == this && old != nullptr && old != this)
            old->setFocus(Qt::OtherFocusReason);
        // The button never keeps the focus, so the focus moving is the sign that the user went on to
        // something else while holding it.
        else if (held_)
            EndHold();
    });
}

CQorPushButton::~CQorPushButton() {
    // Cut here because QObject would drop the connection only after this class's members are gone,
    // while the base destructors can still move the focus.
    QObject::disconnect(focusWatch_);
}

// During a hold the look is just stored; EndHold applies it.
void CQorPushButton::SetPressedLook(bool pressed) {
    pressedLook_ = pressed;
    if (!held_)
        setDown(pressedLook_);
}

void CQorPushButton::Press() {
    held_ = true;
    setDown(true);
    // The grab brings the release here even when the pointer has left the button.
    if (isVisible())
        grabMouse();
}

void CQorPushButton::EndHold() {
    held_ = false;
    setDown(pressedLook_);
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void CQorPushButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    Press();
    event->accept();
}

void CQorPushButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a quick pair arrives as a double click; taken as a press, it gives a
    // second click.
    mousePressEvent(event);
}

void CQorPushButton::mouseMoveEvent(QMouseEvent* event) {
    // The held look stays wherever the pointer goes: the release clicks anyway.
    event->accept();
}

void CQorPushButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Read before EndHold clears it: a release after a cancelled hold must not click.
    const bool wasHeld = held_;
    EndHold();
    event->accept();
    if (!wasHeld)
        return;
    // The base handler is not called, so clicked is emitted by hand. The hold is over by now, so a
    // slot that calls SetPressedLook sees the look change at once.
    emit clicked(isChecked());
    emit Notify(property("controlId").toInt(), QorControlNotification::kClicked);
}

void CQorPushButton::keyPressEvent(QKeyEvent* event) {
    if (held_ && event->key() == Qt::Key_Escape) {
        EndHold();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CQorPushButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    if (held_)
        EndHold();
}

void CQorPushButton::hideEvent(QHideEvent* event) {
    if (held_)
        EndHold();
    QPushButton::hideEvent(event);
}

void CQorPushButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (held_ && event->type() == QEvent::ActivationChange && !isActiveWindow())
        EndHold();
}
