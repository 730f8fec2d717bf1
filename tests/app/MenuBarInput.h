#pragma once

// A window's menu bar used as a user uses it: a click on a title opens its menu, a click on an entry
// chooses it, both delivered to their windows at window coordinates.

#include "support/UserInput.h"

#include <QAction>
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

// Opens the bar's menu of the first caption, the submenus of the captions between by clicks on their
// entries, and chooses the entry of the last caption; false when one is missing or disabled, or a menu
// did not open.
inline bool ChooseFromMenus(QMenuBar& bar, const QStringList& captions) {
    if (captions.size() < 2)
        return false;
    QAction* heading = MenuActionNamed(bar, captions.front());
    if (heading == nullptr || heading->menu() == nullptr)
        return false;
    QMenu* menu = heading->menu();
    vantor_test::user::Click(&bar, Qt::LeftButton, {}, bar.actionGeometry(heading).center());
    for (qsizetype i = 1;; ++i) {
        if (!vantor_test::user::WaitFor([menu] { return menu->isVisible(); }))
            return false;
        QAction* item = MenuActionNamed(*menu, captions[i]);
        if (item == nullptr || !item->isEnabled() || (i + 1 < captions.size()) != (item->menu() != nullptr)) {
            menu->close();
            return false;
        }
        if (i + 1 < captions.size()) {
            vantor_test::user::Click(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            menu = item->menu();
            continue;
        }
        // The entry's command may build the menu bar anew, taking this menu with it.
        const QPointer<QMenu> chosen(menu);
        vantor_test::user::Click(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        return vantor_test::user::WaitFor([chosen] { return chosen.isNull() || !chosen->isVisible(); });
    }
}

// Opens the bar's menu of the title and chooses its entry; false when either is missing or disabled,
// or the menu did not open.
inline bool ChooseFromMenuBar(QMenuBar& bar, const QString& title, const QString& entry) {
    return ChooseFromMenus(bar, {title, entry});
}

} // namespace app_test
