#include "commands/QorFileCommands.h"

#include "command/QorScript.h"
#include "command/QorScriptContext.h"
#include "command/QorScriptKeywords.h"
#include "command/QorScriptManager.h"
#include "commands/QorCommandWindow.h"
#include "commands/QorExportCommands.h"
#include "commands/QorImportCommands.h"
#include "commands/QorNotice.h"
#include "commands/QorSceneFileIO.h"
#include "core/QorMessageIds.h"
#include "core/QorVector.h"
#include "engine/QorGlobal.h"
#include "platform/QorPrompts.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

// A refused run takes back its lines' undo steps, but not the order their sorts and renames gave
// the tree: each line's put-back of it ends with the line. The run puts back the order it found,
// once the steps are taken back and every list holds again the nodes it held (a step that could not
// be taken back, or a history cleared on the way, leaves the order as the lines left it).
void PutBackOrderWhenRefused(QorGlobal& global) {
    QorWorld* world = global.GetWorld();
    QorWorldNode* root = world != nullptr ? world->GetRoot() : nullptr;
    if (root == nullptr)
        return;
    struct Found {
        QorWorldNode::ChildOrders orders;
        // Each list's node by id and its nodes by address, sorted: checked without reading a node
        // that may be gone.
        std::vector<int32_t> ids;
        std::vector<std::vector<QorWorldNode*>> members;
    };
    auto found = std::make_shared<Found>();
    found->orders = root->ReadChildOrders();
    found->ids.reserve(found->orders.size());
    found->members.reserve(found->orders.size());
    for (const auto& [node, order] : found->orders) {
        found->ids.push_back(node->GetId());
        found->members.push_back(order);
        std::sort(found->members.back().begin(), found->members.back().end(), std::less<>());
    }
    global.GetScriptManager().AddLineTakeBack([&global, serial = world->GetSerial(), found] {
        const QorWorld* now = global.GetWorld();
        if (now == nullptr || now->GetSerial() != serial)
            return;
        for (size_t i = 0; i < found->orders.size(); ++i) {
            QorWorldNode* node = found->orders[i].first;
            if (node != now->GetRoot() && now->FindNode(found->ids[i], false) != node)
                return;
            const std::vector<QorWorldNode*>& members = found->members[i];
            if (node->GetChildCount() != static_cast<int32_t>(members.size()))
                return;
            for (int32_t child = 0; child < node->GetChildCount(); ++child)
                if (!std::binary_search(members.begin(), members.end(), node->GetChild(child), std::less<>()))
                    return;
        }
        QorWorldNode::PutChildOrders(found->orders);
    });
}

// Cancel keeps the name as it was.
void AskForFile(bool save, const QorString& folder, const char* extension, const char* filter, QorString& name) {
    QorFileRequest request;
    request.folder = folder.ToStdString();
    request.defaultExtension = extension;
    request.filter = filter;
    std::string path;
    if (save ? QorPrompt::SaveFile(request, path) : QorPrompt::OpenFile(request, path))
        name = QorString(path.c_str());
}

// A path that ends in a separator or names an existing folder names no file to save into.
bool NamesFolder(const QorString& name) {
    const std::string path = name.ToStdString();
    if (path.back() == '/' || path.back() == '\\')
        return true;
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

QorString Folder(const QorGlobal& global, int32_t folder) {
    const QorStructGlobal* editing = global.GetEditingState();
    return editing != nullptr ? editing->GetDefaultFolder(folder) : QorString();
}

} // namespace

int QorFileCommands::ExecuteFileCommand(QorScriptContext& context, int32_t id) {
    if (!QorScriptKeywords::GetBlockRange(FileCommands).Contains(id))
        return 0;
    switch (id) {
    case kNew:
        return New(context);
    case kOpen:
        return Open(context);
    case kSave:
        return Save(context);
    case kSaveAs:
        return SaveAs(context);
    case kRunScript:
        return RunScript(context);
    case QorImportCommands::kImport3ds:
    case QorImportCommands::kImportAse:
    case QorImportCommands::kImportX:
    case QorImportCommands::kImportRaw:
    case QorImportCommands::kImportObj:
    case QorImportCommands::kImportStl: {
        QorImportCommands imports(global_);
        return imports.Execute(context, id);
    }
    case QorExportCommands::kExportObj:
    case QorExportCommands::kExportPov:
    case QorExportCommands::kExportAse:
    case QorExportCommands::kExportStl: {
        QorExportCommands exports(global_);
        return exports.Execute(context, id);
    }
    default:
        // The import and export words come with their readers and writers.
        return 0;
    }
}

void QorFileCommands::SendStatus(const char* text) {
    const QorString status(text);
    Send(QOR_MESSAGE_STATUS_INFO, 1, reinterpret_cast<intptr_t>(&status));
    const QorVector origin(0.0, 0.0, 0.0, 0.0);
    Send(QOR_MESSAGE_STATUS_XYZ, 1, reinterpret_cast<intptr_t>(&origin));
    const double zero = 0.0;
    Send(QOR_MESSAGE_STATUS_SCALE, 1, reinterpret_cast<intptr_t>(&zero));
    Send(QOR_MESSAGE_STATUS_ANGLE, 1, reinterpret_cast<intptr_t>(&zero));
    Send(QOR_MESSAGE_STATUS_TOOL, 1, reinterpret_cast<intptr_t>(&zero));
}

int QorFileCommands::New(QorScriptContext& context) {
    Options options;
    if (!ReadOptions(context, kOptionConfirm, options))
        return -1;
    if (context.IsTestMode())
        return 1;
    if (options.confirm && !Confirm(kConfirmNew))
        return 1;
    global_.Reset();
    global_.CreateDefaultScene();
    Send(QOR_MESSAGE_UI_REFRESH, QorNotice::kParam, 0);
    SendStatus("Reseted.");
    SetTitle(QorString(kUntitled));
    EnableMenuItem(kSaveMenuId, false);
    return 1;
}

int QorFileCommands::Open(QorScriptContext& context) {
    Options options;
    if (!ReadOptions(context, kOptionConfirm | kOptionDialog | kOptionFile, options))
        return -1;
    if (context.IsTestMode())
        return 1;
    if (options.confirm && !Confirm(kConfirmOpen))
        return 1;
    QorString name = options.file;
    if (options.dialog)
        AskForFile(false, Folder(global_, QorStructGlobal::kFolderScenes), ".yvf", kSceneFilter, name);
    if (name.IsEmpty())
        return context.SetError(QorString(kFilenameMissing));

    const QorSceneFileIO::OpenResult result = QorSceneFileIO::Open(global_, name);
    if (result != QorSceneFileIO::OpenResult::kOk)
        return context.SetError(QorString(QorSceneFileIO::GetMessage(result)));

    global_.GetEditingState()->SetScenePath(name);
    SetTitle(QorString(kTitlePrefix) + name);
    if (QorCommandWindow* window = GetWindow())
        window->SceneFileUsed(name);
    Send(QOR_MESSAGE_ANIMATION_SETTIME, QorNotice::kParam, 0);
    Send(QOR_MESSAGE_UI_REFRESH, QorNotice::kParam, 0);
    SendStatus("Loaded successfully.");
    EnableMenuItem(kSaveMenuId, true);
    return 1;
}

int QorFileCommands::Save(QorScriptContext& context) {
    // Before the test-run check: a test run of "save" on an unnamed scene fails too.
    const QorString name = global_.GetEditingState()->GetScenePath();
    if (name.GetLength() < kMinNameLength)
        return context.SetError(QorString("The file has not been saved yet."));
    if (context.IsTestMode())
        return 1;
    QorString failure;
    if (QorSceneFileIO::Save(global_, name, &failure) != QorSceneFileIO::SaveResult::kOk)
        return context.SetError(failure);
    if (QorCommandWindow* window = GetWindow())
        window->SceneFileUsed(name);
    return 1;
}

int QorFileCommands::SaveAs(QorScriptContext& context) {
    Options options;
    if (!ReadOptions(context, kOptionDialog | kOptionFile, options))
        return -1;
    if (context.IsTestMode())
        return 1;
    QorString name = options.file;
    if (options.dialog)
        AskForFile(true, Folder(global_, QorStructGlobal::kFolderScenes), "yvf", kSceneFilter, name);
    if (name.IsEmpty())
        return context.SetError(QorString(kFilenameMissing));
    // Refused before the name is taken: a later "save" would fail on it the same way every time.
    if (NamesFolder(name))
        return context.SetError(QorString(QorSceneFileIO::GetMessage(QorSceneFileIO::SaveResult::kCannotSave)));

    // The nested "save" writes under the scene's name; the name is the scene's only once the file is
    // written, or every later "save" would fail on it the same way.
    QorStructGlobal& editing = *global_.GetEditingState();
    const QorString previous = editing.GetScenePath();
    editing.SetScenePath(name);
    QorString error("Success");
    if (!global_.GetScriptManager().ExecuteWithResult(QorString("save"), error)) {
        editing.SetScenePath(previous);
        return context.SetError(error);
    }
    SetTitle(QorString(kTitlePrefix) + name);
    EnableMenuItem(kSaveMenuId, true);
    return 1;
}

int QorFileCommands::RunScript(QorScriptContext& context) {
    Options options;
    if (!ReadOptions(context, kOptionDialog | kOptionFile, options))
        return -1;
    if (context.IsTestMode())
        return 1;
    QorString name = options.file;
    if (options.dialog)
        AskForFile(false, Folder(global_, QorStructGlobal::kFolderScripts), ".ysl", kScriptFilter, name);
    if (name.IsEmpty())
        return context.SetError(QorString(kFilenameMissing));

    QorScript script;
    if (!script.Load(name))
        return context.SetError(QorString("The script file could not be loaded."));
    PutBackOrderWhenRefused(global_);
    if (!script.Run(global_.GetScriptManager()))
        return context.SetError(QorString("The script executed with errors..."));
    return 1;
}
