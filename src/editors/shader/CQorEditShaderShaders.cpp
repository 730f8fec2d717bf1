// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"

#include "editors/shader/CQorEditShaderShaders.h"

#include "core/QorMessageIds.h"
#include "core/QorReaderPause.h"
#include "core/QorResourceManager.h"
#include "dialogs/toolkit/CQorEditVariableNameConflict.h"
#include "editors/QorEditorErrorBox.h"
#include "editors/shader/CQorEditEnterValue.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderSubPages.h"
#include "editors/shader/QorShaderColorizer.h"
#include "engine/QorGlobal.h"
#include "platform/QorFile.h"
#include "platform/QorPrompts.h"
#include "render/QorMaterialPreviewJob.h"
#include "scene/QorStructGlobal.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderCompiler.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "shading/QorShadingFiles.h"
#include "ui/QorModalRunner.h"
#include "ui/codeedit/CQorColorEditControl.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/QorQtStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kKeywordsFace = 0xF0F0F0u;

// Ties a control id to its tooltip. Build resolves the id through GetControl and passes over one
// that has no registered control, so an entry here needs no matching widget to be harmless.
struct ShaderTip {
    int32_t id;
    const char* text;
};
constexpr ShaderTip kShaderTips[] = {
    {CQorEditShaderShaders::kShaderList, "Select shader to work on."},
    {CQorEditShaderShaders::kShaderName, "Change shader name."},
    {CQorEditShaderShaders::kLoadShader, "Load a file with previously saved shader."},
    {CQorEditShaderShaders::kSaveShader, "Save current shader into file."},
    {CQorEditShaderShaders::kCompileShader, "Compile shader."},
    {CQorEditShaderShaders::kDeleteShader, "Delete current shader."},
    {CQorEditShaderShaders::kNewShader, "Create a new shader."},
    {CQorEditShaderShaders::kCopyShader, "Copy current shader."},
    {CQorEditShaderShaders::kInputList, "Shader input list."},
    {CQorEditShaderShaders::kInputType, "Select shader input type."},
    {CQorEditShaderShaders::kInputName, "Change shader input name."},
    {CQorEditShaderShaders::kSetValue, "Set shader input default value."},
    {CQorEditShaderShaders::kAddInput, "Add a new shader input."},
    {CQorEditShaderShaders::kDeleteInput, "Delete selected shader input."},
};

// Accepts ASCII letters and digits only. An underscore or an accented letter ends a word, so
// UpdateKeywordPane sees "Tex_2" as the two words "Tex" and "2".
bool IsWordCharacter(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// Gives one element per code point, so the backward and forward walks in UpdateKeywordPane can
// index characters directly and never land inside a surrogate pair.
std::u32string ToU32(const QorString& text) {
    const QString q = ToQString(text);
    const QList<uint> ucs = q.toUcs4();
    return std::u32string(ucs.begin(), ucs.end());
}

std::string ToUtf8(const std::u32string& text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

} // namespace

// The page keeps the chosen shader as an id, currentId_, and the chosen input as an index,
// currentInput_, and looks both up again on use, so no shader pointer is held between calls. The
// colourer must exist before Build, which hands it to the editor. The saved selection is read
// before SelectShader runs, because SelectShader writes its own choice back to the editing state.
CQorEditShaderShaders::CQorEditShaderShaders(CQorEditShader& host, QWidget* parent) : QWidget(parent), host_(host) {
    colorizer_ = new QorShaderColorizer();
    Build();
    FillShaderList();
    QorShader* current = nullptr;
    if (QorStructGlobal* editing = host_.GetGlobal().GetEditingState())
        current =
            dynamic_cast<QorShader*>(host_.GetGlobal().GetResourceManager().Find(editing->selectedShaderId, false));
    SelectShader(current);
    ShowShaderStatus(current != nullptr && current->GetData()->IsSourceChanged());
}

CQorEditShaderShaders::~CQorEditShaderShaders() {
    // The editor goes before the colourer it paints with, and reports nothing on its way out.
    CQorColorEditControl* editor = editor_;
    // With editor_ null, OnEditorNotify and StoreSourceFromEditor return at once should they still
    // be reached during the teardown.
    editor_ = nullptr;
    disconnect(editor, nullptr, this, nullptr);
    // Deleted by hand, ahead of Qt's own clean-up of child widgets. A destroyed child takes itself
    // off its parent's list, so Qt does not delete it a second time.
    delete editor;
    delete colorizer_;
}

// Answers null for an id that was never registered. SetText, Enable and the tooltip loop in Build
// test for that, so callers may name any id.
QWidget* CQorEditShaderShaders::GetControl(int32_t id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

void CQorEditShaderShaders::Build() {
    auto* layout = new QVBoxLayout(this);
    // Registers a widget under its id for GetControl and also makes the id its object name. A
    // widget that skips this step cannot be reached by SetText or Enable.
    const auto keep = [this](int32_t id, QWidget* w) {
        controls_[id] = w;
        w->setObjectName(QString::number(id));
        return w;
    };
    const auto button = [&](int32_t id, const char* label, QWidget* parent) {
        auto* b = new CQorPushButton(QString::fromUtf8(label), parent, id);
        keep(id, b);
        return b;
    };

    // The shader row.
    auto* top = new QHBoxLayout();
    layout->addLayout(top);
    shaders_ = new QComboBox(this);
    shaders_->setMinimumContentsLength(16);
    keep(kShaderList, shaders_);
    top->addWidget(shaders_);
    top->addWidget(new QLabel(QStringLiteral("Shader Name"), this));
    name_ = new QLineEdit(this);
    keep(kShaderName, name_);
    top->addWidget(name_, 1);
    // Each row ties a button to the method it runs, so a new shader command needs one row here
    // plus its id and method. The row order is the order on screen.
    const struct {
        int32_t id;
        const char* label;
        void (CQorEditShaderShaders::*work)();
    } kButtons[] = {
        {kLoadShader, "Load Shader...", &CQorEditShaderShaders::LoadShader},
        {kSaveShader, "Save Shader...", &CQorEditShaderShaders::SaveShader},
        {kCompileShader, "Compile Shader", &CQorEditShaderShaders::CompileShader},
        {kDeleteShader, "Delete Shader", &CQorEditShaderShaders::DeleteShader},
        {kNewShader, "New Shader", &CQorEditShaderShaders::NewShader},
        {kCopyShader, "Copy Shader", &CQorEditShaderShaders::CopyShader},
    };
    for (const auto& row : kButtons) {
        CQorPushButton* b = button(row.id, row.label, this);
        connect(b, &QPushButton::clicked, this, row.work);
        top->addWidget(b);
    }
    // This signal also fires when the program changes the index or clears the list, not just on a
    // user's choice. Code that refills or reselects therefore sets filling_ first; without it,
    // FillShaderList would start SelectShader halfway through its own work.
    connect(shaders_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0)
            return;
        QorReaderPause::PauseAll();
        SelectShader(dynamic_cast<QorShader*>(
            host_.GetGlobal().GetResourceManager().Find(shaders_->itemData(index).toInt(), false)));
    });
    // Qt emits editingFinished both on Enter and on loss of focus, so one edit can arrive twice.
    // RenameShader uses the field's modified flag to act on it once.
    connect(name_, &QLineEdit::editingFinished, this, &CQorEditShaderShaders::RenameShader);

    // Source editor and keyword pane.
    auto* middle = new QHBoxLayout();
    layout->addLayout(middle, 3);
    auto* frame = new QWidget(this);
    keep(kEditorFrame, frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    editor_ = new CQorColorEditControl(frame, QRect(), kSourceEditor, 4, 100, true);
    editor_->SetColorizer(colorizer_);
    editor_->EmptyUndoBuffer();
    // The editor starts read-only because no shader is chosen yet; SelectShader lifts this when it
    // is given one.
    editor_->SetReadOnly(true);
    frameLayout->addWidget(editor_);
    middle->addWidget(frame, 3);
    connect(editor_, &CQorColorEditControl::Notify, this, [this](int, int code) { OnEditorNotify(code); });
    auto* keywordFrame = new QWidget(this);
    keep(kKeywordFrame, keywordFrame);
    auto* keywordLayout = new QVBoxLayout(keywordFrame);
    keywordLayout->setContentsMargins(0, 0, 0, 0);
    keywords_ = new CQorColorEditControl(keywordFrame, QRect(), kKeywordPane, 4, 100, false);
    keywords_->SetBackgroundColor(kKeywordsFace);
    keywords_->SetReadOnly(true);
    keywordLayout->addWidget(keywords_);
    middle->addWidget(keywordFrame, 1);

    // Inputs and status.
    auto* lower = new QHBoxLayout();
    layout->addLayout(lower, 2);
    auto* inputBox = new QGroupBox(QStringLiteral("Shader Input Declaration"), this);
    lower->addWidget(inputBox, 2);
    auto* inputLayout = new QGridLayout(inputBox);
    inputs_ = new QTreeWidget(inputBox);
    keep(kInputList, inputs_);
    inputs_->setRootIsDecorated(false);
    inputs_->setSelectionMode(QAbstractItemView::SingleSelection);
    inputs_->setAllColumnsShowFocus(true);
    inputs_->setHeaderLabels(
        {QStringLiteral("Input Type"), QStringLiteral("Input Name"), QStringLiteral("Default Value")});
    inputs_->setColumnWidth(0, 65);
    inputs_->setColumnWidth(1, 115);
    inputs_->setColumnWidth(2, 115);
    inputLayout->addWidget(inputs_, 0, 0, 1, 6);
    // The handler takes the input's index from the row's user data, where AppendInputRow put it,
    // and falls back to -1 when nothing is selected. Code that rebuilds or reselects rows sets
    // filling_ so that currentInput_ is not overwritten by passing states.
    connect(inputs_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_)
            return;
        const QList<QTreeWidgetItem*> selected = inputs_->selectedItems();
        currentInput_ = selected.isEmpty() ? -1 : selected.front()->data(0, Qt::UserRole).toInt();
        ShowInput();
    });
    inputLayout->addWidget(new QLabel(QStringLiteral("Input Type"), inputBox), 1, 0);
    types_ = new QComboBox(inputBox);
    keep(kInputType, types_);
    for (const char* type : kTypeNames)
        types_->addItem(QString::fromUtf8(type));
    inputLayout->addWidget(types_, 1, 1);
    // Unlike currentIndexChanged, activated fires only when the user picks an entry. ShowInput can
    // therefore set the index freely without ChangeInputType taking it for an edit.
    connect(types_, &QComboBox::activated, this, [this](int) { ChangeInputType(); });
    inputLayout->addWidget(new QLabel(QStringLiteral("Input Name"), inputBox), 1, 2);
    auto* prefix = new QLineEdit(inputBox);
    prefix->setReadOnly(true);
    prefix->setMaximumWidth(24);
    keep(kInputPrefix, prefix);
    inputLayout->addWidget(prefix, 1, 3);
    inputName_ = new QLineEdit(inputBox);
    keep(kInputName, inputName_);
    inputLayout->addWidget(inputName_, 1, 4, 1, 2);
    connect(inputName_, &QLineEdit::editingFinished, this, &CQorEditShaderShaders::ChangeInputName);
    inputLayout->addWidget(new QLabel(QStringLiteral("Default Value"), inputBox), 2, 0);
    auto* value = new QLineEdit(inputBox);
    value->setReadOnly(true);
    keep(kInputValue, value);
    inputLayout->addWidget(value, 2, 1, 1, 4);
    CQorPushButton* set = button(kSetValue, "Set...", inputBox);
    connect(set, &QPushButton::clicked, this, &CQorEditShaderShaders::SetInputValue);
    inputLayout->addWidget(set, 2, 5);
    CQorPushButton* add = button(kAddInput, "Add Input", inputBox);
    connect(add, &QPushButton::clicked, this, &CQorEditShaderShaders::AddInput);
    inputLayout->addWidget(add, 3, 0, 1, 2);
    CQorPushButton* remove = button(kDeleteInput, "Delete Input", inputBox);
    connect(remove, &QPushButton::clicked, this, &CQorEditShaderShaders::DeleteInput);
    inputLayout->addWidget(remove, 3, 2, 1, 2);
    CQorPushButton* down = button(kMoveDown, "", inputBox);
    down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    connect(down, &QPushButton::clicked, this, &CQorEditShaderShaders::MoveInputDown);
    inputLayout->addWidget(down, 3, 4);
    CQorPushButton* up = button(kMoveUp, "", inputBox);
    up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    connect(up, &QPushButton::clicked, this, &CQorEditShaderShaders::MoveInputUp);
    inputLayout->addWidget(up, 3, 5);

    auto* statusBox = new QGroupBox(QStringLiteral("Shader Status"), this);
    lower->addWidget(statusBox, 1);
    auto* statusLayout = new QGridLayout(statusBox);
    light_ = new CQorImagePreview(statusBox);
    light_->setFixedSize(24, 24);
    keep(kStatusLight, light_);
    statusLayout->addWidget(light_, 0, 0);
    // The status text takes row 0 from column 1 across 8 columns, beside the light. The other two
    // fall on row 1: i = 1 gives column 0 for the line, i = 2 gives column 1 for the column.
    const int32_t texts[3] = {kStatusText, kLineText, kColumnText};
    for (int i = 0; i < 3; ++i) {
        auto* edit = new QLineEdit(statusBox);
        edit->setReadOnly(true);
        keep(texts[i], edit);
        statusLayout->addWidget(edit, i == 0 ? 0 : 1, i == 0 ? 1 : i - 1, 1, i == 0 ? 8 : 1);
    }
    auto* sections = new QHBoxLayout();
    statusLayout->addLayout(sections, 2, 0, 1, 9);
    // The position in kSectionLights is also the number ShowShaderStatus passes to IsPresent, so
    // reordering the ids changes which part of the shader a box reports. The boxes are disabled
    // because they only display.
    for (size_t i = 0; i < kSectionLights.size(); ++i) {
        lights_[i] = new QCheckBox(statusBox);
        lights_[i]->setEnabled(false);
        keep(kSectionLights[i], lights_[i]);
        sections->addWidget(lights_[i]);
    }

    // The sub-pages.
    subPages_ = new QTabWidget(this);
    keep(kSubPages, subPages_);
    // The tabs are later chosen by position through kPageReference and kPageOutput, so the order
    // of these addTab calls has to agree with those constants.
    subPages_->addTab(new CQorEditShaderHelp(*this, subPages_), QStringLiteral("Instruction Reference"));
    subPages_->addTab(new CQorEditShaderOutput(*this, subPages_), QStringLiteral("Compiler Output"));
    subPages_->addTab(new CQorEditShaderErrors(*this, subPages_), QStringLiteral("Error/Warning List"));
    subPages_->setCurrentIndex(kPageReference);
    layout->addWidget(subPages_, 2);

    // Runs last, since GetControl can only find the controls that have been registered by then.
    for (const ShaderTip& tip : kShaderTips)
        if (QWidget* w = GetControl(tip.id))
            w->setToolTip(QString::fromUtf8(tip.text));
}

// Treats a hidden shader as absent. DeleteShader hides the shader whose pointer it gives to the
// undo record, so this test makes the page let go of it even while the object still exists. The
// result is null when nothing is chosen, and callers have to check it.
QorShader* CQorEditShaderShaders::GetCurrentShader() const {
    auto* shader = dynamic_cast<QorShader*>(host_.GetGlobal().GetResourceManager().Find(currentId_, false));
    return shader != nullptr && !shader->IsHidden() ? shader : nullptr;
}

// The index may be -1 when no input is chosen, so GetInput has to answer null for an index without
// an input. Users of this method take null to mean that nothing is selected.
QorShaderInput* CQorEditShaderShaders::CurrentInput() const {
    QorShader* shader = GetCurrentShader();
    return shader != nullptr ? shader->GetData()->GetInput(currentInput_) : nullptr;
}

void CQorEditShaderShaders::SetText(int32_t id, const QString& text) {
    if (auto* edit = dynamic_cast<QLineEdit*>(GetControl(id)))
        edit->setText(text);
}

void CQorEditShaderShaders::Enable(int32_t id, bool on) {
    if (QWidget* w = GetControl(id))
        w->setEnabled(on);
}

// The message carries the shader's id rather than a pointer, so a receiver looks the shader up
// itself and copes with one that is no longer there.
void CQorEditShaderShaders::SendShader(int32_t id, int32_t shaderId) {
    Send(id, QorGlobal::kBroadcastParam, shaderId);
}

void CQorEditShaderShaders::SetShader(QorShader* shader) {
    SelectShader(shader);
}

// Rebuilds the box from the manager's visible shaders, with each id as item data, then selects the
// entry of currentId_. If that id is not listed, findData gives -1 and the box shows no choice.
// Only the list changes: the rest of the page needs SelectShader.
void CQorEditShaderShaders::FillShaderList() {
    filling_ = true;
    shaders_->clear();
    for (const QorResource* r : host_.GetGlobal().GetResourceManager().GetVisible(QorResource::kShader))
        shaders_->addItem(ToQString(r->GetName()), r->GetId());
    shaders_->setCurrentIndex(shaders_->findData(currentId_));
    filling_ = false;
}

// Switches the whole page to a shader, or to the empty state for null. currentId_ has to be set
// first, because FillInputList, ShowInput and ShowShaderStatus all find the shader through it. The
// final step saves the choice in the editing state, from which the constructor and OnMessage
// restore it.
void CQorEditShaderShaders::SelectShader(QorShader* shader) {
    currentId_ = shader != nullptr ? shader->GetId() : -1;
    for (int32_t id : {kSaveShader, kCompileShader, kDeleteShader, kCopyShader, kEditorFrame})
        Enable(id, shader != nullptr);
    editor_->SetReadOnly(shader == nullptr);
    filling_ = true;
    shaders_->setCurrentIndex(shaders_->findData(currentId_));
    filling_ = false;
    name_->setEnabled(shader != nullptr);
    name_->setText(shader != nullptr ? ToQString(shader->GetName()) : QString());
    // An index belongs to the previous shader's inputs and would point at an unrelated one here,
    // so every switch starts with no input chosen.
    currentInput_ = -1;
    FillInputList();
    ShowInput();
    if (shader != nullptr) {
        LoadSourceIntoEditor(*shader);
    } else {
        // Emptying the editor can raise a change notice; loading_ keeps OnEditorNotify from
        // treating it as typing.
        loading_ = true;
        editor_->ResetContent();
        editor_->EmptyUndoBuffer();
        loading_ = false;
    }
    ShowShaderStatus(shader != nullptr && shader->GetData()->IsSourceChanged());
    if (QorStructGlobal* editing = host_.GetGlobal().GetEditingState())
        editing->selectedShaderId = currentId_;
}

// Rebuilds all rows in input order, so a row's position equals the input's index. UpdateInputRow,
// SelectInput and AddInput rely on that when they call topLevelItem with an index. An index of -1
// finds no row and leaves nothing selected.
void CQorEditShaderShaders::FillInputList() {
    filling_ = true;
    inputs_->clear();
    if (QorShader* shader = GetCurrentShader())
        for (int32_t i = 0; i < shader->GetData()->GetInputCount(); ++i)
            AppendInputRow(i);
    if (QTreeWidgetItem* row = inputs_->topLevelItem(currentInput_))
        row->setSelected(true);
    filling_ = false;
}

void CQorEditShaderShaders::AppendInputRow(int32_t index) {
    auto* row = new QTreeWidgetItem(inputs_);
    // The index is stored in the row for the selection handler. It does not follow later moves or
    // deletions, which is why DeleteInput and SwapInputs refill the whole list.
    row->setData(0, Qt::UserRole, index);
    UpdateInputRow(index);
}

void CQorEditShaderShaders::UpdateInputRow(int32_t index) {
    QorShader* shader = GetCurrentShader();
    QTreeWidgetItem* row = inputs_->topLevelItem(index);
    QorShaderInput* input = shader != nullptr ? shader->GetData()->GetInput(index) : nullptr;
    if (row == nullptr || input == nullptr)
        return;
    // Types count from 1 while kTypeNames counts from 0, so type 1 shows entry 0 and type 6 shows
    // entry 5. A type outside 1 to 6 gets an empty cell instead of reading past the table.
    const bool known = input->type >= 1 && input->type <= 6;
    row->setText(0, known ? QString::fromUtf8(kTypeNames[input->type - 1]) : QString());
    // The list shows prefix and name as one word, whereas the edit fields below keep them apart,
    // so only the bare name can be typed.
    row->setText(1, ToQString(input->GetTypePrefix() + input->name));
    row->setText(2, ToQString(input->GetValueText()));
}

void CQorEditShaderShaders::SelectInput(int32_t index) {
    QorShader* shader = GetCurrentShader();
    // An index outside the current inputs becomes -1, which clears the selection and puts the
    // fields into their empty state.
    currentInput_ = shader != nullptr && index >= 0 && index < shader->GetData()->GetInputCount() ? index : -1;
    filling_ = true;
    inputs_->clearSelection();
    if (QTreeWidgetItem* row = inputs_->topLevelItem(currentInput_))
        row->setSelected(true);
    filling_ = false;
    ShowInput();
}

// Brings the input fields in line with currentInput_. With an input they show its values; without
// one they are cleared and disabled, while Add Input stays available as long as there is a shader.
// Call it after each change to currentInput_ or to the input itself.
void CQorEditShaderShaders::ShowInput() {
    QorShader* shader = GetCurrentShader();
    QorShaderInput* input = CurrentInput();
    if (input != nullptr) {
        const int32_t count = shader->GetData()->GetInputCount();
        for (int32_t id : {kInputType, kInputName, kInputPrefix, kDeleteInput, kAddInput})
            Enable(id, true);
        // The move buttons stop at the ends of the list. With three inputs, index 0 can only go
        // down, index 2 only up, and index 1 both ways.
        Enable(kMoveDown, currentInput_ < count - 1);
        Enable(kMoveUp, currentInput_ > 0);
        // Textures have no value to type here; SetInputValue likewise returns without a dialog for
        // that type.
        Enable(kSetValue, input->type != QOR_SHADER_TYPE_TEXTURE);
        types_->setCurrentIndex(input->type - 1);
        SetText(kInputPrefix, ToQString(input->GetTypePrefix()));
        inputName_->setText(ToQString(input->name));
        SetText(kInputValue, ToQString(input->GetValueText()));
        return;
    }
    // An index that no longer finds an input is dropped here, so a stale number cannot come to
    // mean a different input added later.
    currentInput_ = -1;
    for (int32_t id : {kInputType, kInputName, kInputPrefix, kSetValue, kDeleteInput, kMoveDown, kMoveUp})
        Enable(id, false);
    Enable(kAddInput, shader != nullptr);
    types_->setCurrentIndex(-1);
    SetText(kInputPrefix, QString());
    inputName_->setText(QString());
    SetText(kInputValue, QString());
}

// Shows the state it is told, not one it reads, so callers pass the shader's source-changed flag.
// Once the source has changed, the section boxes are all cleared, because what IsPresent reports
// no longer describes the text in the editor.
void CQorEditShaderShaders::ShowShaderStatus(bool changed) {
    QorShader* shader = GetCurrentShader();
    for (size_t i = 0; i < lights_.size(); ++i)
        lights_[i]->setChecked(shader != nullptr && !changed && shader->IsPresent(static_cast<int32_t>(i)));
    light_->ShowColor(changed ? QorColor(0.6f, 0.2f, 0.2f, 1.0f) : QorColor(0.2f, 0.5f, 0.2f, 1.0f));
    SetText(kStatusText, QString::fromUtf8(changed ? kChanged : kUnchanged));
}

// Puts the shader's stored lines into the editor. loading_ stays set throughout, or the notices
// raised by inserting lines would mark the shader as changed merely for being shown.
void CQorEditShaderShaders::LoadSourceIntoEditor(QorShader& shader) {
    loading_ = true;
    editor_->ResetContent();
    QorShaderData& data = *shader.GetData();
    // The emptied editor holds one empty line: the first source line takes its place.
    for (int32_t i = 0; i < data.GetSourceLineCount(); ++i) {
        if (i == 0)
            editor_->SetLineText(data.GetSourceLine(i), 0);
        else
            editor_->InsertLine(data.GetSourceLine(i), i);
    }
    // Clears the undo steps left by the loading, so that Undo in the editor cannot take the text
    // back to an empty page or to another shader's source.
    editor_->EmptyUndoBuffer();
    editor_->viewport()->update();
    loading_ = false;
}

// Typed text lives only in the editor until this copies it into the shader data. It runs on loss
// of focus and before compiling, copying or saving, and any new code that reads the source should
// call it first. The stored lines are replaced as a whole, not merged.
void CQorEditShaderShaders::StoreSourceFromEditor() {
    QorShader* shader = GetCurrentShader();
    if (shader == nullptr || editor_ == nullptr)
        return;
    QorShaderData& data = *shader->GetData();
    data.ClearSource();
    // An editor is never without a line: its one empty line stands for no source.
    const int32_t count = editor_->GetLineCount();
    if (count == 1 && editor_->GetLine(0).GetLength() == 0)
        return;
    for (int32_t i = 0; i < count; ++i)
        data.AddSourceLine(editor_->GetLine(i));
}

// Placing the cursor and the selection anchor on the same spot leaves an empty selection, so the
// next key typed does not replace text selected earlier.
void CQorEditShaderShaders::GoToLine(int32_t line) {
    editor_->SetCursorPosition(0, line);
    editor_->SetSelectionAnchor(0, line);
    editor_->EnsureCursorVisible();
    editor_->setFocus();
    editor_->viewport()->update();
}

// Sorts the editor's notices. Loss of focus stores the text, a change marks the shader as changed,
// and both a change and a caret move refresh the side panes. Other codes are ignored, and so is
// everything but loss of focus while a source is being loaded.
void CQorEditShaderShaders::OnEditorNotify(int code) {
    if (editor_ == nullptr)
        return;
    if (code == QorColorEditModel::kFocusLost) {
        StoreSourceFromEditor();
        return;
    }
    if (code != QorColorEditModel::kChanged && code != QorColorEditModel::kCaretShown)
        return;
    if (code == QorColorEditModel::kChanged && !loading_)
        if (QorShader* shader = GetCurrentShader()) {
            // Only the flag is set for each change; the text itself is copied later by
            // StoreSourceFromEditor, which keeps typing cheap on a long source.
            shader->GetData()->SetSourceChanged(true);
            ShowShaderStatus(true);
        }
    if (loading_)
        return;
    UpdateKeywordPane();
    // Has to follow UpdateKeywordPane, which finds the function whose help is shown here.
    UpdateInstructionReference();
    UpdateCaretPosition();
}

void CQorEditShaderShaders::UpdateCaretPosition() {
    const QorColorEditModel::Position caret = editor_->GetModel().GetCaret();
    SetText(kLineText, QStringLiteral(" Ln ") + QString::number(caret.line));
    SetText(kColumnText, QStringLiteral(" Col ") + QString::number(caret.column));
}

// Lists the functions and constants that begin with the word at the caret. It works in three
// steps: cut the word out of the line, drop it inside a comment or an open bracket, then compare
// it with the compiler's names. Without a word only the headings appear.
void CQorEditShaderShaders::UpdateKeywordPane() {
    if (editor_ == nullptr || keywords_ == nullptr)
        return;
    const QorColorEditModel::Position caret = editor_->GetModel().GetCaret();
    const std::u32string line = caret.line < editor_->GetLineCount() ? ToU32(editor_->GetLine(caret.line)) : U"";
    const int32_t length = static_cast<int32_t>(line.size());
    const int32_t n = caret.column;
    std::u32string word;
    // A caret past the end of the line, or an empty line, skips the search and leaves the word
    // empty.
    if (n <= length && length > 0) {
        // The run of letters and digits around the character before the caret.
        const int32_t at = n > 0 ? n - 1 : 0;
        // Both walks start on the character before the caret and stop on the first one outside the
        // word. In "Mul(a, b)" with the caret at 2, at is 1, left ends at -1 and right at 3, so
        // the word is "Mul". If that character is a space, left and right stay equal and the word
        // remains empty.
        int32_t left = at;
        while (left >= 0 && IsWordCharacter(line[static_cast<size_t>(left)]))
            --left;
        int32_t right = at;
        while (right < length && IsWordCharacter(line[static_cast<size_t>(right)]))
            ++right;
        if (left + 1 < right)
            word = line.substr(static_cast<size_t>(left + 1), static_cast<size_t>(right - left - 1));
        // Inside a comment or an open argument list nothing is offered.
        int32_t depth = 0;
        bool slash = false;
        // Walks back to the start of the line counting brackets. In "Mul(a, b)" with the caret at
        // 5, the word is "a", but the scan meets "(" with no ")" and ends at depth 1, so the word
        // is dropped. A closed pair cancels out to 0.
        for (int32_t i = std::min(n, length - 1); i >= 0; --i) {
            const char32_t c = line[static_cast<size_t>(i)];
            if (c == U'(')
                ++depth;
            else if (c == U')')
                --depth;
            // Reading backwards, slash tells that the character to the right was also a slash, so
            // this catches "//" anywhere from the caret back to the start of the line.
            if (c == U'/' && slash)
                word.clear();
            slash = c == U'/';
        }
        if (depth != 0)
            word.clear();
    }
    const std::string text = ToUtf8(word);
    keywords_->ResetContent();
    // The typed word sits under the heading as the second line, so matches begin at the third; the
    // test for the first match below counts on these two entries.
    std::vector<std::string> lines = {"-- Keywords --", text};
    if (QorShaderCompiler* compiler = host_.GetGlobal().GetShaderCompiler()) {
        const QorShaderFunctionRegistry& functions = compiler->GetFunctions();
        if (!text.empty())
            for (int32_t i = 0; i < functions.GetFunctionCount(); ++i) {
                const QorShaderFunction* f = functions.GetFunction(i);
                const std::string name = f->GetName().ToStdString();
                // A case-sensitive prefix test: "Mu" finds "Mul", while "mu" does not.
                if (name.size() >= text.size() && name.compare(0, text.size(), text) == 0) {
                    lines.push_back(name);
                    // Two lines were there before the first match, so a size of 3 right after the
                    // push marks the first function found. Its help goes to
                    // UpdateInstructionReference.
                    if (lines.size() == 3)
                        firstMatch_ = f;
                }
            }
        lines.emplace_back();
        lines.emplace_back("-- Constants --");
        const QorShaderConstants& constants = compiler->GetConstants();
        if (!text.empty())
            for (int32_t i = 0; i < constants.GetCount(); ++i) {
                const std::string name = constants.Get(i)->name.ToStdString();
                if (name.compare(0, text.size(), text) == 0)
                    lines.push_back(name);
            }
    }
    for (size_t i = 0; i < lines.size(); ++i)
        keywords_->InsertLine(QorString(lines[i]), static_cast<int32_t>(i));
    keywords_->viewport()->update();
}

void CQorEditShaderShaders::UpdateInstructionReference() {
    if (help_ == nullptr)
        return;
    help_->ResetContent();
    if (firstMatch_ != nullptr) {
        help_->InsertLine(QorString("=> ") + firstMatch_->GetPrototype() + QorString(" <="), 0);
        for (int32_t i = 0; i < firstMatch_->GetHelpLineCount(); ++i)
            help_->InsertLine(firstMatch_->GetHelpLine(i), i + 1);
    }
    help_->viewport()->update();
}

// Stores the text, compiles it, then shows the compiler's messages twice: all of them as text in
// the output page, and those with a line number as rows in the error table. It ends by refreshing
// the status and telling the rest of the editor that the shader changed.
void CQorEditShaderShaders::CompileShader() {
    QorShader* shader = GetCurrentShader();
    if (shader == nullptr)
        return;
    // What is typed counts even when the editor still has the focus.
    StoreSourceFromEditor();
    QorReaderPause::PauseAll();
    // The preview is stopped and the readers paused before Compile, so that the shader does not
    // change underneath them.
    host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStop);
    shader->Compile();
    std::vector<QorShaderMessage> messages;
    // The messages come from the shared compiler, not from the shader, so they are fetched
    // straight after this compile, before another one can take their place.
    if (QorShaderCompiler* compiler = host_.GetGlobal().GetShaderCompiler())
        messages = compiler->GetWholeTextMessages();
    if (output_ != nullptr) {
        output_->ResetContent();
        for (size_t j = 0; j < messages.size(); ++j) {
            const QorShaderMessage& m = messages[j];
            const QorString text = m.line >= 0 ? QorString(" " + std::to_string(m.line) + " : ") + m.text : m.text;
            output_->InsertLine(text, static_cast<int32_t>(j));
        }
    }
    if (errors_ != nullptr) {
        errors_->setRowCount(0);
        for (const QorShaderMessage& m : messages) {
            // A message without a line has no place to jump to, so it appears only in the output
            // page.
            if (m.line < 0)
                continue;
            constexpr const char* kCategories[3] = {"Info", "Warning", "Error"};
            const int row = errors_->rowCount();
            errors_->insertRow(row);
            auto* line = new QTableWidgetItem(QString::number(m.line));
            // Keeps the line as a number next to its text, so that a reader of the row need not
            // parse the cell.
            line->setData(Qt::UserRole, m.line);
            errors_->setItem(row, 0, line);
            errors_->setItem(row, 1,
                             new QTableWidgetItem(
                                 QString::fromUtf8(m.kind >= 0 && m.kind <= 2 ? kCategories[m.kind] : "Undefined")));
            errors_->setItem(row, 2, new QTableWidgetItem(ToQString(m.text)));
        }
    }
    subPages_->setCurrentIndex(kPageOutput);
    if (output_ != nullptr)
        output_->viewport()->update();
    // The flag is read again after compiling, as the compile may have altered it; the section
    // boxes are refreshed in the same call.
    ShowShaderStatus(shader->GetData()->IsSourceChanged());
    SendShader(QOR_MESSAGE_SHADER_CHANGED, shader->GetId());
}

// The common end of New, Copy and Load: registers the shader, files an undo record and makes it
// the page's choice. The message goes out after the manager holds the shader, so that receivers
// can look up its id.
void CQorEditShaderShaders::AddShader(QorShader* shader, int32_t kind, const char* description) {
    QorGlobal& global = host_.GetGlobal();
    // This reference covers the hand-over to the manager and the record. The shader is still used
    // after the Release below, so one of those two has to be holding it by then.
    shader->AddRef();
    global.GetResourceManager().Add(shader);
    auto* record = new QorHistoryRecord(kind, QorString(description) + shader->GetName());
    record->SetResource(0, shader);
    global.GetHistory().PushUndo(record);
    shader->Release();
    FillShaderList();
    SendShader(QOR_MESSAGE_SHADER_ADDED, shader->GetId());
    SelectShader(shader);
}

void CQorEditShaderShaders::NewShader() {
    QorReaderPause::PauseAll();
    AddShader(new QorShader(), QorHistoryKind::kShaderAdd, "Shader Added - ");
}

void CQorEditShaderShaders::CopyShader() {
    QorShader* shader = GetCurrentShader();
    if (shader == nullptr)
        return;
    QorReaderPause::PauseAll();
    // Stored before the clone is made, so that the copy also gets text typed since the editor last
    // lost focus.
    StoreSourceFromEditor();
    auto* copy = static_cast<QorShader*>(shader->Clone(-1));
    // Copying "Glow" gives "Glow_Copy". Nothing checks that the name is free, so copying "Glow"
    // twice gives two shaders of that name; the page tells shaders apart by id.
    copy->SetName(shader->GetName() + QorString("_Copy"));
    AddShader(copy, QorHistoryKind::kShaderCopy, "Shader Copy - ");
}

// Asks first if materials use the shader, then hides it, files the undo record, tells the others
// and removes it from the manager. The record holds the shader itself, so Undo has the object to
// bring back.
void CQorEditShaderShaders::DeleteShader() {
    QorShader* shader = GetCurrentShader();
    if (shader == nullptr)
        return;
    QorGlobal& global = host_.GetGlobal();
    QorResourceManager& resources = global.GetResourceManager();
    // Counts slots, not materials: one material using the shader in two slots adds 2. Only whether
    // the total is above zero matters.
    int32_t users = 0;
    const int32_t materials = resources.GetCount(QorResource::kMaterial, false);
    for (int32_t i = 0; i < materials; ++i)
        if (auto* material = dynamic_cast<QorMaterial*>(resources.GetByType(QorResource::kMaterial, i, false, false)))
            for (int32_t slot = 0; slot < QorMaterialData::kSlotCount; ++slot)
                users += material->GetData()->GetShaderId(slot) == shader->GetId() ? 1 : 0;
    if (users > 0 && QorPrompt::MessageBox(kMaterialsUseIt, "", QorPromptButtons::kYesNo,
                                           QorPromptIcon::kExclamation) != QorPromptAnswer::kYes)
        return;
    QorReaderPause::PauseAll();
    // The id is taken before the removal, so that the later calls do not have to go through the
    // shader pointer.
    const int32_t id = shader->GetId();
    auto* record =
        new QorHistoryRecord(QorHistoryKind::kShaderRemove, QorString("Shader Removed - ") + shader->GetName());
    record->SetResource(0, shader);
    shader->SetHidden(true);
    global.GetHistory().PushUndo(record);
    // Sent while the manager still lists the shader, though already hidden, so receivers can find
    // it by its id before it goes.
    SendShader(QOR_MESSAGE_SHADER_DELETED, id);
    resources.Remove(id);
    FillShaderList();
    SelectShader(nullptr);
    repaint();
}

void CQorEditShaderShaders::RenameShader() {
    QorShader* shader = GetCurrentShader();
    if (shader == nullptr)
        return;
    // Untyped, the field may show a name a word has changed since.
    if (!name_->isModified())
        return;
    // Cleared before anything else happens, so a second editingFinished for the same edit, such as
    // Enter followed by loss of focus, ends at the test above.
    name_->setModified(false);
    const QorString name = ToQorString(name_->text());
    if (name == shader->GetName())
        return;
    QorReaderPause::PauseAll();
    auto* record =
        new QorHistoryRecord(QorHistoryKind::kShaderChangeName, QorString("Shader Name Change - ") + shader->GetName());
    record->SetResource(0, shader);
    // The record keeps the old name, so it has to be filled before SetName.
    record->SetString(0, shader->GetName());
    host_.GetGlobal().GetHistory().PushUndo(record);
    shader->SetName(name);
    // Only the one entry's text is changed. Refilling the list is not needed, since the ids and
    // the selection stay as they are.
    const int index = shaders_->findData(shader->GetId());
    if (index >= 0)
        shaders_->setItemText(index, ToQString(name));
    SendShader(QOR_MESSAGE_SHADER_CHANGED, shader->GetId());
}

namespace {

// Builds the request shared by loading and saving, so both offer the same filter, extension and
// folder. Without an editing state, the folder keeps the default of the request.
QorFileRequest ShaderFileRequest(QorGlobal& global, const char* caption) {
    QorFileRequest request;
    request.caption = caption;
    request.defaultExtension = "yvs";
    request.filter = CQorEditShaderShaders::kFilter;
    if (QorStructGlobal* editing = global.GetEditingState())
        request.folder = editing->GetDefaultFolder(QorStructGlobal::kFolderShaders).ToStdString();
    return request;
}

} // namespace

// Reads and parses the file into a shader that is not yet registered, so a failure leaves the
// scene and the history untouched. Cancelling the file prompt ends it without a message.
void CQorEditShaderShaders::LoadShader() {
    std::string path;
    if (!QorPrompt::OpenFile(ShaderFileRequest(host_.GetGlobal(), "Load Shader"), path))
        return;
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(path, bytes, QorShadingFiles::kMaxFileSize)) {
        QorEditorShowError(kCannotOpen);
        return;
    }
    auto* shader = new QorShader();
    // Holds the new shader while it is being loaded. On failure the Release drops it; on success
    // AddShader takes its own reference first, and the Release at the end gives up only this one.
    shader->AddRef();
    if (!QorShadingFiles::Load(*shader, bytes.data(), bytes.size(), QorShadingFiles::kShaderMagic, QOR_CHUNK_SHADER)) {
        shader->Release();
        QorEditorShowError(kWrongType);
        return;
    }
    // The readers are paused only now, because up to this point the shader was unknown to the rest
    // of the program.
    QorReaderPause::PauseAll();
    AddShader(shader, QorHistoryKind::kShaderAdd, "Shader Loaded - ");
    shader->Release();
}

// The editor's text is stored before the prompt appears, so it reaches the shader even if the user
// then cancels the file choice.
void CQorEditShaderShaders::SaveShader() {
    QorShader* shader = GetCurrentShader();
    if (shader == nullptr)
        return;
    StoreSourceFromEditor();
    std::string path;
    if (!QorPrompt::SaveFile(ShaderFileRequest(host_.GetGlobal(), "Save Shader"), path))
        return;
    const std::vector<uint8_t> bytes = QorShadingFiles::Image(*shader, QorShadingFiles::kShaderMagic);
    if (!QorWriteWholeFile(path, bytes.data(), static_cast<int64_t>(bytes.size())))
        QorEditorShowError(kCannotOpen);
}

// Opens an undoable change to the inputs. It clones the shader data as it stands, so call it
// before the first modification and pass the result to FileInputs after the last one. In between,
// the record is held only by the caller's plain pointer, so a path that returns early would lose
// it.
QorHistoryRecord* CQorEditShaderShaders::RecordInputs(QorShader& shader) {
    QorReaderPause::PauseAll();
    auto* record = new QorHistoryRecord(QorHistoryKind::kShaderChangeInputs,
                                        QorString("Shader Inputs Change - ") + shader.GetName());
    record->SetResource(0, &shader);
    record->SetResourceCopy(0, shader.GetData()->Clone());
    return record;
}

// Closes the change begun by RecordInputs. The agent has to be told after the edit is complete and
// before the record enters the history.
void CQorEditShaderShaders::FileInputs(QorHistoryRecord* record) {
    QorShaderUndoRedoAgent::NoteEditDone(*record);
    host_.GetGlobal().GetHistory().PushUndo(record);
}

// Repeats the question until the input's name is free, as the user may answer with another name
// that is taken. Names are compared without their type prefix, so two inputs of different types
// still cannot share one.
void CQorEditShaderShaders::EnsureUniqueInputName(QorShader& shader, QorShaderInput& input) {
    const QorShaderData& data = *shader.GetData();
    // The input is skipped by address, not by name, because it is usually in the list already and
    // would otherwise clash with itself.
    const auto taken = [&](const QorString& name) {
        for (int32_t i = 0; i < data.GetInputCount(); ++i)
            if (data.GetInput(i) != &input && data.GetInput(i)->name == name)
                return true;
        return false;
    };
    while (taken(input.name)) {
        QorString name = input.name;
        if (!CQorEditVariableNameConflict::Ask(this, name)) {
            // Cancel ends the question with the first free numbered name.
            const QorString base = input.name;
            // With "Color" and "Color1" taken, n = 1 gives "Color1", which is refused, and n = 2
            // gives "Color2", which is kept. The search ends because the list of inputs is finite.
            for (int32_t n = 1;; ++n) {
                const QorString candidate = base + QorString(std::to_string(n));
                if (!taken(candidate)) {
                    input.name = candidate;
                    break;
                }
            }
            return;
        }
        input.name = name;
    }
}

// The new input goes into the data before its name is checked, and the record is filed only after
// that, so adding and any renaming make up one Undo step.
void CQorEditShaderShaders::AddInput() {
    QorShader* shader = GetCurrentShader();
    if (shader == nullptr)
        return;
    QorHistoryRecord* record = RecordInputs(*shader);
    QorShaderData& data = *shader->GetData();
    auto* input = new QorShaderInput();
    data.AddInput(input);
    currentInput_ = data.GetInputCount() - 1;
    EnsureUniqueInputName(*shader, *input);
    FileInputs(record);
    filling_ = true;
    // A single row is enough, since the new input is the last one and no other index moves.
    // filling_ keeps the selection handler quiet until the new row is selected.
    AppendInputRow(currentInput_);
    inputs_->clearSelection();
    inputs_->topLevelItem(currentInput_)->setSelected(true);
    filling_ = false;
    ShowInput();
    SendShader(QOR_MESSAGE_SHADER_CHANGED, shader->GetId());
}

void CQorEditShaderShaders::DeleteInput() {
    QorShader* shader = GetCurrentShader();
    if (shader == nullptr || CurrentInput() == nullptr)
        return;
    QorHistoryRecord* record = RecordInputs(*shader);
    const int32_t index = currentInput_;
    // Cleared before the removal, so that the index does not silently pass to the input that moves
    // up into the gap. Removing index 1 of three turns the former index 2 into 1.
    currentInput_ = -1;
    shader->GetData()->RemoveInputAt(index);
    FileInputs(record);
    FillInputList();
    ShowInput();
    SendShader(QOR_MESSAGE_SHADER_CHANGED, shader->GetId());
}

void CQorEditShaderShaders::ChangeInputType() {
    const QorShaderInput* input = CurrentInput();
    // The box counts from 0 and types from 1, hence the + 1; the bounds test passes over a box
    // with no entry chosen.
    if (input != nullptr && types_->currentIndex() >= 0)
        ChangeInput(input->name, types_->currentIndex() + 1);
}

void CQorEditShaderShaders::ChangeInputName() {
    const QorShaderInput* input = CurrentInput();
    if (input == nullptr || !inputName_->isModified())
        return;
    // As with the shader's name, clearing the flag makes the repeated editingFinished signal
    // harmless. ShowInput sets the text from the program, which also leaves the flag clear.
    inputName_->setModified(false);
    ChangeInput(ToQorString(inputName_->text()), input->type);
}

// The shared path for a new name or type. An unchanged pair returns before RecordInputs, so that
// no empty step lands in the history. The name may still be altered by EnsureUniqueInputName,
// which is why the row and fields are refreshed from the input and not from the arguments.
void CQorEditShaderShaders::ChangeInput(const QorString& name, int32_t type) {
    QorShader* shader = GetCurrentShader();
    QorShaderInput* input = CurrentInput();
    if (shader == nullptr || input == nullptr)
        return;
    if (name == input->name && type == input->type)
        return;
    QorHistoryRecord* record = RecordInputs(*shader);
    input->name = name;
    input->type = type;
    shader->GetData()->SetInputsChanged(true);
    EnsureUniqueInputName(*shader, *input);
    FileInputs(record);
    UpdateInputRow(currentInput_);
    ShowInput();
    SendShader(QOR_MESSAGE_SHADER_CHANGED, shader->GetId());
}

// Exchanges the inputs at upper and upper + 1 as one undoable step. Moving down passes the current
// index and moving up passes the one before it; the range test refuses a pair that reaches past
// either end.
void CQorEditShaderShaders::SwapInputs(int32_t upper) {
    QorShader* shader = GetCurrentShader();
    if (shader == nullptr || upper < 0 || upper + 1 >= shader->GetData()->GetInputCount())
        return;
    const int32_t moved = currentInput_;
    QorHistoryRecord* record = RecordInputs(*shader);
    // For A, B, C and upper 0, the first SetInput puts B in place 0 and returns A, leaving B in
    // two places. The second puts A in place 1 and returns B, which is released, not deleted,
    // because place 0 still owns it. The result is B, A, C.
    QorShaderData& data = *shader->GetData();
    // Each SetInput hands back what it replaced, which the other place then takes; the last one
    // handed back is already held by the first place.
    std::unique_ptr<QorShaderInput> first = data.SetInput(upper, data.GetInput(upper + 1));
    (void)data.SetInput(upper + 1, first.release()).release();
    data.SetInputsChanged(true);
    FileInputs(record);
    // The selection follows the moved input. Moving index 2 down has upper 2 and ends at 3; moving
    // index 3 up also has upper 2, but ends at 2.
    currentInput_ = moved == upper ? upper + 1 : upper;
    FillInputList();
    ShowInput();
    SendShader(QOR_MESSAGE_SHADER_CHANGED, shader->GetId());
}

void CQorEditShaderShaders::MoveInputDown() {
    if (CurrentInput() != nullptr)
        SwapInputs(currentInput_);
}

void CQorEditShaderShaders::MoveInputUp() {
    if (CurrentInput() != nullptr && currentInput_ > 0)
        SwapInputs(currentInput_ - 1);
}

// Runs the dialog that fits the input's type and keeps the answer as a function to apply
// afterwards. The functions hold the value by copy and receive the input as an argument, so none
// of them keeps a pointer from before the dialog.
void CQorEditShaderShaders::SetInputValue() {
    QorShader* shader = GetCurrentShader();
    QorShaderInput* input = CurrentInput();
    if (shader == nullptr || input == nullptr)
        return;
    // What OK stores; Cancel stores nothing and leaves no record.
    std::function<void(QorShaderInput&)> store;
    switch (input->type) {
    case QOR_SHADER_TYPE_BOOL: {
        CQorEditEnterBool dialog(this);
        dialog.SetValue(input->boolValue != 0);
        if (QorModalRunner::Run(dialog) == QDialog::Accepted)
            store = [v = dialog.GetValue()](QorShaderInput& in) { in.boolValue = v ? 1 : 0; };
        break;
    }
    case QOR_SHADER_TYPE_INT: {
        CQorEditEnterInt dialog(this);
        dialog.SetValue(input->intValue);
        if (QorModalRunner::Run(dialog) == QDialog::Accepted)
            store = [v = dialog.GetValue()](QorShaderInput& in) { in.intValue = v; };
        break;
    }
    case QOR_SHADER_TYPE_FLOAT: {
        CQorEditEnterFloat dialog(this);
        dialog.SetValue(input->floatValue);
        if (QorModalRunner::Run(dialog) == QDialog::Accepted)
            store = [v = dialog.GetValue()](QorShaderInput& in) { in.floatValue = v; };
        break;
    }
    case QOR_SHADER_TYPE_COLOR: {
        // The picker works on a copy, so the input is untouched until the record has been made.
        QorColor color = input->color;
        if (CQorEditColorPicker::Choose(this, color))
            store = [color](QorShaderInput& in) { in.color = color; };
        break;
    }
    case QOR_SHADER_TYPE_VECTOR: {
        CQorEditEnterVector dialog(this);
        dialog.SetValue(input->vector.x, input->vector.y, input->vector.z, input->vector.w);
        if (QorModalRunner::Run(dialog) == QDialog::Accepted) {
            QorVector v = input->vector;
            dialog.GetValue(v.x, v.y, v.z, v.w);
            store = [v](QorShaderInput& in) { in.vector = v; };
        }
        break;
    }
    // Textures and unknown types have no dialog, so nothing is asked and nothing is recorded.
    default:
        return;
    }
    // The input may have been replaced while the dialog ran: look it up again.
    shader = GetCurrentShader();
    // After Cancel, store is still empty, and calling an empty std::function would throw; this
    // test also keeps a cancelled dialog out of the history.
    if (!store || shader == nullptr || CurrentInput() == nullptr)
        return;
    QorHistoryRecord* record = RecordInputs(*shader);
    // Applied between RecordInputs and FileInputs, so that the cloned data still has the old
    // value.
    store(*CurrentInput());
    FileInputs(record);
    ShowInput();
    UpdateInputRow(currentInput_);
    SendShader(QOR_MESSAGE_SHADER_CHANGED, shader->GetId());
}

// Leaves the field alone while the user is typing in it, or a change made elsewhere would wipe out
// a half-entered name. The text is also not set when it is already right, which keeps the cursor
// where it is.
void CQorEditShaderShaders::ShowShaderName() {
    QorShader* shader = GetCurrentShader();
    if (shader == nullptr || (name_->hasFocus() && name_->isModified()))
        return;
    const QString name = ToQString(shader->GetName());
    if (name_->text() != name)
        name_->setText(name);
}

// Brings the list and name up to date after changes elsewhere. It acts if the caller reports a
// change to the shader list or if OnMessage has noted a possible rename, and otherwise returns
// without touching the controls.
void CQorEditShaderShaders::CatchUp(uint32_t lists) {
    // Reads and clears the note in one step, so that each one leads to a single refresh.
    const bool changed = std::exchange(namesDue_, false);
    if ((lists & CQorEditShader::kShaderList) == 0 && !changed)
        return;
    FillShaderList();
    // A shader taken out elsewhere (Undo of its making) takes the page's choice with it.
    if (currentId_ >= 0 && GetCurrentShader() == nullptr)
        SelectShader(nullptr);
    else
        ShowShaderName();
}

// Answers changes made outside the page. Resets and undone changes to all shaders rebuild
// everything, undone names or inputs refresh just their part, and an ordinary shader change is
// only noted for CatchUp. The result is 0 in all cases.
int CQorEditShaderShaders::OnMessage(int32_t id, int32_t, intptr_t data) {
    switch (id) {
    case QOR_MESSAGE_RESET:
        // Shown again from the new scene once it stands, as after an undone change of them all.
        if (data == QorGlobal::kResetStarting)
            return 0;
        [[fallthrough]];
    case QOR_MESSAGE_UNDOREDO_SHADERS_UPDATE_ALL: {
        QorShader* current = nullptr;
        if (QorStructGlobal* editing = host_.GetGlobal().GetEditingState())
            current =
                dynamic_cast<QorShader*>(host_.GetGlobal().GetResourceManager().Find(editing->selectedShaderId, false));
        // The shader is looked up directly here and not through GetCurrentShader, so a hidden one
        // has to be turned away separately.
        if (current != nullptr && current->IsHidden())
            current = nullptr;
        // Set before the list is filled, because FillShaderList selects the entry that matches
        // currentId_.
        currentId_ = current != nullptr ? current->GetId() : -1;
        FillShaderList();
        SelectShader(current);
        return 0;
    }
    case QOR_MESSAGE_SHADER_CHANGED:
        // Its name may have changed (a word's rename): shown once the burst is over.
        namesDue_ = true;
        host_.Follow();
        return 0;
    case QOR_MESSAGE_UNDOREDO_SHADERS_UPDATE_NAME:
        FillShaderList();
        if (QorShader* shader = GetCurrentShader())
            name_->setText(ToQString(shader->GetName()));
        return 0;
    case QOR_MESSAGE_UNDOREDO_SHADERS_UPDATE_INPUTS:
        // Undo may have changed the number or order of the inputs, so the old index could now name
        // another one; the selection is dropped instead.
        currentInput_ = -1;
        FillInputList();
        ShowInput();
        return 0;
    default:
        return 0;
    }
}
