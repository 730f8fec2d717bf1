#include "ui/CQorMenuBar.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>

CQorMenuBar::CQorMenuBar(QWidget* parent) : QMenuBar(parent) {}

QAction* CQorMenuBar::HeldTitle() const {
    QAction* current = activeAction();
    if (current == nullptr || !hasFocus())
        return nullptr;
    const QMenu* menu = current->menu();
    return menu != nullptr && menu->isVisible() ? nullptr : current;
}

void CQorMenuBar::ReleaseKeyboard() {
    if (!hasFocus())
        return;
    // Only Qt knows where the keyboard was before the bar took it, and its Escape is the one way to
    // give it back there. Handed to the bar's own handler, the key passes no filter of the program's.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QMenuBar::keyPressEvent(&escape);
    // Nothing had the keyboard before: the window takes it.
    if (hasFocus())
        clearFocus();
}

void CQorMenuBar::paintEvent(QPaintEvent* event) {
    QMenuBar::paintEvent(event);
    QAction* held = HeldTitle();
    if (held == nullptr)
        return;
    QStyleOptionMenuItem option;
    initStyleOption(&option, held);
    option.rect = actionGeometry(held);
    if (option.rect.isEmpty())
        return;
    option.state |= QStyle::State_Selected | QStyle::State_Sunken;
    QPainter painter(this);
    painter.setClipRect(option.rect);
    style()->drawControl(QStyle::CE_MenuBarItem, &option, &painter, this);
}
