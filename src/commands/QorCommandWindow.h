#pragma once

#include "core/QorString.h"

#include <cstdint>

// What the word handlers change of the main window: its title, and its menu once the "Main Menu"
// tree changed. The application implements it; without one (headless runs) nothing is shown.
class QorCommandWindow {
public:
    virtual ~QorCommandWindow() = default;
    virtual void SetTitle(const QorString& title) = 0;
    // An item of the main menu tree changed its flags; the window's menu follows.
    virtual void MenuChanged(int32_t commandId) = 0;
    // The bar behind a "Show/Hide" menu item (0x1320 to 0x1325): whether it is shown, and showing
    // or hiding it. A window without bars has none shown.
    virtual bool IsBarVisible(int32_t menuId) const { return false; }
    virtual void ShowBar(int32_t menuId, bool show) {}
    // Runs the render progress dialog modally (closing itself after the last frame when asked);
    // false when there is no dialog to run, and the render goes on without a window.
    virtual bool RunRenderDialog(bool closeWhenDone) { return false; }
    // Runs the photon map view modally; nothing without a window.
    virtual void RunPhotonMapsView() {}
};
