#pragma once

#include "commands/QorCommandHandler.h"

#include <cstdint>

class QorScriptContext;

// The window words that need no window of their own (ids 28 to 63): undo, redo and clearing the
// history, and showing and hiding the tool bars and the status bar through the main window. The
// words that open windows and dialogs come with those windows and stay unprocessed until then.
class QorWindowCommands : public QorCommandHandler {
public:
    static constexpr int32_t kUndo = 28;
    static constexpr int32_t kRedo = 29;
    static constexpr int32_t kClearHistory = 30;
    static constexpr int32_t kToggleToolBox = 41;
    static constexpr int32_t kToggleStatusToolBar = 42;
    static constexpr int32_t kToggleModelingToolBar = 43;
    static constexpr int32_t kToggleAnimationToolBar = 44;
    static constexpr int32_t kToggleStatusBar = 45;
    static constexpr int32_t kToggleSideToolBar = 46;
    static constexpr int32_t kSetupRender = 52;
    static constexpr int32_t kViewPhotons = 54;
    static constexpr int32_t kRender = 55;
    static constexpr const char* kNoRenderCamera = "Please select a render camera.";
    static constexpr const char* kBoolFlagExpected = "Bool flag expected";

    // The menu items of the bars, in the order of the words 41 to 46.
    static constexpr int32_t kToolBoxMenuId = 0x1320;
    static constexpr int32_t kStatusBarMenuId = 0x1324;

    using QorCommandHandler::QorCommandHandler;

    int HandleCommand(QorScriptContext& context, int32_t id) override { return ExecuteWindowCommand(context, id); }
    int ExecuteWindowCommand(QorScriptContext& context, int32_t id);

private:
    int ToggleBar(QorScriptContext& context, int32_t id);
    int Render(QorScriptContext& context);
    int SetupRender(QorScriptContext& context);
};
