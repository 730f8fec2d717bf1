#pragma once

#include <QIcon>

// The side bar's pictures, drawn as shapes: the tab icons (20 × 20) and the scene tree's icons
// (18 × 15), one per node icon code.
namespace QorSideBarIcons {

constexpr int kTabIconCount = 7;
constexpr int kNodeIconCount = 30;

// Icon index 0 to 6; another index gives a plain frame.
QIcon TabIcon(int index);
// Icon code 0 to 29; another code gives the icon of code 0.
QIcon NodeIcon(int code);
// The key of the Nodes page's key button.
QIcon KeyIcon();

} // namespace QorSideBarIcons
