/*
 * Walks a menu tree and creates the matching Qt actions and submenus. BuildInto handles one item
 * and BuildChildren calls it for each child, so the two recurse through nested groups. Each object
 * gets the widget it is built into as its parent, which therefore deletes it. CommandIdOf later
 * reads back the id that BuildInto stored in a command's action.
 */
#include "ui/QorMenuBuilder.h"

#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "ui/CQorMenuBar.h"
#include "ui/QorQtStrings.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

void BuildChildren(const QorMenuItem& item, QWidget* menu, const QorCommandTable& table) {
    for (int i = 0; i < item.GetChildCount(); ++i)
        QorMenuBuilder::BuildInto(*item.GetChild(i), menu, table);
}

} // namespace

namespace QorMenuBuilder {

QString MenuLabel(const QorMenuItem& item, const QorCommandTable& table) {
    return ToQString(item.GetName() + table.GetShortcutMenuText(item.GetCommandId()));
}

QWidget* BuildMenu(const QorMenuItem& item, const QorCommandTable& table) {
    switch (item.GetKind()) {
    case QorMenuItem::kRoot:
        return BuildMenuBar(item, table);
    case QorMenuItem::kGroup:
    case QorMenuItem::kCategory:
        return BuildPopupMenu(item, table);
    default:
        return nullptr;
    }
}

QMenuBar* BuildMenuBar(const QorMenuItem& root, const QorCommandTable& table) {
    if (root.GetKind() != QorMenuItem::kRoot)
        return nullptr;
    auto* bar = new CQorMenuBar();
    BuildChildren(root, bar, table);
    return bar;
}

void RebuildMenuBar(QMenuBar& bar, const QorMenuItem& root, const QorCommandTable& table,
                    const std::function<void(QAction*)>& prepare) {
    // The new entries are built aside, and prepared, before the old ones leave: memory that runs out
    // part-way leaves the bar with every entry it had.
    QWidget aside;
    // A root of another kind leaves this widget empty, so the bar ends up with no entries.
    if (root.GetKind() == QorMenuItem::kRoot)
        BuildChildren(root, &aside, table);
    if (prepare) {
        // The search is recursive, so prepare also receives separators and the actions inside
        // nested submenus.
        for (QAction* action : aside.findChildren<QAction*>())
            prepare(action);
    }
    // actions() returns a copy of the list, so removing entries inside the loop does not disturb
    // it.
    for (QAction* action : bar.actions()) {
        bar.removeAction(action);
        // A submenu's action belongs to its QMenu, so the menu is what must be detached and
        // deleted. The window flags are passed along because setParent without them would strip
        // the popup type.
        if (QMenu* menu = action->menu<QMenu*>(); menu != nullptr && menu->parent() == &bar) {
            menu->setParent(nullptr, menu->windowFlags());
            menu->deleteLater();
        } else if (action->parent() == &bar) {
            action->setParent(nullptr);
            action->deleteLater();
        }
    }
    // Ownership has to move to the bar before the temporary widget goes out of scope, or its
    // destructor would delete the new entries.
    for (QAction* action : aside.actions()) {
        if (QMenu* menu = action->menu<QMenu*>(); menu != nullptr && menu->parent() == &aside)
            menu->setParent(&bar, menu->windowFlags());
        else if (action->parent() == &aside)
            action->setParent(&bar);
        bar.addAction(action);
    }
}

QMenu* BuildPopupMenu(const QorMenuItem& item, const QorCommandTable& table) {
    if (item.GetKind() != QorMenuItem::kGroup && item.GetKind() != QorMenuItem::kCategory)
        return nullptr;
    // Only the top item's name is used; its Hidden and Disabled flags have no effect on a popup.
    auto* menu = new QMenu(ToQString(item.GetName()));
    BuildChildren(item, menu, table);
    return menu;
}

void BuildInto(const QorMenuItem& item, QWidget* parent, const QorCommandTable& table) {
    if (parent == nullptr)
        return;
    switch (item.GetKind()) {
    case QorMenuItem::kCommand: {
        if (item.HasFlag(QorMenuItem::kHidden))
            return;
        auto* action = new QAction(MenuLabel(item, table), parent);
        action->setData(item.GetCommandId());
        action->setEnabled(!item.HasFlag(QorMenuItem::kDisabled));
        if (item.HasFlag(QorMenuItem::kChecked)) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        parent->addAction(action);
        return;
    }
    case QorMenuItem::kSeparator: {
        if (item.HasFlag(QorMenuItem::kHidden))
            return;
        auto* separator = new QAction(parent);
        separator->setSeparator(true);
        parent->addAction(separator);
        return;
    }
    case QorMenuItem::kGroup:
    case QorMenuItem::kCategory: {
        // The menu's own action is added by hand because parent is a plain QWidget, which has no
        // addMenu.
        auto* menu = new QMenu(ToQString(item.GetName()), parent);
        menu->menuAction()->setEnabled(!item.HasFlag(QorMenuItem::kDisabled));
        parent->addAction(menu->menuAction());
        BuildChildren(item, menu, table);
        return;
    }
    default:
        return;
    }
}

int32_t CommandIdOf(const QAction* action) {
    if (action == nullptr)
        return -1;
    // Separators and submenu actions carry no data, so the conversion fails and they give -1; a
    // stored id of 0 is returned as 0.
    bool ok = false;
    const int id = action->data().toInt(&ok);
    return ok ? id : -1;
}

} // namespace QorMenuBuilder
