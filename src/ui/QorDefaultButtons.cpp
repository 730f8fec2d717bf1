#include "ui/QorDefaultButtons.h"

#include <QPushButton>

void QorDefaultButtons::Polishing(QObject* object) {
    auto* button = qobject_cast<QPushButton*>(object);
    if (button != nullptr && !button->isDefault())
        button->setAutoDefault(false);
}
