#include "ui/QorDefaultButtons.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// Where Qt made a push button an auto default one: inside a dialog, up to its window.
bool InDialog(const QWidget* widget) {
    for (const QWidget* up = widget; up != nullptr; up = up->parentWidget()) {
        if (qobject_cast<const QDialog*>(up) != nullptr)
            return true;
        if (up->isWindow())
            break;
    }
    return false;
}

} // namespace

void QorDefaultButtons::Polishing(QObject* object) {
    // A page may be polished before it is put into its dialog: every button is made a plain one.
    auto* button = qobject_cast<QPushButton*>(object);
    if (button != nullptr && !button->isDefault())
        button->setAutoDefault(false);
}

bool QorDefaultButtons::PressingFocused(QObject* object, const QKeyEvent& event) {
    auto* button = qobject_cast<QPushButton*>(object);
    if (event.type() != QEvent::KeyPress || button == nullptr || !button->hasFocus() || !InDialog(button))
        return false;
    const bool plain = event.modifiers() == Qt::NoModifier ||
                       (event.modifiers() == Qt::KeypadModifier && event.key() == Qt::Key_Enter);
    if (!plain || (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter))
        return false;
    button->click();
    return true;
}
