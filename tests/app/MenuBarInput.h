#pragma once

// A window's menu bar used as a user uses it: a click on a title opens its menu, a click on an entry
// chooses it, both delivered to their windows at window coordinates.

#include "support/UserInput.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QStringList>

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

// Opens the bar's menu of the title, then the submenus of the path's entries but the last, and chooses
// the last; false when an entry is missing or disabled, or a menu did not open.
inline bool ChooseFromMenuBar(QMenuBar& bar, const QString& title, const QStringList& path) {
    QAction* heading = MenuActionNamed(bar, title);
    if (heading == nullptr || heading->menu() == nullptr || path.isEmpty())
        return false;
    QMenu* menu = heading->menu();
    vantor_test::user::Click(&bar, Qt::LeftButton, {}, bar.actionGeometry(heading).center());
    for (int i = 0; i < path.size(); ++i) {
        if (!vantor_test::user::WaitFor([menu] { return menu->isVisible(); })) {
            menu->close();
            return false;
        }
        QAction* item = MenuActionNamed(*menu, path[i]);
        const bool last = i + 1 == path.size();
        if (item == nullptr || !item->isEnabled() || last == (item->menu() != nullptr)) {
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            return false;
        }
        // The entry's command may build the menu bar anew, taking this menu with it.
        const QPointer<QMenu> chosen(menu);
        vantor_test::user::Move(menu, menu->actionGeometry(item).center());
        vantor_test::user::Click(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        if (last)
            return vantor_test::user::WaitFor([chosen] { return chosen.isNull() || !chosen->isVisible(); });
        menu = item->menu();
    }
    return false;
}

// Opens the bar's menu of the title and chooses its entry.
inline bool ChooseFromMenuBar(QMenuBar& bar, const QString& title, const QString& entry) {
    return ChooseFromMenuBar(bar, title, QStringList{entry});
}

// The same with the bar's title first in one list of captions.
inline bool ChooseFromMenus(QMenuBar& bar, const QStringList& captions) {
    return captions.size() >= 2 && ChooseFromMenuBar(bar, captions.front(), captions.mid(1));
}

} // namespace app_test
