#include "commands/QorWindowCommands.h"

#include "command/QorMenuItem.h"
#include "command/QorScriptContext.h"
#include "commands/QorCommandWindow.h"
#include "commands/QorRenderSetupDialog.h"
#include "commands/QorWindowWords.h"
#include "command/QorScriptManager.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorRenderHeadless.h"
#include "render/QorRenderSettings.h"
#include "platform/QorPrompts.h"
#include "platform/QorReplacedFiles.h"
#include "scene/QorWorld.h"
#include "scenetools/QorToolAlign.h"
#include "scenetools/QorToolArrayCircular.h"
#include "scenetools/QorToolArrayCubic.h"
#include "scenetools/QorToolBoolean.h"
#include "scenetools/QorToolMerge.h"
#include "scenetools/QorToolSpacing.h"
#include "scenetools/QorToolXForm.h"

#include <memory>

int QorWindowCommands::ExecuteWindowCommand(QorScriptContext& context, int32_t id) {
    switch (id) {
    case kUndo:
    case kRedo:
    case kClearHistory: {
        if (!context.ShouldExecute())
            return 1;
        QorHistoryManager& history = global_.GetHistory();
        if (id == kUndo) {
            // A line refused once its undo is done (its answer had no room) takes the undo back
            // by redoing it, the step keeping its number: one made in the refused line is then taken
            // back too. Said before the undo, so that the take-back is never what fails.
            auto done = std::make_shared<bool>(false);
            const QorHistoryRecord* undone = history.GetUndoAt(0);
            global_.GetScriptManager().AddTakeBack(
                [&history, done, sequence = undone != nullptr ? undone->GetSequence() : 0] {
                    if (*done)
                        history.RedoAs(sequence);
                });
            history.Undo();
            *done = undone != nullptr && history.GetUndoAt(0) != undone;
        } else if (id == kRedo) {
            history.Redo();
        } else {
            // The steps go once the outermost line has ended: a line refused after all, or a script
            // refused around it, puts them back.
            auto cleared = std::make_shared<QorHistoryManager::Cleared>(history);
            global_.GetScriptManager().AddTakeBack([&history, cleared] {
                cleared->PutBack();
                history.UpdateEditMenu();
            });
            cleared->Take();
            history.UpdateEditMenu();
        }
        return 1;
    }
    case kToggleDocking:
        return ToggleDocking(context);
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
    case kSwitchViews:
        if (context.ShouldExecute() && window_ != nullptr) {
            // The layout keeps no undo step: a line refused after the switch switches back. Said
            // before the switch, so that the take-back is never what fails.
            auto switched = std::make_shared<bool>(false);
            global_.GetScriptManager().AddTakeBack([this, switched] {
                if (*switched)
                    window_->ToggleViewLayout();
            });
            window_->ToggleViewLayout();
            *switched = true;
        }
        return 1;
    case kDebugD3DToggle:
        return ToggleDirect3D(context);
    case kCrashLoadEvents:
    case kCrashLoadScripts:
        return LoadCrashHistory(context, id == kCrashLoadEvents);
    default:
        if (const QorWindowWords::Entry* entry = QorWindowWords::Find(id))
            return entry->kind == QorWindowWords::Kind::kTool ? RunTool(context, id) : OpenWindow(context, id);
        return 0;
    }
}

std::unique_ptr<QorSceneTool> QorWindowCommands::MakeTool(int32_t id) const {
    const QorSceneToolContext context{global_.GetWorld(), &global_.GetSelection(), &global_.GetHistory(),
                                      &global_.GetBus()};
    switch (id) {
    case 33:
        return std::make_unique<QorToolXForm>(context);
    case 34:
        return std::make_unique<QorToolArrayCubic>(context);
    case 35:
        return std::make_unique<QorToolArrayCircular>(context);
    case 36:
        return std::make_unique<QorToolAlign>(context);
    case 37:
        return std::make_unique<QorToolSpacing>(context);
    case 38:
        return std::make_unique<QorToolMerge>(context);
    case 39:
        return std::make_unique<QorToolBoolean>(context);
    default:
        return nullptr;
    }
}

int QorWindowCommands::OpenWindow(QorScriptContext& context, int32_t id) {
    const QorWindowWords::Entry& entry = *QorWindowWords::Find(id);
    if (entry.executeTest ? !context.ShouldExecute() : context.IsTestMode())
        return 1;
    // Without a main window (a headless run) there is nothing to open.
    if (window_ == nullptr)
        return 1;
    if (window_->OpenWindow(id) == QorWindowAnswer::kNotAvailable)
        return context.SetError(QorString(kNotAvailable) + entry.caption);
    if (id == kWindowScript) {
        // A script may have changed anything.
        Send(QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QorGlobal::kBroadcastParam, 0);
        Send(QOR_MESSAGE_UI_SIDE_BAR_UPDATE, QorGlobal::kBroadcastParam, 0);
        Send(QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
    }
    return 1;
}

int QorWindowCommands::RunTool(QorScriptContext& context, int32_t id) {
    if (!context.ShouldExecute())
        return 1;
    std::unique_ptr<QorSceneTool> tool = MakeTool(id);
    // A refusal has told the user why; the word itself succeeds.
    if (!tool->CanRun() || window_ == nullptr)
        return 1;
    if (window_->RunToolDialog(id, *tool) == QorWindowAnswer::kNotAvailable)
        return context.SetError(QorString(kNotAvailable) + QorWindowWords::Find(id)->caption);
    // Deleting the tool keeps what its dialog left as one undo step.
    tool.reset();
    return 1;
}

int QorWindowCommands::ToggleDirect3D(QorScriptContext& context) {
    if (context.IsTestMode())
        return 1;
    QorMenuItem* menu = global_.GetMenu(0);
    QorMenuItem* item = menu != nullptr ? menu->FindById(kD3DMenuId) : nullptr;
    const bool on = !(item != nullptr && item->HasFlag(QorMenuItem::kChecked));
    global_.SetDirect3DOn(on);
    if (item != nullptr)
        item->SetFlag(QorMenuItem::kChecked, on);
    if (window_ != nullptr)
        window_->MenuChanged(kD3DMenuId);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
    return 1;
}

int QorWindowCommands::LoadCrashHistory(QorScriptContext& context, bool events) {
    if (context.IsTestMode())
        return 1;
    QorFileRequest request;
    request.defaultExtension = events ? "yeh" : "ysh";
    request.filter =
        events ? "YEH Files (*.yeh)|*.yeh|All Files (*.*)|*.*||" : "YSH Files (*.ysh)|*.ysh|All Files (*.*)|*.*||";
    std::string path;
    if (!QorPrompt::OpenFile(request, path))
        return 1;
    // The loaders read the whole file before they change anything, and replace only a good one.
    if (events) {
        if (!global_.GetEventLog().Load(path, true))
            return context.SetError(QorString(kEventsNotLoaded));
    } else if (!global_.GetScriptManager().LoadHistory(QorString(path), true)) {
        return context.SetError(QorString(kScriptsNotLoaded));
    }
    return 1;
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
    AddMenuSwitchTakeBack(menuId, item, [this, menuId, visible = window_ != nullptr && window_->IsBarVisible(menuId)] {
        window_->ShowBar(menuId, visible);
    });
    if (window_ != nullptr)
        window_->ShowBar(menuId, !shown);
    if (item != nullptr)
        item->SetFlag(QorMenuItem::kChecked, !shown);
    if (window_ != nullptr)
        window_->MenuChanged(menuId);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
    return 1;
}

int QorWindowCommands::ToggleDocking(QorScriptContext& context) {
    if (context.IsTestMode())
        return 1;
    QorMenuItem* menu = global_.GetMenu(0);
    QorMenuItem* item = menu != nullptr ? menu->FindById(kDockingMenuId) : nullptr;
    // Without a window the menu tick is all there is to switch.
    const bool on =
        window_ != nullptr ? !window_->IsDockingEnabled() : !(item != nullptr && item->HasFlag(QorMenuItem::kChecked));
    AddMenuSwitchTakeBack(kDockingMenuId, item, [this, enabled = !on] { window_->SetDockingEnabled(enabled); });
    if (item != nullptr)
        item->SetFlag(QorMenuItem::kChecked, on);
    if (window_ != nullptr) {
        window_->MenuChanged(kDockingMenuId);
        window_->SetDockingEnabled(on);
    }
    return 1;
}

void QorWindowCommands::AddMenuSwitchTakeBack(int32_t menuId, QorMenuItem* item, std::function<void()> putBack) {
    global_.GetScriptManager().AddTakeBack(
        [this, menuId, item, ticked = item != nullptr && item->HasFlag(QorMenuItem::kChecked), putBack] {
            if (item != nullptr)
                item->SetFlag(QorMenuItem::kChecked, ticked);
            if (window_ == nullptr)
                return;
            putBack();
            window_->MenuChanged(menuId);
        });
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
    // The render thread notes the frame files it writes; the word waits for it (or for its modal
    // dialog), so a line refused afterwards (no room for its answer) finds them noted and takes
    // them back.
    auto frames = std::make_shared<QorReplacedFiles>();
    global_.GetScriptManager().AddLineTakeBack([frames] { frames->TakeBack(); });
    if (window_ != nullptr && window_->RunRenderDialog(closeWhenDone, frames.get()))
        return 1;
    QorEngineRenderHost host(global_);
    QorString reason;
    if (!QorRenderHeadless::Render({global_.GetRenderSettings(), global_.GetEnvironment(), world, &host, frames.get()},
                                   0, nullptr, nullptr, &reason))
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
