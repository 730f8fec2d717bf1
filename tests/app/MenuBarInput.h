#pragma once

// A window's menu bar used as a user uses it: a click on a title opens its menu, a click on an entry
// chooses it, both delivered to their windows at window coordinates.

#include "support/UserInput.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QString>

namespace app_test {

// The action of the menu (or bar) whose text, without its '&' marks and its shortcut, is the caption, or
// the caption followed by " - " and what it acts on ("Undo - Create Box"); null without one.
inline QAction* MenuActionNamed(const QWidget& menu, const QString& caption) {
    for (QAction* action : menu.actions()) {
        QString text = action->text().section(QLatin1Char('\t'), 0, 0);
        text.remove(QLatin1Char('&'));
        if (text == caption || text.startsWith(caption + QStringLiteral(" - ")))
            return action;
    }
    return nullptr;
}

// Opens the bar's menu of the title and chooses its entry; false when either is missing or disabled,
// or the menu did not open.
inline bool ChooseFromMenuBar(QMenuBar& bar, const QString& title, const QString& entry) {
    QAction* heading = MenuActionNamed(bar, title);
    if (heading == nullptr || heading->menu() == nullptr)
        return false;
    QMenu* menu = heading->menu();
    vantor_test::user::Click(&bar, Qt::LeftButton, {}, bar.actionGeometry(heading).center());
    if (!vantor_test::user::WaitFor([menu] { return menu->isVisible(); }))
        return false;
    QAction* item = MenuActionNamed(*menu, entry);
    if (item == nullptr || !item->isEnabled()) {
        menu->close();
        return false;
    }
    // The entry's command may build the menu bar anew, taking this menu with it.
    const QPointer<QMenu> chosen(menu);
    vantor_test::user::Click(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return vantor_test::user::WaitFor([chosen] { return chosen.isNull() || !chosen->isVisible(); });
}

} // namespace app_test
