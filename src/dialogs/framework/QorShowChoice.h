#pragma once

#include <QAbstractButton>
#include <QButtonGroup>

// The group shows the value's button chosen, or none for a value without a button; a button
// already shown as chosen is left alone.
inline void QorShowChoice(QButtonGroup& group, int value) {
    if (QAbstractButton* button = group.button(value)) {
        if (!button->isChecked())
            button->setChecked(true);
    } else if (QAbstractButton* checked = group.checkedButton()) {
        group.setExclusive(false);
        checked->setChecked(false);
        group.setExclusive(true);
    }
}
