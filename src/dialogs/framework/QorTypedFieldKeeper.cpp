#include "dialogs/framework/QorTypedFieldKeeper.h"

#include <QLineEdit>
#include <QWidget>

QorTypedFieldKeeper::QorTypedFieldKeeper(const QWidget& window) {
    // The window's own focus field: while the window is inactive it has committed already.
    auto* field = qobject_cast<QLineEdit*>(window.focusWidget());
    if (field == nullptr || !field->hasFocus() || !field->isModified() || field->isReadOnly())
        return;
    field_ = field;
    text_ = field->text();
    cursor_ = field->cursorPosition();
    selectionStart_ = field->selectionStart();
    selectionLength_ = field->selectedText().size();
}

QorTypedFieldKeeper::~QorTypedFieldKeeper() {
    QLineEdit* field = field_.data();
    if (field == nullptr || (field->text() == text_ && field->isModified()))
        return;
    // Written without the edit signal: the field's window hears of no edit the user did not make.
    field->setText(text_);
    field->setModified(true);
    if (selectionStart_ < 0 || selectionLength_ == 0)
        field->setCursorPosition(cursor_);
    else if (cursor_ == selectionStart_)
        field->setSelection(selectionStart_ + selectionLength_, -selectionLength_);
    else
        field->setSelection(selectionStart_, selectionLength_);
}
