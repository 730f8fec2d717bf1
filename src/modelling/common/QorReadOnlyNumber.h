#pragma once

#include <QLineEdit>

// A number the page shows but the user cannot edit or tab into, named (when a name is given) so
// tests and the smoke run find it.
inline QLineEdit* QorReadOnlyNumber(QWidget* parent, const char* name = nullptr) {
    auto* field = new QLineEdit(parent);
    if (name != nullptr)
        field->setObjectName(name);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignRight);
    return field;
}
