/*
 * Holds one script in two places, the editor's text and the lines of script_, and carries it from
 * one to the other. A button click or a loss of focus copies the editor into script_, so the
 * button methods work on script_ alone. Those that replace the script then refill the editor from
 * it. Testing and running pass script_ to the global script manager and print the report once the
 * call returns.
 */
#include "editors/script/CQorEditScript.h"

#include "command/QorScriptManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "editors/QorEditorErrorBox.h"
#include "engine/QorGlobal.h"
#include "platform/QorPrompts.h"
#include "scene/QorStructGlobal.h"
#include "ui/QorQtStrings.h"
#include "ui/codeedit/CQorColorEditControl.h"
#include "ui/controls/CQorPushButton.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

// Loading and saving share this request and differ only in the caption. Without an editing state
// the folder stays as QorFileRequest initialises it.
QorFileRequest ScriptFileRequest(QorGlobal& global, const char* caption) {
    QorFileRequest request;
    request.caption = caption;
    request.defaultExtension = "ysl";
    request.filter = CQorEditScript::kFilter;
    if (QorStructGlobal* editing = global.GetEditingState())
        request.folder = editing->GetDefaultFolder(QorStructGlobal::kFolderScripts).ToStdString();
    return request;
}

} // namespace

CQorEditScript::CQorEditScript(QorGlobal& global, QWidget* parent) : QDialog(parent), global_(global) {
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* layout = new QVBoxLayout(this);
    // Registers a widget for GetControl and names it after its id, so id 2644 gives the object
    // name "2644".
    const auto keep = [this](int32_t id, QWidget* w) {
        controls_[id] = w;
        w->setObjectName(QString::number(id));
    };

    auto* tools = new QGroupBox(QStringLiteral("Script Tools"), this);
    auto* toolsLayout = new QHBoxLayout(tools);
    const struct {
        int32_t id;
        const char* label;
        void (CQorEditScript::*work)();
    } kButtons[] = {
        {kLoadScript, "Load Script...", &CQorEditScript::LoadScript},
        {kSaveScript, "Save Script...", &CQorEditScript::SaveScript},
        {kNewScript, "New Script", &CQorEditScript::NewScript},
        {kTestScript, "Test Script", &CQorEditScript::TestScript},
        {kRunScript, "Run Script", &CQorEditScript::RunScript},
    };
    // Each lambda takes its own copy of the method pointer, because kButtons is a local array and
    // is gone when the constructor returns.
    for (const auto& row : kButtons) {
        auto* button = new CQorPushButton(QString::fromUtf8(row.label), tools, row.id);
        // Enter never presses a button of this window.
        button->setAutoDefault(false);
        button->setDefault(false);
        keep(row.id, button);
        // The click takes the editor's text first, whether or not the focus moved.
        connect(button, &QPushButton::clicked, this, [this, work = row.work] {
            CopyEditorToScript();
            (this->*work)();
        });
        toolsLayout->addWidget(button);
    }
    layout->addWidget(tools);

    auto* code = new QGroupBox(QStringLiteral("Script Code"), this);
    auto* codeLayout = new QVBoxLayout(code);
    auto* frame = new QWidget(code);
    keep(kEditorFrame, frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    editor_ = new CQorColorEditControl(frame, QRect(), kEditor, 4, 100, true);
    keep(kEditor, editor_);
    editor_->SetColorizer(&colorizer_);
    editor_->SetReadOnly(false);
    editor_->EmptyUndoBuffer();
    frameLayout->addWidget(editor_);
    codeLayout->addWidget(frame, 1);
    status_ = new QLineEdit(code);
    status_->setReadOnly(true);
    keep(kCaretStatus, status_);
    codeLayout->addWidget(status_);
    layout->addWidget(code, 3);
    // Connected only after status_ exists, since a change or caret notification writes to it at
    // once. Typing does not touch script_; the text is copied when the focus leaves.
    connect(editor_, &CQorColorEditControl::Notify, this, [this](int, int notification) {
        if (notification == QorColorEditModel::kFocusLost)
            CopyEditorToScript();
        else if (notification == QorColorEditModel::kChanged || notification == QorColorEditModel::kCaretShown)
            UpdateCaretStatus();
    });

    auto* out = new QGroupBox(QStringLiteral("Script Output"), this);
    auto* outLayout = new QVBoxLayout(out);
    output_ = new QPlainTextEdit(out);
    output_->setReadOnly(true);
    output_->setLineWrapMode(QPlainTextEdit::NoWrap);
    keep(kOutput, output_);
    outLayout->addWidget(output_);
    layout->addWidget(out, 2);

    // script_ is still empty here, so this only resets the editor and its undo buffer. The caret
    // status is set by hand so that it has text before the first notification.
    FillEditorFromScript();
    UpdateCaretStatus();
    resize(720, 600);
}

// Left to Qt, the editor would be deleted by the QWidget base destructor, after colorizer_ and the
// other members are already gone.
CQorEditScript::~CQorEditScript() {
    // The editor goes before the colourer it paints with, and reports nothing on its way out.
    CQorColorEditControl* editor = editor_;
    // A focus loss during the deletion would otherwise call CopyEditorToScript on an editor that
    // is being destroyed.
    disconnect(editor, nullptr, this, nullptr);
    delete editor;
    editor_ = nullptr;
}

// Returns null for an id that was never registered.
QWidget* CQorEditScript::GetControl(int32_t id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

QString CQorEditScript::GetStatusText() const {
    return status_->text();
}

void CQorEditScript::FillEditorFromScript() {
    editor_->ResetContent();
    // The emptied editor holds one empty line: the first script line takes its place.
    for (int32_t i = 0; i < script_.GetLineCount(); ++i) {
        if (i == 0)
            editor_->SetLineText(script_.GetLine(i), 0);
        else
            editor_->InsertLine(script_.GetLine(i), i);
    }
    // Undo must not reach back past the fill into the text of the previous script.
    editor_->EmptyUndoBuffer();
    editor_->viewport()->update();
}

// Rebuilds script_ from nothing, so the editor's text wins over whatever script_ held before.
void CQorEditScript::CopyEditorToScript() {
    script_.Clear();
    const int32_t count = editor_->GetLineCount();
    // An editor is never without a line: its one empty line stands for an empty script.
    if (count == 1 && editor_->GetLine(0).GetLength() == 0)
        return;
    // Empty lines count once there is more than one: "a" followed by an empty line gives two
    // script lines.
    for (int32_t i = 0; i < count; ++i)
        script_.AddLine(editor_->GetLine(i));
}

void CQorEditScript::AppendOutput(const QorString& text) {
    output_->appendPlainText(ToQString(text));
}

void CQorEditScript::ClearOutput() {
    output_->clear();
}

void CQorEditScript::UpdateCaretStatus() {
    const QorColorEditModel::Position caret = editor_->GetModel().GetCaret();
    status_->setText(QStringLiteral(" Line ") + QString::number(caret.line) + QStringLiteral(" Column ") +
                     QString::number(caret.column));
}

// The output is cleared before the prompt, so cancelling loses the old report but keeps the
// script.
void CQorEditScript::LoadScript() {
    ClearOutput();
    std::string path;
    if (!QorPrompt::OpenFile(ScriptFileRequest(global_, "Load Script"), path))
        return;
    // Read into a document of its own, so that a failed load keeps what was typed.
    QorScript loaded;
    if (!loaded.Load(QorString(path))) {
        QorEditorShowError(kLoadFailed);
        return;
    }
    // Reached only after a successful load. script_ and the editor are replaced together, so the
    // next copy from the editor gives back the loaded lines.
    script_.Clear();
    for (int32_t i = 0; i < loaded.GetLineCount(); ++i)
        script_.AddLine(loaded.GetLine(i));
    FillEditorFromScript();
}

// Writes script_, not the editor, so a caller other than the button must call CopyEditorToScript
// first to include fresh typing.
void CQorEditScript::SaveScript() {
    std::string path;
    if (!QorPrompt::SaveFile(ScriptFileRequest(global_, "Save Script"), path))
        return;
    if (!script_.Save(QorString(path)))
        QorEditorShowError(kSaveFailed);
}

// Any answer but Yes leaves script, editor and output as they were.
void CQorEditScript::NewScript() {
    if (QorPrompt::MessageBox(kResetQuestion, "", QorPromptButtons::kYesNo, QorPromptIcon::kExclamation) !=
        QorPromptAnswer::kYes)
        return;
    ClearOutput();
    script_.Clear();
    FillEditorFromScript();
}

void CQorEditScript::TestScript() {
    ClearOutput();
    std::vector<QorString> report;
    script_.Test(global_.GetScriptManager(), &report);
    for (const QorString& line : report)
        AppendOutput(line);
}

// Works like TestScript but executes the lines, then tells the other windows to refresh. It closes
// through reject() because accept() does nothing in this class.
void CQorEditScript::RunScript() {
    ClearOutput();
    std::vector<QorString> report;
    script_.Run(global_.GetScriptManager(), &report);
    for (const QorString& line : report)
        AppendOutput(line);
    // A script may have changed anything.
    QorMessageManager& bus = global_.GetBus();
    // Sent whatever the report says, since lines that ran before a failure may already have had
    // their effect.
    bus.Send(QorString(kClientName), QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QorGlobal::kBroadcastParam, 0);
    bus.Send(QorString(kClientName), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, QorGlobal::kBroadcastParam, 0);
    bus.Send(QorString(kClientName), QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
    // "exit" has asked the program to end: the window gives way so that it can.
    if (global_.ExitRequested().load() != 0)
        reject();
}
