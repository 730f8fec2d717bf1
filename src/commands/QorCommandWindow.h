#pragma once

#include "core/QorString.h"

#include <cstdint>

class QorReplacedFiles;
class QorSceneTool;

// What became of a request to show a window.
enum class QorWindowAnswer : int32_t {
    kOpened,      // a modal one ran, or a single-instance one was created
    kFocused,     // the single-instance window was open already and was brought forward
    kNotAvailable // this build has no such window
};

// What the word handlers change of the main window: its title, and its menu once the "Main Menu"
// tree changed. The application implements it; without one (headless runs) nothing is shown.
class QorCommandWindow {
public:
    virtual ~QorCommandWindow() = default;
    virtual void SetTitle(const QorString& title) = 0;
    // An item of the main menu tree changed its flags; the window's menu follows.
    virtual void MenuChanged(int32_t commandId) = 0;
    // A scene file was opened or saved under the path: it joins the window's recent files.
    virtual void SceneFileUsed(const QorString& path) {}
    // The bar behind a "Show/Hide" menu item (0x1320 to 0x1325): whether it is shown, and showing
    // or hiding it. A window without bars has none shown.
    virtual bool IsBarVisible(int32_t menuId) const { return false; }
    virtual void ShowBar(int32_t menuId, bool show) {}
    // Whether the bars may be dragged to another edge or floated; a window without bars has it off.
    virtual bool IsDockingEnabled() const { return false; }
    virtual void SetDockingEnabled(bool enabled) {}
    // Runs the render progress dialog modally (closing itself after the last frame when asked);
    // false when there is no dialog to run, and the render goes on without a window. The frame files
    // its render writes are noted in `frames`, which the word takes back should its line be refused.
    virtual bool RunRenderDialog(bool closeWhenDone, QorReplacedFiles* frames) { return false; }
    // Runs the photon map view modally; nothing without a window.
    virtual void RunPhotonMapsView() {}
    // The window of a word of QorWindowWords, parented to the main window: a modal one runs to its
    // end, a single-instance one opens or comes forward.
    virtual QorWindowAnswer OpenWindow(int32_t wordId) { return QorWindowAnswer::kNotAvailable; }
    // Runs the word's tool dialog modally on the tool, which the caller deletes afterwards.
    virtual QorWindowAnswer RunToolDialog(int32_t wordId, QorSceneTool& tool) { return QorWindowAnswer::kNotAvailable; }
    // One view or the four.
    virtual void ToggleViewLayout() {}
};
