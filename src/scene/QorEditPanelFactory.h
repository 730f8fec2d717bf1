#pragma once

#include <cstdint>

// Makes the interface's settings panels for engine objects that cannot name the interface: the
// application installs one at start-up. With none installed nothing is made.
class QorEditPanelFactory {
public:
    virtual ~QorEditPanelFactory() = default;

    // The settings panel of an editing tool (dialogClass names it, e.g. "CQorEditEditorToolBend"),
    // a child of parent; null when none is made.
    virtual void* CreateToolPanel(const char* dialogClass, void* tool, void* parent) = 0;

    // Null uninstalls.
    static void Install(QorEditPanelFactory* factory);
    static QorEditPanelFactory* Get();
};
