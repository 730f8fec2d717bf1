/*
 * Turns the rows of a template into a page of controls and carries each edit into the fields of
 * the tool. Build creates the widgets and records them in numbers_, checks_ and choices_, which
 * DoDataExchange walks in either direction. Numbers and checks work on the tool's fields directly,
 * while radio runs and combo boxes go through Choice::copy, which ReadCopies refreshes from the
 * tool. The handlers do nothing while exchanging_ or closing_ is set, so showing a value is not
 * mistaken for an edit.
 */
#include "dialogs/tools/CQorEditEditorTool.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorString.h"
#include "dialogs/framework/QorDialogControls.h"
#include "raster/tools/QorEditorTool.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorSpinnerControl.h"
#include "ui/controls/QorControlNotification.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using dialog_controls::FlagScope;
using ToolRow = QorEditorToolDialogRow;

constexpr int kToolEditWidth = 64;
constexpr int kToolRadioColumns = 2;
constexpr int32_t kBroadcastParam = 255;

} // namespace

// The template is kept by reference, and checks_ and choices_ point at its rows, so it must
// outlive the dialog. The tool is not owned and must stay valid as long as the dialog uses it.
// With a null tool the page is still built, but the exchange and the handlers return early.
CQorEditEditorTool::CQorEditEditorTool(const QorEditorToolDialogTemplate& layout, QorEditorTool* tool, QWidget* parent)
    : CQorEditDialogScrollable(parent), layout_(layout), tool_(tool) {
    setObjectName(QString::fromLatin1(layout.className));
    setProperty("controlId", layout.templateId);
    // Build comes first because it fills the list of choices that ReadCopies walks, and the copies
    // must be loaded before they are shown.
    Build();
    ReadCopies();
    FlagScope exchanging(exchanging_);
    UpdateData(false);
}

CQorEditEditorTool::~CQorEditEditorTool() {
    // Set before the connections are cut, so a signal arriving meanwhile is ignored. The lambdas
    // use this and pointers into choices_, which are gone when the QWidget destructor deletes the
    // children.
    closing_ = true;
    // The controls outlive this part of the dialog; the focus leaving them as they go stores nothing.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

QWidget* CQorEditEditorTool::GetControl(int32_t id) const {
    return dialog_controls::FindControl(*this, id);
}

QSize CQorEditEditorTool::sizeHint() const {
    const QLayout* controls = GetContent()->layout();
    if (controls == nullptr)
        return CQorEditDialogScrollable::sizeHint();
    const QSize content = controls->sizeHint();
    // The scroll bar's width is counted whether or not it is showing, so its appearance does not
    // squeeze the controls.
    return {content.width() + GetScrollBar()->sizeHint().width(), content.height()};
}

// Two grids are in play: outer is the page, and grid is where the next row goes, either outer or
// the box of the open group. Controls start as children of content, and Qt moves them to the box
// when they enter its layout.
void CQorEditEditorTool::Build() {
    QWidget* content = GetContent();
    auto* top = new QVBoxLayout(content);
    top->setContentsMargins(2, 2, 2, 2);
    auto* outer = new QGridLayout();
    top->addLayout(outer);
    // The stretch takes up spare height, so the rows stay together at the top.
    top->addStretch(1);
    outer->setColumnStretch(0, 1);
    QGridLayout* grid = outer;
    QGridLayout* radios = nullptr;
    QButtonGroup* group = nullptr;
    // The lambdas below keep pointers to elements of choices_. A row adds at most one element, so
    // this reserve rules out a reallocation that would leave them dangling.
    choices_.reserve(layout_.rows.size());
    const ToolRow* previous = nullptr;
    for (const ToolRow& row : layout_.rows) {
        // A run of radio rows on one field is one group.
        if (row.kind != ToolRow::kRadio || previous == nullptr || previous->kind != ToolRow::kRadio ||
            previous->choice != row.choice) {
            // The accessor functions are compared, so two adjacent runs on different fields become
            // two groups, and a row of another kind also ends a run.
            radios = nullptr;
            group = nullptr;
        }
        previous = &row;
        const int at = grid->rowCount();
        switch (row.kind) {
        case ToolRow::kGroup: {
            auto* box = new QGroupBox(QString::fromUtf8(row.label), content);
            // Placed by the row count of outer, as grid may still be the previous box. A group
            // therefore never nests: opening one closes the one before.
            outer->addWidget(box, outer->rowCount(), 0, 1, 3);
            grid = new QGridLayout(box);
            grid->setColumnStretch(0, 1);
            break;
        }
        case ToolRow::kEndGroup:
            grid = outer;
            break;
        case ToolRow::kNumber: {
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            // The edit and the spinner share this one double in the tool, so neither has a value
            // of its own to carry over to the other.
            double* value = tool_ != nullptr ? row.number(*tool_) : nullptr;
            auto* edit = new CQorNumericEdit(content, row.id);
            edit->setProperty("controlId", row.id);
            edit->SetValue(CQorNumericEdit::kDouble, value, row.minimum, row.maximum);
            edit->setFixedWidth(kToolEditWidth);
            label->setBuddy(edit);
            auto* spinner = new CQorSpinnerControl(content, row.spinner);
            spinner->setProperty("controlId", row.spinner);
            spinner->SetValue(CQorNumericEdit::kDouble, value, row.minimum, row.maximum, row.dragStep, row.clickStep,
                              row.reset);
            // The dialog takes the focus itself when a drag ends.
            spinner->SetReturnFocus(false);
            // Only the end of an edit counts as a change; other codes are ignored here.
            connect(edit, &CQorNumericEdit::Notify, this, [this](int id, int code) {
                if (code == QorControlNotification::kGestureEnd)
                    OnChange(id);
            });
            // A written value updates the page and the views. The end of the gesture only moves
            // the focus, since the values have been handled by then.
            connect(spinner, &CQorGliderControl::Notify, this, [this](int, int code) {
                if (code == QorControlNotification::kValueWritten)
                    OnSpinnerChange();
                else if (code == QorControlNotification::kGestureEnd && !closing_)
                    setFocus(Qt::OtherFocusReason);
            });
            numbers_.emplace_back(edit, spinner);
            grid->addWidget(label, at, 0);
            grid->addWidget(edit, at, 1);
            grid->addWidget(spinner, at, 2);
            break;
        }
        case ToolRow::kCheck: {
            auto* box = new QCheckBox(QString::fromUtf8(row.label), content);
            box->setProperty("controlId", row.id);
            // setChecked does not emit clicked, so showing the flag does not come back as a
            // change. The id is captured by value because row is only the loop's reference.
            connect(box, &QCheckBox::clicked, this, [this, id = row.id] { OnChange(id); });
            checks_.emplace_back(box, &row);
            grid->addWidget(box, at, 0, 1, 3);
            break;
        }
        case ToolRow::kRadio: {
            if (group == nullptr) {
                group = new QButtonGroup(this);
                choices_.push_back({&row, group});
                Choice* choice = &choices_.back();
                // Clicks, not toggles: showing a value does not store it.
                connect(group, &QButtonGroup::idClicked, this, [this, choice] { OnRadio(*choice); });
                radios = new QGridLayout();
                grid->addLayout(radios, at, 0, 1, 3);
            }
            auto* button = new QRadioButton(QString::fromUtf8(row.label), content);
            button->setProperty("controlId", row.id);
            // The button's id in the group is the value it stands for, so checkedId and
            // button(copy) convert between the two without a table.
            group->addButton(button, row.value);
            const int index = static_cast<int>(group->buttons().size()) - 1;
            radios->addWidget(button, index / kToolRadioColumns, index % kToolRadioColumns);
            break;
        }
        case ToolRow::kCombo: {
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            auto* list = new QComboBox(content);
            list->setProperty("controlId", row.id);
            for (size_t i = 0; i < row.items.size(); ++i)
                list->addItem(QString::fromUtf8(row.items[i]), static_cast<int>(i));
            label->setBuddy(list);
            choices_.push_back({&row, nullptr, list});
            Choice* choice = &choices_.back();
            // activated comes only from a choice by the user, not from the setCurrentIndex that
            // shows the value.
            connect(list, &QComboBox::activated, this, [this, choice] { OnCombo(*choice); });
            grid->addWidget(label, at, 0);
            grid->addWidget(list, at, 1, 1, 2);
            break;
        }
        }
    }
}

void CQorEditEditorTool::ReadCopies() {
    if (tool_ == nullptr)
        return;
    for (Choice& choice : choices_) {
        const int32_t value = *choice.row->choice(*tool_);
        // Axis code 6 becomes button index 3, and 0 to 2 stay as they are. The group test matters
        // because a combo row keeps the default behaviour kAxis, and its value must not be
        // converted.
        choice.copy = choice.row->behaviour == ToolRow::kAxis && choice.group != nullptr
                          ? QorEditorToolDialogRows::AxisToIndex(value)
                          : value;
    }
}

void CQorEditEditorTool::DoDataExchange(QorControlExchange& exchange) {
    CQorEditDialogScrollable::DoDataExchange(exchange);
    if (tool_ == nullptr)
        return;
    const bool reading = exchange.IsReading();
    for (const auto& [edit, spinner] : numbers_) {
        if (reading) {
            edit->Commit();
        } else {
            // Either control may have written the shared double, so both are brought up to date.
            edit->ShowValue();
            spinner->Redraw();
        }
    }
    for (const auto& [box, row] : checks_) {
        // A reference into the tool: the assignment below stores the flag at once, with no copy
        // between.
        bool& flag = *row->flag(*tool_);
        if (!reading)
            box->setChecked(flag);
        else if (exchange.Takes(row->id))
            flag = box->isChecked();
    }
    for (Choice& choice : choices_) {
        if (choice.group != nullptr) {
            if (reading) {
                // A radio run has no id of its own, so it commits under the id of its checked
                // button. The result stops in the copy; OnChange takes it on to the tool.
                const QAbstractButton* checked = choice.group->checkedButton();
                if (checked != nullptr && exchange.Takes(checked->property("controlId").toInt()))
                    choice.copy = choice.group->checkedId();
            } else if (QAbstractButton* button = choice.group->button(choice.copy)) {
                // When no button stands for the value, the group keeps the button it had.
                button->setChecked(true);
            }
        } else if (choice.list != nullptr) {
            if (!reading)
                choice.list->setCurrentIndex(choice.copy);
            else if (exchange.Takes(choice.row->id))
                choice.copy = choice.list->currentIndex();
        }
    }
}

void CQorEditEditorTool::OnChange(int32_t source) {
    if (tool_ == nullptr || exchanging_ || closing_)
        return;
    // The choices start from the tool's values: only the control the user changed writes anything new.
    ReadCopies();
    // Clicking "View" shows the order at work: ReadCopies loads the old index, UpdateField
    // replaces it with 3, and the loop below stores axis 6. Runs that were not touched write back
    // the value just read.
    if (source > 0) {
        FlagScope exchanging(exchanging_);
        UpdateField(source);
    }
    // The radio choices into the tool; "View" is the view's axis.
    for (const Choice& choice : choices_)
        if (choice.group != nullptr && choice.row->behaviour != ToolRow::kMode)
            *choice.row->choice(*tool_) = choice.row->behaviour == ToolRow::kAxis
                                              ? QorEditorToolDialogRows::IndexToAxis(choice.copy)
                                              : choice.copy;
    // A template without a sender, such as kGeneric, ends here, and so does a change made while
    // there is no message manager.
    if (layout_.sender != nullptr)
        if (QorMessageManager* bus = QorMessageManager::Global())
            bus->Send(QorString(layout_.sender), QOR_MESSAGE_UI_VIEW_UPDATE, kBroadcastParam, 0);
}

void CQorEditEditorTool::OnSpinnerChange() {
    if (closing_)
        return;
    {
        // The inner scope drops the flag before OnChange below, which would otherwise return
        // without telling the views.
        FlagScope exchanging(exchanging_);
        UpdateData(false);
    }
    // Paints now instead of waiting for the event loop, so the page is current before the views
    // are told.
    repaint();
    // The spinner wrote its number itself.
    OnChange(0);
}

void CQorEditEditorTool::OnRadio(Choice& choice) {
    if (exchanging_ || closing_ || tool_ == nullptr)
        return;
    if (choice.row->behaviour != ToolRow::kMode) {
        const QAbstractButton* checked = choice.group->checkedButton();
        // The checked button's id is the source that OnChange commits. With none checked it is 0,
        // which commits no control but still updates the views.
        OnChange(checked != nullptr ? checked->property("controlId").toInt() : 0);
        return;
    }
    // The button mode is stored at once and draws nothing: no view update.
    if (choice.group->checkedId() != -1)
        choice.copy = choice.group->checkedId();
    *choice.row->choice(*tool_) = choice.copy;
    FlagScope exchanging(exchanging_);
    UpdateData(false);
}

void CQorEditEditorTool::OnCombo(Choice& choice) {
    if (exchanging_ || closing_ || tool_ == nullptr)
        return;
    // Stored here because OnChange writes back radio runs only, never a combo box.
    choice.copy = choice.list->currentIndex();
    *choice.row->choice(*tool_) = choice.copy;
    // Shown only: reading the page would write its older values back into the tool.
    FlagScope exchanging(exchanging_);
    UpdateData(false);
}

void CQorEditEditorTool::Refresh(bool redraw) {
    if (!redraw || exchanging_ || closing_)
        return;
    // Picks up ints changed outside the dialog. Without this the choices would be shown from stale
    // copies, while numbers and flags are read from the tool itself.
    ReadCopies();
    FlagScope exchanging(exchanging_);
    UpdateData(false);
    repaint();
}
