#pragma once

#include "modelling/common/QorReadOnlyNumber.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <cstdint>

// The small controls every page of the curves editor builds: read-only number fields and plain
// buttons, named after their captions (and ids) so tests and the smoke run find them.
namespace QorCurvesPageControls {

inline QLineEdit* ReadOnlyNumber(QWidget* parent, const char* name) {
    return QorReadOnlyNumber(parent, name);
}

inline QPushButton* Button(QWidget* parent, const char* caption, int32_t id) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString("%1 %2").arg(caption).arg(id));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

} // namespace QorCurvesPageControls
