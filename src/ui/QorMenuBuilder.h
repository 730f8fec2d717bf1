#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class QorCommandTable;
class QorMenuItem;

// Turns a menu tree into Qt menus. Every built menu is an independent copy: a later change to the
// tree shows only in menus built after it. A command entry carries its command id as the action's
// data; its label is the item's name followed by "\t" and the shortcut from the command table. The
// shortcut is label text only (no QAction shortcut), so the keyboard manager stays the one path
// that runs shortcuts and none runs twice.
namespace QorMenuBuilder {

// The item's name followed by the command table's shortcut menu text for its id.
QString MenuLabel(const QorMenuItem& item, const QorCommandTable& table);

// Without a parent: a new menu bar (a CQorMenuBar) for a Root, a new popup menu for a Group or
// Category, owned by the caller; null for the other kinds.
QWidget* BuildMenu(const QorMenuItem& item, const QorCommandTable& table);
QMenuBar* BuildMenuBar(const QorMenuItem& root, const QorCommandTable& table);
QMenu* BuildPopupMenu(const QorMenuItem& item, const QorCommandTable& table);

// Gives a bar already in a window the entries BuildMenuBar would build for root, in place: the bar
// keeps its place and height, so nothing below it is laid out again. Its old entries leave its
// children at once and are deleted by deleteLater (one may still be running a command). Each new
// entry (and submenu action) is handed to prepare before it joins the bar; when building or
// preparing runs out of memory, the bar keeps its old entries.
void RebuildMenuBar(QMenuBar& bar, const QorMenuItem& root, const QorCommandTable& table,
                    const std::function<void(QAction*)>& prepare = {});

// Appends the item to parent (a QMenu or a QMenuBar), which owns what is built: a command entry
// (left out when Hidden; greyed when Disabled; ticked when Checked; its children never built), a
// separator (left out when Hidden), or a submenu for a Group or Category (greyed when Disabled,
// its children built all the same). A Root or an unknown kind adds nothing.
void BuildInto(const QorMenuItem& item, QWidget* parent, const QorCommandTable& table);

// The command id of a picked entry; -1 for null or an entry without one.
int32_t CommandIdOf(const QAction* action);

} // namespace QorMenuBuilder
