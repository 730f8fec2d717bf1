/*
 * Gives the scene tool dialogs their common machinery: the builders create controls, remember
 * which variable belongs to them, and connect them to one apply step. That step, ApplyTool, moves
 * the control values into the tool's variables, lets the tool compute, then shows the variables
 * again and tells the views over the bus. applying_ stops re-entry, closing_ stops applies while
 * the dialog goes away, and okPressed_ lets accept() through. The bound variables must stay valid
 * as long as the dialog, because it keeps raw pointers to them.
 */
#include "dialogs/scenetools/CQorEditToolDialog.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "dialogs/framework/QorDialogControls.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSceneTool.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorSpinnerControl.h"
#include "ui/controls/QorControlNotification.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <new>

CQorEditToolDialog::CQorEditToolDialog(QorSceneTool& tool, const char* caption, int32_t templateId,
                                       const char* senderName, QWidget* parent)
    : QDialog(parent), tool_(tool), senderName_(senderName) {
    setWindowTitle(QString::fromUtf8(caption));
    setProperty("controlId", templateId);
    setObjectName(QString::fromUtf8(senderName));
}

CQorEditToolDialog::~CQorEditToolDialog() {
    closing_ = true;
    // QDialog hides a dialog still shown after this part of it is gone, and the focus leaving a field
    // then would call back into it.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void CQorEditToolDialog::ApplyTool() {
    // A focus change while the dialog closes, or one during the apply (a question box), applies
    // nothing more.
    if (closing_ || applying_)
        return;
    applying_ = true;
    try {
        // The order matters: fields and choices must be in the variables before PrepareCompute and
        // ComputeTool look at them.
        ReadControls();
        CopyHeldChoices();
        PrepareCompute();
        ComputeTool();
    } catch (const std::bad_alloc&) {
        // The tool kept what it showed before: the fields show its values again, the dialog hears
        // the next change, and the gesture is refused where it began.
        applying_ = false;
        ShowValues();
        throw;
    }
    // applying_ is still set here, so a control that signals while its value is refreshed, or
    // while the views react, starts no second apply.
    ShowValues();
    Broadcast();
    applying_ = false;
}

// Commits the numeric edits and copies check boxes as 1 or 0 and texts as UTF-8 into their
// variables. Radio groups and node lists are not read here; CopyHeldChoices does that.
void CQorEditToolDialog::ReadControls() {
    for (const FieldPair& field : fields_)
        field.edit->Commit();
    for (const BoundCheck& check : checks_)
        *check.value = check.box->isChecked() ? 1 : 0;
    for (const BoundText& text : texts_)
        *text.value = QorString(text.edit->text().toUtf8().toStdString());
}

// Pushes the variables into the bound controls and leaves radio groups and node lists as the user
// set them, since the dialog holds those. Setting a check box or a text from code does not emit
// clicked or editingFinished, so no apply follows from it.
void CQorEditToolDialog::ShowValues() {
    for (const FieldPair& field : fields_) {
        field.edit->ShowValue();
        field.spinner->Redraw();
    }
    for (const BoundCheck& check : checks_)
        check.box->setChecked(*check.value != 0);
    for (const BoundText& text : texts_) {
        const QString shown = ToQString(*text.value);
        // setText would move the cursor to the end and drop the field's own undo history, so an
        // unchanged text is left alone.
        if (text.edit->text() != shown)
            text.edit->setText(shown);
    }
    ShowOwnValues();
}

// A null target means the dialog itself keeps the choice and nothing is copied. A group without a
// checked button gives -1, as does a list without a current item.
void CQorEditToolDialog::CopyHeldChoices() {
    for (const HeldChoice& choice : choices_) {
        if (choice.target != nullptr)
            *choice.target = choice.group->checkedId();
    }
    for (const HeldList& list : lists_) {
        if (list.target != nullptr)
            *list.target = ChosenId(list.list);
    }
}

void CQorEditToolDialog::ComputeTool() {
    tool_.Compute();
}

void CQorEditToolDialog::Broadcast() {
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, QorSceneTool::kBroadcastParam);
    Send(QOR_MESSAGE_UI_XFORM_UPDATE, 1);
}

void CQorEditToolDialog::Send(int32_t id, int32_t param) const {
    if (QorMessageManager* bus = tool_.GetContext().bus)
        bus->Send(QorString(senderName_), id, param, 0);
}

void CQorEditToolDialog::accept() {
    if (okPressed_)
        Close(QDialog::Accepted);
}

// Qt routes Escape and the close box here; Accepted is passed on so that the caller sees the same
// result as after OK. OnCancel does not come this way.
void CQorEditToolDialog::reject() {
    Close(QDialog::Accepted);
}

// Applies what is still being typed, then ends the dialog. ApplyTool has to run before closing_ is
// set, as it returns at once afterwards; closing_ has to be set before done(), because hiding
// moves the focus and could trigger another apply.
void CQorEditToolDialog::Close(int result) {
    // A value still being typed counts, as it would have on leaving its field.
    if (!closing_ && HasPendingInput())
        ApplyTool();
    closing_ = true;
    QDialog::done(result);
}

// Looks at numeric edits and texts, the controls whose input waits for the focus to leave. A text
// is pending as long as it differs from its variable.
bool CQorEditToolDialog::HasPendingInput() const {
    for (const FieldPair& field : fields_) {
        if (field.edit->IsEdited())
            return true;
    }
    for (const BoundText& text : texts_) {
        if (text.edit->text() != ToQString(*text.value))
            return true;
    }
    return false;
}

void CQorEditToolDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Taking the focus commits the field being typed in; the dialog stays open.
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Puts the edit at (row, column) and the spinner one column to the right, both on the same
// variable. The edit applies when its gesture ends, the spinner at each value it writes. With
// applies false the variable still changes, but no apply is started.
CQorEditToolDialog::FieldPair CQorEditToolDialog::AddField(QGridLayout* grid, int row, int column, const Field& field,
                                                           bool applies) {
    auto* edit = new CQorNumericEdit(this, field.editId);
    edit->SetValue(field.type, field.value, field.minimum, field.maximum);
    edit->setMinimumWidth(56);
    auto* spinner = new CQorSpinnerControl(this, field.spinnerId);
    spinner->setProperty("controlId", field.spinnerId);
    spinner->SetValue(field.type, field.value, field.minimum, field.maximum, field.step, field.largeStep,
                      field.resetValue);
    // The dialog takes the focus back itself when a drag ends.
    spinner->SetReturnFocus(false);
    grid->addWidget(edit, row, column);
    grid->addWidget(spinner, row, column + 1);
    connect(edit, &CQorNumericEdit::Notify, this, [this, applies](int, int code) {
        if (code == QorControlNotification::kGestureEnd && applies)
            ApplyTool();
    });
    connect(spinner, &CQorGliderControl::Notify, this, [this, applies](int, int code) {
        if (code == QorControlNotification::kValueWritten) {
            // The edit must take over the spinner's number first, because ApplyTool begins by
            // committing the edits into the same variables.
            ShowValues();
            if (applies)
                ApplyTool();
        } else if (code == QorControlNotification::kGestureEnd) {
            setFocus(Qt::OtherFocusReason);
        }
    });
    const FieldPair pair{edit, spinner};
    fields_.push_back(pair);
    return pair;
}

QCheckBox* CQorEditToolDialog::AddCheck(int32_t id, const char* label, uint8_t* value) {
    auto* box = dialog_controls::WithId(new QCheckBox(QString::fromUtf8(label), this), id);
    box->setChecked(*value != 0);
    checks_.push_back({box, value});
    connect(box, &QCheckBox::clicked, this, [this] { ApplyTool(); });
    return box;
}

QLineEdit* CQorEditToolDialog::AddText(int32_t id, QorString* value) {
    auto* edit = dialog_controls::WithId(new QLineEdit(ToQString(*value), this), id);
    texts_.push_back({edit, value});
    connect(edit, &QLineEdit::editingFinished, this, [this] { ApplyTool(); });
    return edit;
}

// Numbers the buttons by their place in the list, not by their control id: the third choice has
// index 2 and is the one checked when *target is 2. If *target matches no index, no button starts
// checked, and an apply writes -1 until one is picked.
QButtonGroup* CQorEditToolDialog::AddChoices(QLayout* layout, std::initializer_list<Choice> choices, int32_t* target,
                                             bool applies) {
    auto* group = new QButtonGroup(this);
    int index = 0;
    for (const Choice& choice : choices) {
        auto* radio = dialog_controls::WithId(new QRadioButton(QString::fromUtf8(choice.label), this), choice.id);
        group->addButton(radio, index);
        layout->addWidget(radio);
        if (target != nullptr && *target == index)
            radio->setChecked(true);
        ++index;
    }
    choices_.push_back({group, target});
    if (applies)
        connect(group, &QButtonGroup::idClicked, this, [this] { ApplyTool(); });
    return group;
}

QComboBox* CQorEditToolDialog::AddNodeList(int32_t id, int32_t kind, int32_t* target) {
    auto* list = dialog_controls::WithId(new QComboBox(this), id);
    FillNodeList(list, kind, target != nullptr ? *target : -1);
    lists_.push_back({list, target});
    connect(list, &QComboBox::currentIndexChanged, this, [this] { ApplyTool(); });
    return list;
}

// A negative kind lists nodes of every kind except the root. An id that is not in the list selects
// nothing, because findData then returns -1.
void CQorEditToolDialog::FillNodeList(QComboBox* list, int32_t kind, int32_t selectedId) {
    // currentIndexChanged also fires when code clears, fills or selects, and would otherwise start
    // an apply on a half-filled list.
    const QSignalBlocker quiet(list);
    list->clear();
    if (const QorWorld* world = tool_.GetContext().world) {
        for (const QorWorldNode* node : world->GetNodes(1, false)) {
            // The root is the scene itself, never a node to pick.
            if (node == world->GetRoot() || (kind >= 0 && node->GetKind() != kind))
                continue;
            list->addItem(ToQString(node->GetName()), node->GetId());
        }
    }
    list->setCurrentIndex(list->findData(selectedId));
}

int32_t CQorEditToolDialog::ChosenId(const QComboBox* list) {
    return list->currentIndex() >= 0 ? list->currentData().toInt() : -1;
}

QPushButton* CQorEditToolDialog::AddButton(int32_t id, const char* label) {
    auto* button = dialog_controls::WithId(new QPushButton(QString::fromUtf8(label), this), id);
    // Enter never presses a button: it commits the field being typed in.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLayout* CQorEditToolDialog::StandardButtons(bool withApply, bool withReset) {
    auto* row = new QHBoxLayout;
    if (withReset) {
        QPushButton* reset = AddButton(kResetId, "Reset");
        row->addWidget(reset);
        connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    }
    if (withApply) {
        QPushButton* apply = AddButton(kApplyId, "Apply");
        row->addWidget(apply);
        connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    }
    row->addStretch(1);
    QPushButton* ok = AddButton(kOkId, "OK");
    QPushButton* cancel = AddButton(kCancelId, "Cancel");
    row->addWidget(ok);
    row->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    return row;
}

// ShowValues must run before ApplyTool, or ApplyTool would read the old fields back into the
// variables just reset. Held radio and list choices that AfterReset leaves alone are copied into
// the tool again and so survive the reset.
void CQorEditToolDialog::OnReset() {
    tool_.Reset();
    AfterReset();
    ShowValues();
    ApplyTool();
}

void CQorEditToolDialog::OnApply() {}

// Copies the held choices back into the tool first, so that its variables match the radio buttons
// and lists still on screen.
void CQorEditToolDialog::ContinueAfterApply() {
    CopyHeldChoices();
    ShowValues();
    Broadcast();
}

void CQorEditToolDialog::OnOk() {
    okPressed_ = true;
    accept();
}

// Goes straight to QDialog::done instead of through Close, which could apply text still being
// typed on top of the revert. closing_ is set first so that a focus change during the revert
// applies nothing.
void CQorEditToolDialog::OnCancel() {
    closing_ = true;
    tool_.Revert();
    // The revert moved nodes back and took copies away: the views, the tree and the Nodes page are
    // told as after every other step, or they keep showing the preview.
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, QorSceneTool::kBroadcastParam);
    Send(QOR_MESSAGE_UI_XFORM_UPDATE, 1);
    Send(QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QorSceneTool::kBroadcastParam);
    QDialog::done(QDialog::Rejected);
}
