#pragma once

#include "commands/QorCommandHandler.h"

#include <cstdint>

class QorScriptContext;

// The file words' handler (ids 64 to 78): "new", "open", "save", "saveas" and "runscript" reset,
// open and save the scene and run script files; the import words go to QorImportCommands, the
// export words to QorExportCommands.
class QorFileCommands : public QorCommandHandler {
public:
    static constexpr int32_t kNew = 64;
    static constexpr int32_t kOpen = 65;
    static constexpr int32_t kSave = 66;
    static constexpr int32_t kSaveAs = 67;
    static constexpr int32_t kRunScript = 68;
    // The main menu's "Save", enabled while the scene has a file name.
    static constexpr int32_t kSaveMenuId = 0x1002;
    // A scene file name shorter than this is no name.
    static constexpr int32_t kMinNameLength = 3;

    static constexpr const char* kTitlePrefix = "Vantor - ";
    static constexpr const char* kUntitled = "Vantor - Untitled";
    static constexpr const char* kConfirmNew = "All your changes will be overwritten. Are you sure ? ";
    static constexpr const char* kConfirmOpen = "The scene will be reset. Are you sure ? ";
    static constexpr const char* kSceneFilter = "YVF Files (*.yvf)|*.yvf|All Files (*.*)|*.*||";
    static constexpr const char* kScriptFilter = "YSL Files (*.ysl)|*.ysl|All Files (*.*)|*.*||";

    using QorCommandHandler::QorCommandHandler;

    int HandleCommand(QorScriptContext& context, int32_t id) override { return ExecuteFileCommand(context, id); }
    int ExecuteFileCommand(QorScriptContext& context, int32_t id);

private:
    int New(QorScriptContext& context);
    int Open(QorScriptContext& context);
    int Save(QorScriptContext& context);
    int SaveAs(QorScriptContext& context);
    int RunScript(QorScriptContext& context);
    // REFRESH was sent; the status text, then the four status fields at zero.
    void SendStatus(const char* text);
};
