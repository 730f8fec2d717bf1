#include "ui/controls/CQorParameterEdit.h"

#include "core/QorController.h"
#include "ui/controls/QorControlNotification.h"

#include <QFocusEvent>

CQorParameterEdit::CQorParameterEdit(QWidget* parent, int32_t id)
    : QLineEdit(parent), back_(255, 255, 0), text_(0, 0, 255) {
    setProperty("controlId", id);
    ApplyColors();
    // textEdited, unlike textChanged, leaves out what an exchange writes into the field.
    connect(this, &QLineEdit::textEdited, this, [this] {
        edited_ = true;
        Send(QorControlNotification::kChanged);
    });
}

void CQorParameterEdit::SetText(const QorString& text) {
    setText(QString::fromUtf8(text.ToStdString()));
}

void CQorParameterEdit::Redraw() {
    update();
}

// A page showing its values again sets every field's colours: only a change repaints the field.
void CQorParameterEdit::SetBackColor(const QColor& color) {
    if (color == back_)
        return;
    back_ = color;
    ApplyColors();
}

void CQorParameterEdit::SetTextColor(const QColor& color) {
    if (color == text_)
        return;
    text_ = color;
    ApplyColors();
}

void CQorParameterEdit::ApplyColors() {
    QPalette colors = palette();
    colors.setColor(QPalette::Base, back_);
    colors.setColor(QPalette::Text, text_);
    setPalette(colors);
    update();
}

void CQorParameterEdit::Send(int code) {
    emit Notify(property("controlId").toInt(), code);
}

void CQorParameterEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    Send(QorControlNotification::kGestureStart);
}

void CQorParameterEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Committed here rather than on editingFinished, which fires on Enter and misses a field that
    // lost the focus unchanged.
    if (edited_ && GetController() != nullptr)
        GetController()->RequestKeyOnChange();
    edited_ = false;
    Send(QorControlNotification::kGestureEnd);
}
