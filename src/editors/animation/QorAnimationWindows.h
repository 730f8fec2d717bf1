#pragma once

#include <cstdint>

class QWidget;
class QorCommandTable;
class QorGlobal;

// The opener of the animation editor for the window registry: the registry keeps it single and
// brings it forward when its word comes again.
namespace QorAnimationWindows {
// The window word's id ("windowanimation").
int32_t EditorWordId();
QWidget* OpenEditor(QorGlobal& global, const QorCommandTable& commands, QWidget* parent);
} // namespace QorAnimationWindows
