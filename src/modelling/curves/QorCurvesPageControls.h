#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <cstdint>

// The small controls every page of the curves editor builds: read-only number fields and plain
// buttons, named after their captions (and ids) so tests and the smoke run find them.
namespace QorCurvesPageControls {

inline QLineEdit* ReadOnlyNumber(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignRight);
    return field;
}

inline QPushButton* Button(QWidget* parent, const char* caption, int32_t id) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString("%1 %2").arg(caption).arg(id));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

} // namespace QorCurvesPageControls
