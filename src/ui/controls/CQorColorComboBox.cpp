/*
 * Shows a parameter's text in a combo box and tells changes by the user from those made by the
 * program. A user's change sets edited_ and notifies at once, but the key request waits until the
 * focus leaves. Colours go through the widget's palette.
 */
#include "ui/controls/CQorColorComboBox.h"

#include "core/QorController.h"
#include "ui/controls/QorControlNotification.h"

#include <QLineEdit>

CQorColorComboBox::CQorColorComboBox(QWidget* parent, int32_t id)
    : QComboBox(parent), back_(255, 255, 0), text_(0, 0, 255) {
    setProperty("controlId", id);
    ApplyColors();
    connect(this, &QComboBox::activated, this, [this] { Changed(); });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        // Qt marks the line edit as modified when the user types and clears the mark when text is
        // set by code, so SetText does not count as an edit.
        if (lineEdit() != nullptr && lineEdit()->isModified())
            Changed();
    });
}

void CQorColorComboBox::Changed() {
    edited_ = true;
    emit Notify(property("controlId").toInt(), QorControlNotification::kChanged);
}

void CQorColorComboBox::SetText(const QorString& text) {
    const QString shown = QString::fromUtf8(text.ToStdString());
    // In a fixed list a text that is not found gives index -1, which leaves nothing selected.
    if (isEditable())
        setEditText(shown);
    else
        setCurrentIndex(findText(shown));
}

void CQorColorComboBox::Redraw() {
    update();
}

void CQorColorComboBox::SetBackColor(const QColor& color) {
    back_ = color;
    ApplyColors();
}

void CQorColorComboBox::SetTextColor(const QColor& color) {
    text_ = color;
    ApplyColors();
}

// Both pairs of roles are set because an editable box and a fixed list may be painted from
// different ones.
void CQorColorComboBox::ApplyColors() {
    QPalette colors = palette();
    colors.setColor(QPalette::Base, back_);
    colors.setColor(QPalette::Button, back_);
    colors.setColor(QPalette::Text, text_);
    colors.setColor(QPalette::ButtonText, text_);
    setPalette(colors);
    update();
}

void CQorColorComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    emit Notify(property("controlId").toInt(), QorControlNotification::kGestureStart);
}

void CQorColorComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (edited_ && GetController() != nullptr)
        GetController()->RequestKeyOnChange();
    // Cleared after the request, so the next visit asks for a key only after a new change.
    edited_ = false;
    emit Notify(property("controlId").toInt(), QorControlNotification::kGestureEnd);
}
