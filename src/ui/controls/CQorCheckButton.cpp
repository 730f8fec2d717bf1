/*
 * Draws a check box and turns mouse and space-bar input into toggles. Both kinds of input share
 * the pressed_ flag: a press arms it, and the matching release clears it and calls Toggle. Toggle
 * is the path that asks for a key and notifies, while SetChecked and SetCheck only change the
 * state and repaint, so a value set by the program sends no notification. Painting either leaves
 * everything to the style or draws the box, tick and caption in the widget's own colours.
 */
#include "ui/controls/CQorCheckButton.h"

#include "core/QorController.h"
#include "ui/controls/QorControlNotification.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

constexpr int kBox = 13;
constexpr int kGap = 4;

} // namespace

CQorCheckButton::CQorCheckButton(const QString& caption, QWidget* parent, int32_t id)
    : QWidget(parent), caption_(caption), back_(255, 255, 0), text_(0, 0, 255) {
    // Toggle reads the id back from this property for its notification.
    setProperty("controlId", id);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CQorCheckButton::SetChecked(bool checked) {
    checked_ = checked;
    update();
}

void CQorCheckButton::SetPlain(bool plain) {
    plain_ = plain;
    update();
}

void CQorCheckButton::Redraw() {
    update();
}

void CQorCheckButton::SetBackColor(const QColor& color) {
    back_ = color;
    update();
}

void CQorCheckButton::SetTextColor(const QColor& color) {
    text_ = color;
    update();
}

QSize CQorCheckButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // Box, gap and caption with 2 pixels to spare; the height never drops below 17, the box and 4
    // pixels.
    return {kBox + kGap + metrics.horizontalAdvance(caption_) + 2, std::max(kBox + 4, metrics.height() + 2)};
}

// The new state is stored before the key request and the notification, so a receiver that calls
// IsChecked sees the value after the click. A control without a controller still notifies.
void CQorCheckButton::Toggle() {
    SetChecked(!checked_);
    if (GetController() != nullptr)
        GetController()->RequestKeyOnChange();
    emit Notify(property("controlId").toInt(), QorControlNotification::kClicked);
}

void CQorCheckButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    event->accept();
}

// Qt delivers the second press of a quick pair as a double click. It arms the control like the
// first, so two quick clicks toggle twice.
void CQorCheckButton::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CQorCheckButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The flag is cleared before the position is tested, so a release outside also ends the press.
    const bool armed = pressed_;
    pressed_ = false;
    // Released elsewhere the press is forgotten; a stray release later must not toggle.
    if (armed && rect().contains(event->position().toPoint()))
        Toggle();
    event->accept();
}

void CQorCheckButton::keyPressEvent(QKeyEvent* event) {
    // A held space bar sends repeated press and release pairs. Ignoring the repeats here and in
    // keyReleaseEvent makes one long press toggle once, at the real release.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        pressed_ = true;
        return;
    }
    QWidget::keyPressEvent(event);
}

void CQorCheckButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        if (pressed_) {
            pressed_ = false;
            Toggle();
        }
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CQorCheckButton::focusOutEvent(QFocusEvent* event) {
    // The release may go to another widget once the focus is lost, so the press is dropped here.
    pressed_ = false;
    QWidget::focusOutEvent(event);
}

void CQorCheckButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The style draws box, tick, caption and focus by itself, without back_ and text_.
    if (plain_) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.text = caption_;
        option.state |= checked_ ? QStyle::State_On : QStyle::State_Off;
        if (pressed_)
            option.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
        return;
    }
    // Centres the box, so a height of 21 gives 4; a widget lower than the box starts at 0.
    const int top = std::max(0, (height() - kBox) / 2);
    const QRect box(0, top, kBox, kBox);
    painter.fillRect(box, back_);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = box;
    frame.lineWidth = 1;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
    if (checked_) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(isEnabled() ? palette().color(QPalette::WindowText) : palette().color(QPalette::Mid), 2));
        const QPointF points[3] = {QPointF(box.left() + 3, box.top() + 6.5), QPointF(box.left() + 5.5, box.top() + 9.5),
                                   QPointF(box.left() + 10, box.top() + 3.5)};
        painter.drawPolyline(points, 3);
    }
    // This also replaces the 2-pixel pen of the tick.
    painter.setPen(isEnabled() ? text_ : palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(QRect(kBox + kGap, 0, width() - kBox - kGap, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     caption_);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
