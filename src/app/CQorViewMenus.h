#pragma once

#include <cstdint>

class CQorEditView;
class QMenu;
class QorCommandTable;
class QorViewContextMenu;

// A view's right-button menus: the "View Context Menu" tree with the view's marks and node lists, or
// with Shift the "View Secondary Menu" tree, shown at the pointer; the choice switches the view or runs
// its command line.
namespace CQorViewMenus {

// The popup of the tree (owned by the caller); the context menu's tree is prepared first. Null when
// the engine holds no such tree.
QMenu* Build(CQorEditView& view, QorViewContextMenu& menu, const QorCommandTable& table, bool secondary);
// Acts on a chosen id (0 or -1: nothing chosen).
void Act(CQorEditView& view, const QorViewContextMenu& menu, const QorCommandTable& table, int32_t id, bool secondary);
// Build, track at the client point (x, y), act.
void Show(CQorEditView& view, bool secondary, int32_t x, int32_t y);

} // namespace CQorViewMenus
