#pragma once

#include <QList>
#include <QVariant>
#include <QWidget>

#include <cstdint>

namespace dialogs_test {

// The control of a dialog that carries that id, or null.
template <typename Widget> Widget* Control(QWidget& dialog, int32_t id) {
    for (Widget* widget : dialog.findChildren<Widget*>()) {
        if (widget->property("controlId").toInt() == id)
            return widget;
    }
    return nullptr;
}

} // namespace dialogs_test
