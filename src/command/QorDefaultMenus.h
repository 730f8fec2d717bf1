#pragma once

#include "command/QorMenuItem.h"

#include <memory>

// The five default menu trees, each built fresh on every call (at start and when the menu
// preference page restores one). The global engine object keeps them in this order.
namespace QorDefaultMenus {

// Root "Main Menu": the main window's menu bar.
std::unique_ptr<QorMenuItem> BuildMainMenu();
// Root "Animation Menu": the animation editor's menu bar.
std::unique_ptr<QorMenuItem> BuildAnimationMenu();
// Category "View Context Menu": a 3D view's right-click popup. It ends with the groups of the main
// menu's "&Create" category.
std::unique_ptr<QorMenuItem> BuildViewContextMenu();
// Category "View Secondary Menu" with the one empty group "Empty - Add Commands".
std::unique_ptr<QorMenuItem> BuildViewSecondaryMenu();
// Category "Outliner (Nodes) Menu": the outliner's popup.
std::unique_ptr<QorMenuItem> BuildOutlinerMenu();

} // namespace QorDefaultMenus
