#include "commands/QorWindowCommands.h"

#include "command/QorMenuItem.h"
#include "command/QorScriptContext.h"
#include "commands/QorCommandWindow.h"
#include "commands/QorRenderSetupDialog.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorRenderHeadless.h"
#include "render/QorRenderSettings.h"
#include "scene/QorWorld.h"

int QorWindowCommands::ExecuteWindowCommand(QorScriptContext& context, int32_t id) {
    switch (id) {
    case kUndo:
    case kRedo:
    case kClearHistory: {
        if (!context.ShouldExecute())
            return 1;
        QorHistoryManager& history = global_.GetHistory();
        if (id == kUndo) {
            history.Undo();
        } else if (id == kRedo) {
            history.Redo();
        } else {
            history.ClearUndo();
            history.ClearRedo();
            history.UpdateEditMenu();
        }
        return 1;
    }
    case kToggleToolBox:
    case kToggleStatusToolBar:
    case kToggleModelingToolBar:
    case kToggleAnimationToolBar:
    case kToggleStatusBar:
    case kToggleSideToolBar:
        return ToggleBar(context, id);
    case kViewPhotons:
        if (!context.IsTestMode() && window_ != nullptr)
            window_->RunPhotonMapsView();
        return 1;
    case kRender:
        return Render(context);
    case kSetupRender:
        return SetupRender(context);
    default:
        return 0;
    }
}

int QorWindowCommands::ToggleBar(QorScriptContext& context, int32_t id) {
    if (context.IsTestMode())
        return 1;
    const int32_t menuId = kToolBoxMenuId + (id - kToggleToolBox);
    QorMenuItem* menu = global_.GetMenu(0);
    QorMenuItem* item = menu != nullptr ? menu->FindById(menuId) : nullptr;
    // The status bar follows its menu tick; the dock bars follow what is shown, so a bar closed by
    // its own button comes back through the menu.
    const bool shown = menuId == kStatusBarMenuId ? item != nullptr && item->HasFlag(QorMenuItem::kChecked)
                                                  : window_ != nullptr && window_->IsBarVisible(menuId);
    if (window_ != nullptr)
        window_->ShowBar(menuId, !shown);
    if (item != nullptr)
        item->SetFlag(QorMenuItem::kChecked, !shown);
    if (window_ != nullptr)
        window_->MenuChanged(menuId);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
    return 1;
}

int QorWindowCommands::Render(QorScriptContext& context) {
    // The camera is checked in test runs too.
    const QorRenderSettings* settings = global_.GetRenderSettings();
    QorWorld* world = global_.GetWorld();
    if (settings == nullptr || world == nullptr || world->FindNode(settings->GetCamera(), false) == nullptr)
        return context.SetError(QorString(kNoRenderCamera));
    if (context.IsTestMode())
        return 1;
    bool closeWhenDone = false;
    // The flag is optional: without it the word still renders, keeping the parser's message.
    if (context.ExpectBool(QorString(kBoolFlagExpected)))
        closeWhenDone = context.GetBoolValue();
    if (window_ != nullptr && window_->RunRenderDialog(closeWhenDone))
        return 1;
    QorEngineRenderHost host(global_);
    QorString reason;
    if (!QorRenderHeadless::Render({global_.GetRenderSettings(), global_.GetEnvironment(), world, &host}, 0, nullptr,
                                   nullptr, &reason))
        return context.SetError(reason);
    return 1;
}

int QorWindowCommands::SetupRender(QorScriptContext& context) {
    if (context.IsTestMode())
        return 1;
    if (QorRenderSetupDialog* dialog = QorRenderSetupDialog::Installed())
        dialog->Run();
    return 1;
}
