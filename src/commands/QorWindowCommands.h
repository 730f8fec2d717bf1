#pragma once

#include "commands/QorCommandHandler.h"

#include <cstdint>
#include <functional>
#include <memory>

class QorMenuItem;
class QorSceneTool;
class QorScriptContext;

// The window words (ids 28 to 63): undo, redo and clearing the history; the windows, dialogs and
// scene tools, opened through the main window (which names the ones this build lacks); showing and
// hiding the tool bars and the status bar, the bars' docking switch; the view layout, the drawing switch, rendering,
// and the crash tools' history loaders.
class QorWindowCommands : public QorCommandHandler {
public:
    static constexpr int32_t kUndo = 28;
    static constexpr int32_t kRedo = 29;
    static constexpr int32_t kClearHistory = 30;
    static constexpr int32_t kToggleDocking = 40;
    static constexpr int32_t kToggleToolBox = 41;
    static constexpr int32_t kToggleStatusToolBar = 42;
    static constexpr int32_t kToggleModelingToolBar = 43;
    static constexpr int32_t kToggleAnimationToolBar = 44;
    static constexpr int32_t kToggleStatusBar = 45;
    static constexpr int32_t kToggleSideToolBar = 46;
    static constexpr int32_t kSwitchViews = 47;
    static constexpr int32_t kWindowScript = 51;
    static constexpr int32_t kSetupRender = 52;
    static constexpr int32_t kViewPhotons = 54;
    static constexpr int32_t kRender = 55;
    static constexpr int32_t kDebugD3DToggle = 57;
    static constexpr int32_t kCrashLoadEvents = 62;
    static constexpr int32_t kCrashLoadScripts = 63;
    static constexpr const char* kNotAvailable = "Window not available: ";
    static constexpr const char* kEventsNotLoaded = "The event history file could not be loaded.";
    static constexpr const char* kScriptsNotLoaded = "The command history file could not be loaded.";
    static constexpr int32_t kD3DMenuId = 0x1710;
    static constexpr const char* kNoRenderCamera = "Please select a render camera.";
    static constexpr const char* kBoolFlagExpected = "Bool flag expected";

    static constexpr int32_t kDockingMenuId = 0x1310;
    // The menu items of the bars, in the order of the words 41 to 46.
    static constexpr int32_t kToolBoxMenuId = 0x1320;
    static constexpr int32_t kStatusBarMenuId = 0x1324;

    using QorCommandHandler::QorCommandHandler;

    int HandleCommand(QorScriptContext& context, int32_t id) override { return ExecuteWindowCommand(context, id); }
    int ExecuteWindowCommand(QorScriptContext& context, int32_t id);
    // The scene tool a tool word (33 to 39) works with, on the engine's scene; null for other ids.
    std::unique_ptr<QorSceneTool> MakeTool(int32_t id) const;

private:
    int ToggleBar(QorScriptContext& context, int32_t id);
    int ToggleDocking(QorScriptContext& context);
    // The window's bars and their menu ticks keep no undo step: a line refused later (for memory)
    // puts back the item's tick and, with putBack, what the window showed, and rebuilds the menu.
    void AddMenuSwitchTakeBack(int32_t menuId, QorMenuItem* item, std::function<void()> putBack);
    int Render(QorScriptContext& context);
    int SetupRender(QorScriptContext& context);
    int OpenWindow(QorScriptContext& context, int32_t id);
    int RunTool(QorScriptContext& context, int32_t id);
    int ToggleDirect3D(QorScriptContext& context);
    int LoadCrashHistory(QorScriptContext& context, bool events);
};
