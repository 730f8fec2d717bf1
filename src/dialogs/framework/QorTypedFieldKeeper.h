#pragma once

#include <QPointer>
#include <QString>

class QLineEdit;
class QWidget;

// Held across a refresh of a window: the field the user is typing in keeps its half-typed text,
// caret and selection, and still counts as edited, so it commits what the user typed when it loses
// the focus. A field that has the focus without an edit is refreshed like the others.
class QorTypedFieldKeeper {
public:
    explicit QorTypedFieldKeeper(const QWidget& window);
    ~QorTypedFieldKeeper();
    QorTypedFieldKeeper(const QorTypedFieldKeeper&) = delete;
    QorTypedFieldKeeper& operator=(const QorTypedFieldKeeper&) = delete;

private:
    QPointer<QLineEdit> field_;
    QString text_;
    int cursor_ = 0;
    int selectionStart_ = -1;
    int selectionLength_ = 0;
};
