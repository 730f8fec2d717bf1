/*
 * Runs the export words: reads a line's options, settles the file name and the node, then hands
 * the writing to a writer or a dialog. The words that read options stop after them in a test run,
 * so such a run asks for no file and writes none. Before a writer or dialog starts, a record of
 * replaced files is tied to the script line, so that a line refused later can undo what was
 * written.
 */
#include "commands/QorExportCommands.h"

#include "interchange/export/QorExportASE.h"

#include "command/QorScriptContext.h"
#include "command/QorScriptManager.h"
#include "commands/QorInterchangeDialogs.h"
#include "engine/QorGlobal.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "platform/QorPrompts.h"
#include "platform/QorReplacedFiles.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"

#include <memory>
#include <string>

namespace {

// Said before a word writes: the files written while the returned files' scope is open are taken
// back should its line still be refused for memory (no room for its answer or its history entry),
// the old file coming back under its name and a new one going. Kept once the line has ended.
std::shared_ptr<QorReplacedFiles> TakeBackWhenRefused(QorGlobal& global) {
    // The take-back holds its own reference, because the caller's pointer is gone by the time the
    // line's fate is known.
    auto files = std::make_shared<QorReplacedFiles>();
    global.GetScriptManager().AddLineTakeBack([files] { files->TakeBack(); });
    return files;
}

} // namespace

int QorExportCommands::Execute(QorScriptContext& context, int32_t id) {
    switch (id) {
    case kExportObj:
        return ExportObj(context);
    case kExportStl:
        return ExportStl(context);
    case kExportAse:
        return ExportAse(context);
    case kExportPov:
        return ExportPov();
    default:
        return 0;
    }
}

// When the prompt returns false, name stays as it was: a name given with "-file" still stands, and
// an empty one makes the caller report the missing file name. Without an editing state the request
// names no folder.
void QorExportCommands::AskForFile(const char* extension, const char* filter, QorString& name) const {
    QorFileRequest request;
    const QorStructGlobal* editing = global_.GetEditingState();
    if (editing != nullptr)
        request.folder = editing->GetDefaultFolder(QorStructGlobal::kFolderModels).ToStdString();
    request.defaultExtension = extension;
    request.filter = filter;
    std::string path;
    if (QorPrompt::SaveFile(request, path))
        name = QorString(path.c_str());
}

// Tells two failures apart: none or several selected ids give kSingleExpected, while a single id
// that the world can't resolve to a node, or no world at all, gives kNoneSelected.
QorWorldNode* QorExportCommands::SelectedNode(QorScriptContext& context) const {
    QorSelectionManager& selection = global_.GetSelection();
    if (selection.GetCount() != 1) {
        context.SetError(QorString(kSingleExpected));
        return nullptr;
    }
    QorWorld* world = global_.GetWorld();
    QorWorldNode* node = world != nullptr ? world->FindNode(selection.GetAt(0), false) : nullptr;
    if (node == nullptr)
        context.SetError(QorString(kNoneSelected));
    return node;
}

int QorExportCommands::ExportObj(QorScriptContext& context) {
    Options options;
    if (!ReadOptions(context, kOptionDialog | kOptionFile, options))
        return -1;
    // A test run ends here, with the options checked but neither the file name nor the selection.
    if (context.IsTestMode())
        return 1;
    QorString name = options.file;
    if (options.dialog)
        AskForFile("obj", kObjFilter, name);
    if (name.IsEmpty())
        return context.SetError(QorString(kFilenameMissing));
    QorWorldNode* node = SelectedNode(context);
    if (node == nullptr)
        return -1;
    // Made only once the name and the node are settled, so a line that fails earlier registers
    // nothing to take back. The scope must open before the writer runs, since only files written
    // while it is open are noted; it closes on return, before the local pointer to its files is
    // released.
    const std::shared_ptr<QorReplacedFiles> files = TakeBackWhenRefused(global_);
    const QorReplacedFiles::Scope noting(*files);
    const QorImportWaveOBJ writer(global_.GetWorld(), nullptr);
    if (!writer.ExportObject(name, node))
        return context.SetError(QorString(kObjFailed));
    return 1;
}

// Reads its options in its own loop because of "-binary" and "-ascii". The options may come in any
// order, a repeated "-file" replaces the earlier name, and any other symbol ends the word with an
// error.
int QorExportCommands::ExportStl(QorScriptContext& context) {
    Options options;
    bool binary = false;
    bool ascii = false;
    while (!context.IsAtEnd()) {
        if (context.MatchSymbol("-dialog")) {
            options.dialog = true;
        } else if (context.MatchSymbol("-file")) {
            if (!context.GetString(options.file, QorString(kFilenameMissing)))
                return -1;
        } else if (context.MatchSymbol("-binary")) {
            binary = true;
        } else if (context.MatchSymbol("-ascii")) {
            ascii = true;
        } else {
            return context.SetError(QorString(kUnknownParameter));
        }
    }
    if (context.IsTestMode())
        return 1;
    QorString name = options.file;
    if (options.dialog)
        AskForFile("stl", kStlFilter, name);
    if (name.IsEmpty())
        return context.SetError(QorString(kFilenameMissing));
    // Checked after the file name, so a line that lacks both the name and the mode reports the
    // name.
    if (!binary && !ascii)
        return context.SetError(QorString(kModeMissing));
    QorWorldNode* node = SelectedNode(context);
    if (node == nullptr)
        return -1;
    // With both options the file is binary: only that flag reaches the writer.
    const std::shared_ptr<QorReplacedFiles> files = TakeBackWhenRefused(global_);
    const QorReplacedFiles::Scope noting(*files);
    const QorImportSTL writer(global_.GetWorld());
    if (!writer.Write(name, node, binary))
        return context.SetError(QorString(kStlFailed));
    return 1;
}

// Returns 1 even when no dialogs are installed; the word then does nothing.
int QorExportCommands::ExportPov() {
    // The rest of the line, "-dialog" of the menu's line included, is left unread.
    if (QorInterchangeDialogs* dialogs = QorInterchangeDialogs::Installed()) {
        // What its Export and Preview write is the word's.
        const std::shared_ptr<QorReplacedFiles> files = TakeBackWhenRefused(global_);
        const QorReplacedFiles::Scope noting(*files);
        dialogs->RunExportPOVDialog();
    }
    return 1;
}

int QorExportCommands::ExportAse(QorScriptContext& context) {
    Options options;
    if (!ReadOptions(context, kOptionDialog | kOptionFile, options))
        return -1;
    if (context.IsTestMode())
        return 1;
    // "-dialog" takes precedence over "-file": the name on the line is not used, and the dialog's
    // run does not change the result of 1. Without installed dialogs nothing is written.
    if (options.dialog) {
        if (QorInterchangeDialogs* dialogs = QorInterchangeDialogs::Installed()) {
            // What its Export writes is the word's.
            const std::shared_ptr<QorReplacedFiles> files = TakeBackWhenRefused(global_);
            const QorReplacedFiles::Scope noting(*files);
            dialogs->RunExportASEDialog();
        }
        return 1;
    }
    // The selection is not looked at, since the whole scene is written.
    if (options.file.IsEmpty())
        return context.SetError(QorString(kFilenameMissing));
    const std::shared_ptr<QorReplacedFiles> files = TakeBackWhenRefused(global_);
    const QorReplacedFiles::Scope noting(*files);
    QorExportASE writer(global_.GetWorld(), global_.GetAnimation());
    if (!writer.Export(options.file))
        return context.SetError(QorString(kAseFailed));
    return 1;
}
