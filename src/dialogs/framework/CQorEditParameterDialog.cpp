/*
 * Builds a dialog page from a table of rows, ties its controls to one modifier or one constraint,
 * and writes the user's changes back one control at a time. Start sets the order: create the
 * controls, bind them, fill them, then join the message bus. Clicks, edits, list choices and
 * glider drags reach OnChange through source_, which names the control to read; gliderSource_ says
 * whether that id is a glider's. OnChange records undo, reads that control, re-evaluates the
 * object and announces the change. The flags exchanging_, prompting_ and committing_ keep a fill,
 * a message box or a running commit from being taken for new input.
 */
#include "dialogs/framework/CQorEditParameterDialog.h"

#include "dialogs/framework/QorDialogControls.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorString.h"
#include "dialogs/framework/QorEditLock.h"
#include "platform/QorPrompts.h"
#include "scene/QorConstrain.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/CQorSortedComboBox.h"
#include "ui/controls/QorControlNotification.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <tuple>
#include <type_traits>

namespace {

constexpr int kParameterEditWidth = 80;
// Radio buttons wrap to a new line after this many.
constexpr int kParameterRadioColumns = 3;

using dialog_controls::FindControl;
using dialog_controls::FlagScope;

// Report-style lists draw a grid: each cell's right and bottom edge.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The cell is painted first so that the lines lie on top of it. Save and restore keep the pen
    // from leaking into whatever the view paints next with the same painter.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

// Hands a left-button release on a table's viewport to the handler with the row under it.
class TableClickFilter : public QObject {
public:
    // The filter is a child of the table and is deleted with it, so table_ stays valid for as long
    // as the filter can receive events.
    TableClickFilter(QTreeWidget* table, std::function<void(int)> handler)
        : QObject(table), table_(table), handler_(std::move(handler)) {}
    // It has to sit on the viewport, because itemAt expects viewport coordinates. A release on
    // empty space drops both the selection and the current item, then reports row -1. The handler
    // runs before the table sees the release, and the event is passed on, not consumed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            QTreeWidgetItem* item = table_->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (item == nullptr) {
                table_->clearSelection();
                table_->setCurrentItem(nullptr);
            }
            handler_(item != nullptr ? table_->indexOfTopLevelItem(item) : -1);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeWidget* table_;
    std::function<void(int)> handler_;
};

} // namespace

// Edits a modifier. The helpers below test object_ before constrain_, and plain fields, steppers
// and the radio choice work with object_ alone.
CQorEditParameterDialog::CQorEditParameterDialog(const QorParameterDialogTemplate& layout, QorModifier* object,
                                                 QWidget* parent)
    : CQorEditDialogScrollable(parent), layout_(layout), object_(object) {
    Start();
}

// Edits a constraint. With object_ null, the exchange covers just the parameters bound through the
// constraint's animatable.
CQorEditParameterDialog::CQorEditParameterDialog(const QorParameterDialogTemplate& layout, QorConstrain* constraint,
                                                 QWidget* parent)
    : CQorEditDialogScrollable(parent), layout_(layout), constrain_(constraint) {
    Start();
}

// The order matters: Bind looks up controls that Build created, and the first fill needs both. The
// dialog joins the bus last, so a message finds it complete.
void CQorEditParameterDialog::Start() {
    setObjectName(QString::fromLatin1(layout_.className));
    Build();
    Bind();
    {
        // CanCommit refuses while the lock is held, so nothing the controls report during the
        // first fill can be committed.
        QorEditLock lock;
        Exchange(false);
    }
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->AddClient(this);
}

// Leaves the bus before anything else, so no message is delivered to a dialog that is being taken
// apart.
CQorEditParameterDialog::~CQorEditParameterDialog() {
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->RemoveClient(this);
    Detach();
    // The controls outlive this part of the dialog; what they send on their way out goes nowhere.
    for (const QPointer<QObject>& control : controls_)
        if (control != nullptr)
            disconnect(control, nullptr, this, nullptr);
}

QorString CQorEditParameterDialog::GetClientName() const {
    return QorString(layout_.className);
}

// Walks the rows in order and appends each to the grid that is open at the time, the outer one or
// the current group's box. Column 0 holds the label, column 1 the edit and column 2 the glider;
// wide controls span the columns. Rows without a matching case add nothing.
void CQorEditParameterDialog::Build() {
    using Row = QorParameterDialogRow;
    QWidget* content = GetContent();
    auto* top = new QVBoxLayout(content);
    top->setContentsMargins(2, 2, 2, 2);
    auto* frame = new QGroupBox(QString::fromUtf8(layout_.title), content);
    top->addWidget(frame);
    top->addStretch(1);
    auto* outer = new QGridLayout(frame);
    outer->setColumnStretch(0, 1);
    QGridLayout* grid = outer;
    QGridLayout* radios = nullptr;
    // Generic because Notify is taken from the concrete control class. Entering the control in
    // controls_ lets the destructor cut its connection.
    auto listen = [this](auto* control) {
        using Control = std::remove_pointer_t<decltype(control)>;
        connect(control, &Control::Notify, this, &CQorEditParameterDialog::OnNotify);
        controls_.emplace_back(control);
    };
    const QorParameterDialogField* radioField = nullptr;
    for (const Row& row : layout_.rows) {
        // Neighbouring radio rows of the same field share one sub-grid. Any other row, or a radio
        // of another field, ends the run, so the next radio opens a new sub-grid.
        if (row.kind != Row::kRadio || row.field != radioField)
            radios = nullptr;
        radioField = row.kind == Row::kRadio ? row.field : nullptr;
        // Read before the switch, so the row goes below what the open grid already holds.
        const int at = grid->rowCount();
        switch (row.kind) {
        // A box goes into the outer grid even when another group is still open, so groups do not
        // nest: a new one simply ends the one before it.
        case Row::kGroup: {
            auto* box = new QGroupBox(QString::fromUtf8(row.label), content);
            outer->addWidget(box, outer->rowCount(), 0, 1, 3);
            grid = new QGridLayout(box);
            grid->setColumnStretch(0, 1);
            break;
        }
        case Row::kEndGroup:
            grid = outer;
            break;
        case Row::kText:
            grid->addWidget(new QLabel(QString::fromUtf8(row.label), content), at, 0, 1, 3);
            break;
        case Row::kCheck: {
            auto* check = new CQorCheckButton(QString::fromUtf8(row.label), content, row.id);
            listen(check);
            grid->addWidget(check, at, 0, 1, 3);
            break;
        }
        case Row::kEdit: {
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            // A label with an id carries it in the same property as the other controls.
            if (row.labelId != 0)
                label->setProperty("controlId", row.labelId);
            auto* edit = new CQorParameterEdit(content, row.id);
            edit->setFixedWidth(kParameterEditWidth);
            // The filter sees the focus leave before the edit reports its end of editing. OnNotify
            // depends on that order when it reads popupFocusOut_.
            edit->installEventFilter(this);
            label->setBuddy(edit);
            listen(edit);
            grid->addWidget(label, at, 0);
            grid->addWidget(edit, at, 1);
            // Zero or less means no glider. A glider has an id of its own, which Bind and FieldOf
            // match back to this row.
            if (row.glider > 0) {
                auto* glider = new CQorGliderControl(content, row.glider);
                listen(glider);
                grid->addWidget(glider, at, 2);
            }
            break;
        }
        case Row::kField: {
            // A plain edit: the parameter edit's commit on leaving it, without a binding or key colours.
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            auto* edit = new CQorParameterEdit(content, row.id);
            edit->SetBackColor(Qt::white);
            edit->SetTextColor(Qt::black);
            edit->setFixedWidth(kParameterEditWidth);
            edit->installEventFilter(this);
            label->setBuddy(edit);
            listen(edit);
            grid->addWidget(label, at, 0);
            grid->addWidget(edit, at, 1);
            break;
        }
        case Row::kFieldCheck: {
            auto* check = new CQorCheckButton(QString::fromUtf8(row.label), content, row.id);
            listen(check);
            grid->addWidget(check, at, 0, 1, 3);
            break;
        }
        case Row::kList: {
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            // A list the dialog fills is sorted; a fixed one keeps its order, the index its value.
            QComboBox* list = row.items.empty() ? new CQorSortedComboBox(content, row.id) : new QComboBox(content);
            list->setProperty("controlId", row.id);
            // The index is stored as item data, so the exchange can look values up by data in
            // fixed and sorted lists alike: the third item carries 2.
            for (size_t i = 0; i < row.items.size(); ++i)
                list->addItem(QString::fromUtf8(row.items[i]), static_cast<int>(i));
            // Adding the first item to an empty combo box selects it; this returns the list to no
            // choice until the exchange fills it.
            list->setCurrentIndex(-1);
            label->setBuddy(list);
            // Chosen by the user only: filling and exchanging the list commit nothing.
            connect(list, &QComboBox::activated, this, [this, id = row.id] {
                if (!exchanging_ && !prompting_)
                    OnListChosen(id);
            });
            controls_.emplace_back(list);
            grid->addWidget(label, at, 0);
            grid->addWidget(list, at, 1, 1, 2);
            break;
        }
        case Row::kTextField: {
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            auto* field = new QLineEdit(content);
            field->setProperty("controlId", row.id);
            // Without a setter there is nowhere to store the text, so the field only shows it, and
            // eventFilter skips read-only fields.
            field->setReadOnly(row.text == nullptr || row.text->set == nullptr);
            field->installEventFilter(this);
            label->setBuddy(field);
            // Kept with its id because a plain line edit sends no Notify: eventFilter searches
            // this list to find which field lost the focus.
            textFields_.emplace_back(field, row.id);
            grid->addWidget(label, at, 0);
            grid->addWidget(field, at, 1, 1, 2);
            break;
        }
        // Starts empty, and ExchangeFields has no branch that reads its selection. A choice made
        // by the user goes through OnListChosen like that of any other list.
        case Row::kSourceList: {
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            auto* list = new QComboBox(content);
            list->setProperty("controlId", row.id);
            label->setBuddy(list);
            connect(list, &QComboBox::activated, this, [this, id = row.id] {
                if (!exchanging_ && !prompting_)
                    OnListChosen(id);
            });
            controls_.emplace_back(list);
            grid->addWidget(label, at, 0);
            grid->addWidget(list, at, 1, 1, 2);
            break;
        }
        case Row::kTable: {
            auto* table = new QTreeWidget(content);
            table->setProperty("controlId", row.id);
            table->setRootIsDecorated(false);
            table->setItemsExpandable(false);
            table->setUniformRowHeights(true);
            table->setSelectionMode(QAbstractItemView::SingleSelection);
            table->setSelectionBehavior(QAbstractItemView::SelectRows);
            table->setAllColumnsShowFocus(true);
            table->setItemDelegate(new GridDelegate(table));
            // A table without titles still needs one column to show its rows.
            table->setColumnCount(std::max<int>(1, static_cast<int>(row.items.size())));
            if (row.items.empty()) {
                table->setHeaderHidden(true);
            } else {
                QStringList titles;
                for (const char* title : row.items)
                    titles.append(QString::fromUtf8(title));
                table->setHeaderLabels(titles);
                table->header()->setStretchLastSection(false);
                // The widths are the dialog's, narrow ones included.
                table->header()->setMinimumSectionSize(1);
                table->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                for (size_t c = 0; c < row.widths.size(); ++c)
                    table->setColumnWidth(static_cast<int>(c), row.widths[c]);
            }
            // Clicks that come during a fill, a prompt or after detaching are dropped here, so
            // OnTableClick need not test for them. A hit of -1 means empty space.
            table->viewport()->installEventFilter(new TableClickFilter(table, [this, id = row.id](int hit) {
                if (!exchanging_ && !prompting_ && !IsDetached())
                    OnTableClick(id, hit);
            }));
            controls_.emplace_back(table);
            grid->addWidget(table, at, 0, 1, 3);
            break;
        }
        // Its three signals are translated to the gesture codes the other controls use. A change
        // by keyboard gives a written code with no start or end around it, so OnSlider must not
        // count on having seen a start.
        case Row::kSlider: {
            auto* slider = new QSlider(Qt::Horizontal, content);
            slider->setProperty("controlId", row.id);
            slider->setRange(0, 100);
            slider->setTickPosition(QSlider::NoTicks);
            auto* line = new QHBoxLayout();
            line->addWidget(new QLabel(QString::fromUtf8(row.label), content));
            line->addWidget(slider, 1);
            line->addWidget(new QLabel(QString::fromUtf8(row.items.empty() ? "" : row.items[0]), content));
            auto forward = [this, id = row.id](int code) {
                if (!exchanging_ && !prompting_ && !IsDetached())
                    OnSlider(id, code);
            };
            connect(slider, &QSlider::sliderPressed, this,
                    [forward] { forward(QorControlNotification::kGestureStart); });
            // Also emitted when code sets the value; the exchanging_ test in forward keeps a fill
            // from looking like a drag.
            connect(slider, &QSlider::valueChanged, this,
                    [forward] { forward(QorControlNotification::kValueWritten); });
            connect(slider, &QSlider::sliderReleased, this,
                    [forward] { forward(QorControlNotification::kGestureEnd); });
            controls_.emplace_back(slider);
            grid->addLayout(line, at, 0, 1, 3);
            break;
        }
        case Row::kStepper: {
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            auto* field = new QLineEdit(content);
            field->setProperty("controlId", row.id);
            // Without stepTyped the value changes through the two buttons alone, and the field is
            // not watched for focus.
            field->setReadOnly(!row.stepTyped);
            field->setFixedWidth(kParameterEditWidth / 2);
            if (row.stepTyped) {
                // Leaving the field commits what was typed, as a text field does.
                field->installEventFilter(this);
                textFields_.emplace_back(field, row.id);
            }
            label->setBuddy(field);
            auto* steps = new QHBoxLayout();
            steps->setSpacing(1);
            steps->addWidget(field);
            for (const auto& [id, text, delta] : {std::tuple{row.minus, "-", -1}, std::tuple{row.plus, "+", 1}}) {
                auto* button = new QPushButton(QString::fromLatin1(text), content);
                button->setProperty("controlId", id);
                // Inside a QDialog an auto-default button would be pressed by Return typed in a
                // field.
                button->setAutoDefault(false);
                button->setFixedWidth(22);
                // The row is captured by reference and used on each click, so layout_.rows must
                // not be resized or replaced while the dialog lives. The step is copied by an init
                // capture, since a structured binding cannot be captured plainly before C++20.
                connect(button, &QPushButton::clicked, this, [this, &row, delta = delta] {
                    if (!exchanging_ && !prompting_ && !IsDetached())
                        OnStep(row, delta);
                });
                controls_.emplace_back(button);
                steps->addWidget(button);
            }
            steps->addStretch(1);
            grid->addWidget(label, at, 0);
            grid->addLayout(steps, at, 1, 1, 2);
            break;
        }
        case Row::kButton: {
            auto* button = new QPushButton(QString::fromUtf8(row.label), content);
            button->setProperty("controlId", row.id);
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, id = row.id] {
                if (!exchanging_ && !prompting_ && !IsDetached())
                    OnControl(id);
            });
            controls_.emplace_back(button);
            grid->addWidget(button, at, 0, 1, 3);
            break;
        }
        // Nothing connects to the swatch, so it is not entered in controls_.
        case Row::kSwatch: {
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            auto* swatch = new CQorImagePreview(content);
            swatch->setProperty("controlId", row.id);
            swatch->setFixedSize(kParameterEditWidth, 20);
            grid->addWidget(label, at, 0);
            grid->addWidget(swatch, at, 1);
            break;
        }
        case Row::kRadio: {
            if (row.field != nullptr) {
                // Groups are matched by the address of the field, so rows belong together only if
                // they point to the same field object. The first such row creates the group.
                QButtonGroup* group = FieldGroup(row.field);
                if (group == nullptr) {
                    group = new QButtonGroup(this);
                    connect(group, &QButtonGroup::idClicked, this, [this, group](int value) {
                        if (exchanging_ || prompting_)
                            return;
                        // The signal carries the row's value, while a commit is named by control
                        // id, so the id is fetched from the clicked button.
                        QAbstractButton* clicked = group->button(value);
                        source_ = clicked != nullptr ? clicked->property("controlId").toInt() : 0;
                        // OnControl has the first say; when it returns true the click is dealt
                        // with and no commit follows.
                        if (!OnControl(source_))
                            OnChange();
                    });
                    fieldGroups_.emplace_back(row.field, group);
                    controls_.emplace_back(group);
                }
                if (radios == nullptr) {
                    radios = new QGridLayout();
                    grid->addLayout(radios, at, 0, 1, 3);
                }
                auto* button = new QRadioButton(QString::fromUtf8(row.label), content);
                button->setProperty("controlId", row.id);
                // The row's value serves as the button id. It must not be -1: QButtonGroup then
                // assigns an id of its own, and checkedId uses -1 for nothing checked.
                group->addButton(button, row.value);
                const int index = static_cast<int>(group->buttons().size()) - 1;
                radios->addWidget(button, index / kParameterRadioColumns, index % kParameterRadioColumns);
                break;
            }
            // Radio rows without a field all belong to the one group that layout_.choice reads and
            // writes.
            if (choice_ == nullptr) {
                choice_ = new QButtonGroup(this);
                // Clicks, not toggles: filling the group must not commit.
                connect(choice_, &QButtonGroup::idClicked, this, [this](int value) {
                    if (exchanging_ || prompting_)
                        return;
                    QAbstractButton* clicked = choice_->button(value);
                    source_ = clicked != nullptr ? clicked->property("controlId").toInt() : 0;
                    OnChange();
                });
                controls_.emplace_back(choice_);
            }
            if (radios == nullptr) {
                radios = new QGridLayout();
                grid->addLayout(radios, at, 0, 1, 3);
            }
            auto* button = new QRadioButton(QString::fromUtf8(row.label), content);
            button->setProperty("controlId", row.id);
            choice_->addButton(button, row.value);
            const int index = static_cast<int>(choice_->buttons().size()) - 1;
            radios->addWidget(button, index / kParameterRadioColumns, index % kParameterRadioColumns);
            break;
        }
        }
    }
}

// Null when the dialog was given neither object; Bind and DoDataExchange test for that before use.
QorAnimatable* CQorEditParameterDialog::GetParameters() const {
    if (object_ != nullptr)
        return &object_->GetAnimatable();
    return constrain_ != nullptr ? &constrain_->GetAnimatable() : nullptr;
}

void CQorEditParameterDialog::RecordUndo() {
    if (object_ != nullptr)
        object_->RecordUndo();
    else if (constrain_ != nullptr)
        constrain_->RecordUndo();
}

// For a gesture that has recorded already. OnChange calls RecordUndo on each commit, so without
// this a single drag would leave a step for every change.
void CQorEditParameterDialog::SuppressNextUndo() {
    if (object_ != nullptr)
        object_->SuppressNextUndo();
    else if (constrain_ != nullptr)
        constrain_->SuppressNextUndo();
}

// Brings the scene up to date after new values are stored. A modifier that is in no stack has
// nothing to update.
void CQorEditParameterDialog::Evaluate() {
    if (object_ != nullptr) {
        if (QorModifierStack* stack = object_->GetStack())
            stack->Update();
    } else if (QorWorldNode* node = constrain_ != nullptr ? constrain_->GetNode() : nullptr) {
        // The node's constraints and transformation, and its dependants with them.
        node->UpdateTransform();
    }
}

// Ties edits and checks to the animatable's parameters by control id, then the gliders in a second
// pass. The other kinds of row are not bound; those with a field or text go through
// ExchangeFields.
void CQorEditParameterDialog::Bind() {
    if (GetParameters() == nullptr)
        return;
    QorAnimatable& table = *GetParameters();
    for (const QorParameterDialogRow& row : layout_.rows) {
        if (row.kind != QorParameterDialogRow::kEdit && row.kind != QorParameterDialogRow::kCheck)
            continue;
        // A control that is not found, or is of another type, gives null and its row is left
        // unbound.
        if (auto* control = dynamic_cast<QorParameterControl*>(FindControl(*this, row.id)))
            table.BindControl(row.id, control);
    }
    for (const QorParameterDialogRow& row : layout_.rows) {
        if (row.kind != QorParameterDialogRow::kEdit || row.glider <= 0)
            continue;
        // The glider is bound under its own id, not the edit's, together with the step sizes for
        // dragging and clicking.
        if (auto* glider = dynamic_cast<QorParameterControl*>(FindControl(*this, row.glider)))
            table.BindSpinner(row.glider, glider, row.dragStep, row.clickStep);
    }
}

// With save true the controls are read into the object, with false they are filled from it. The
// flag is up for the whole run, so signals raised by setting a control are not taken for the
// user's.
bool CQorEditParameterDialog::Exchange(bool save) {
    FlagScope exchanging(exchanging_);
    return UpdateData(save);
}

// Serves both directions; IsReading tells them apart. Bound parameters go first, then the plain
// fields and the radio choice, and enabling comes last because it depends on values already
// exchanged.
void CQorEditParameterDialog::DoDataExchange(QorControlExchange& exchange) {
    CQorEditDialogScrollable::DoDataExchange(exchange);
    if (GetParameters() == nullptr)
        return;
    GetParameters()->DoDataExchange(exchange);
    if (object_ != nullptr)
        ExchangeFields(exchange);
    if (choice_ != nullptr && layout_.choice.get != nullptr && object_ != nullptr) {
        // The object is read every time: a copy kept by the dialog would go stale after an undo or
        // a script and be written back by the next commit of any field.
        if (exchange.IsReading()) {
            // Stored only when this commit was started by one of the group's own buttons and a
            // button is checked; otherwise the object's choice stays.
            if (GroupTaken(exchange, *choice_) && choice_->checkedId() != -1 && layout_.choice.set != nullptr)
                layout_.choice.set(*object_, choice_->checkedId());
        } else if (QAbstractButton* button = choice_->button(layout_.choice.get(*object_))) {
            button->setChecked(true);
        } else if (QAbstractButton* checked = choice_->checkedButton()) {
            // An exclusive group will not let its checked button be unchecked, so exclusivity is
            // lifted for a moment. This leaves the group blank when the object's value matches no
            // button.
            choice_->setExclusive(false);
            checked->setChecked(false);
            choice_->setExclusive(true);
        }
    }
    // The listed controls follow one on/off parameter: 1.0 enables them, 0.0 disables them. If the
    // parameter is not found, on stays 0 and they are disabled.
    if (!exchange.IsReading() && layout_.switchParameter != nullptr) {
        double on = 0.0;
        const QorController* controller = GetParameters()->Find(QorString(layout_.switchParameter));
        if (controller != nullptr)
            controller->ReadVariable(on);
        for (int32_t id : layout_.switched)
            if (QWidget* widget = FindControl(*this, id))
                widget->setEnabled(on > 0.5);
    }
    // Runs after the switch above, so what it sets is what stands.
    if (!exchange.IsReading())
        ApplyEnabling();
}

// Null until Build has met the first radio row of the field.
QButtonGroup* CQorEditParameterDialog::FieldGroup(const QorParameterDialogField* field) const {
    for (const auto& [owner, group] : fieldGroups_)
        if (owner == field)
            return group;
    return nullptr;
}

// Moves values between the controls and the object's own getters and setters in three passes:
// radio groups, text fields, then numeric rows. object_ must not be null, which DoDataExchange
// checks.
void CQorEditParameterDialog::ExchangeFields(QorControlExchange& exchange) {
    using Row = QorParameterDialogRow;
    for (const auto& [field, group] : fieldGroups_) {
        if (field->get == nullptr)
            continue;
        if (exchange.IsReading()) {
            // The commit names one button, so the group counts as taken if any of its buttons is
            // named.
            if (GroupTaken(exchange, *group) && group->checkedId() != -1 && field->set != nullptr)
                field->set(*object_, group->checkedId());
        } else if (QAbstractButton* button = group->button(static_cast<int>(field->get(*object_)))) {
            button->setChecked(true);
        } else if (QAbstractButton* checked = group->checkedButton()) {
            group->setExclusive(false);
            checked->setChecked(false);
            group->setExclusive(true);
        }
    }
    for (const Row& row : layout_.rows) {
        if (row.kind != Row::kTextField || row.text == nullptr || row.text->get == nullptr)
            continue;
        auto* field = qobject_cast<QLineEdit*>(FindControl(*this, row.id));
        if (field == nullptr)
            continue;
        // Filling with setText also clears the line edit's modified flag, so eventFilter later
        // sees only what was typed after the last fill.
        if (!exchange.IsReading())
            field->setText(QString::fromStdString(row.text->get(*object_).ToStdString()));
        else if (row.text->set != nullptr && exchange.Takes(row.id))
            row.text->set(*object_, QorString(field->text().toUtf8().toStdString()));
    }
    for (const Row& row : layout_.rows) {
        // Radio rows have fields too but were handled per group above; going through them here
        // would store the value once for each button.
        if (row.field == nullptr || row.field->get == nullptr || row.kind == Row::kRadio)
            continue;
        const bool reading = exchange.IsReading();
        // A field the commit does not take keeps the object's value, whatever its control shows.
        if (reading && !exchange.Takes(row.id))
            continue;
        // Shown when filling. When reading it is the starting value, so a kind of row without a
        // branch below writes back what the object had.
        double value = row.field->get(*object_);
        if (row.kind == Row::kStepper) {
            auto* field = qobject_cast<QLineEdit*>(FindControl(*this, row.id));
            if (field == nullptr)
                continue;
            if (!reading) {
                field->setText(QString::number(static_cast<int32_t>(value)));
            } else if (row.stepTyped && row.field->set != nullptr) {
                // A typed number is held to the range; text that is no number keeps the value.
                bool number = false;
                const int32_t typed = field->text().trimmed().toInt(&number);
                // With a range of 1 to 8, a typed 12 is stored as 8, " 5 " as 5, and "abc" changes
                // nothing. The row's minimum must not exceed its maximum.
                if (number)
                    row.field->set(*object_, std::clamp(typed, row.stepMinimum, row.stepMaximum));
            }
            continue;
        }
        // The getter gives a double, and an integer field drops the fraction: 2.9 is shown as 2.
        if (row.kind == Row::kField && row.field->integer) {
            auto number = static_cast<int32_t>(value);
            exchange.ExchangeInt(row.id, number);
            value = number;
        } else if (row.kind == Row::kField) {
            exchange.ExchangeDouble(row.id, value);
        } else if (row.kind == Row::kFieldCheck) {
            // Any value but zero shows as checked, and reading gives back exactly 1 or 0, so a
            // stored 5 becomes 1 once this box is committed.
            uint8_t on = value != 0.0 ? 1 : 0;
            exchange.ExchangeBool(row.id, on);
            value = on;
        } else if (row.kind == Row::kList) {
            auto* list = qobject_cast<QComboBox*>(FindControl(*this, row.id));
            if (list == nullptr)
                continue;
            if (reading) {
                // The item's data is the value, not its position, which may differ in a sorted
                // list. No selection reads as -1.
                value = list->currentIndex() >= 0 ? list->currentData().toInt() : -1;
            } else {
                // -1 is no choice, also in a list whose blank entry carries it.
                const int at = value == -1.0 ? -1 : list->findData(static_cast<int>(value));
                // findData returns -1 for a value the list does not hold, which leaves the list
                // blank.
                list->setCurrentIndex(at);
            }
        }
        if (reading && row.field->set != nullptr)
            row.field->set(*object_, value);
    }
}

QWidget* CQorEditParameterDialog::GetControl(int32_t id) const {
    return FindControl(*this, id);
}

// The gate that OnChange, the steppers and the glider handlers pass before they record or store
// anything. It refuses when there is no object, the dialog or a host is detached, a fill or prompt
// is running, or the edit lock is held.
bool CQorEditParameterDialog::CanCommit() const {
    return (object_ != nullptr || constrain_ != nullptr) && !IsDetached() && !IsInDetachedHost() && !exchanging_ &&
           !prompting_ && !QorEditLock::IsHeld();
}

// Starts at the parent, as CanCommit tests this dialog itself separately.
bool CQorEditParameterDialog::IsInDetachedHost() const {
    // A page of a host (a roll-up's page) goes with its host: hiding the host moves the focus out
    // of the page's fields.
    for (const QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget())
        if (const auto* host = qobject_cast<const CQorEditDialog*>(up); host != nullptr && host->IsDetached())
            return true;
    return false;
}

// Commits text fields when the focus leaves them, and notes why the focus left for the parameter
// edits, whose own commit comes through OnNotify. The event is passed on in either case.
bool CQorEditParameterDialog::eventFilter(QObject* watched, QEvent* event) {
    // A popup, such as the field's context menu, takes the focus for a moment only; the user has
    // not finished with the field. The last reason is kept because OnNotify needs it too.
    if (event->type() == QEvent::FocusOut)
        popupFocusOut_ = static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason;
    if (event->type() == QEvent::FocusOut && !popupFocusOut_ && !IsDetached() && !exchanging_ && !prompting_)
        for (const auto& [field, id] : textFields_)
            if (field == watched && !field->isReadOnly()) {
                // Only a field the user changed commits: one left as shown would leave an undo step
                // that changes nothing, and the user's next Undo would undo that instead.
                if (!field->isModified())
                    break;
                // Cleared before the commit, so that another loss of focus does not commit the
                // same text twice.
                field->setModified(false);
                source_ = id;
                OnChange();
                break;
            }
    return CQorEditDialogScrollable::eventFilter(watched, event);
}

// Sorts a control's message by the type of its sender: a glider by the phase of its gesture, an
// edit on the end of editing, and anything else on a click. OnControl may claim the message first,
// except for a glider's.
void CQorEditParameterDialog::OnNotify(int id, int code) {
    if (IsDetached() || exchanging_ || prompting_)
        return;
    QWidget* sender = FindControl(*this, id);
    // A glider and an edit may share an id across tables; the glider is the one that sent.
    if (auto* glider = qobject_cast<CQorGliderControl*>(QObject::sender()))
        sender = glider;
    if (qobject_cast<CQorGliderControl*>(sender) == nullptr && OnControl(id))
        return;
    if (qobject_cast<CQorGliderControl*>(sender) != nullptr) {
        // The press records undo once, each written value commits without recording again, and the
        // release ends the gesture. A whole drag is therefore one undo step.
        if (code == QorControlNotification::kGestureStart) {
            gliderHeld_ = true;
            OnGliderPress();
        } else if (code == QorControlNotification::kValueWritten) {
            OnGliderChange(id);
        } else if (code == QorControlNotification::kGestureEnd) {
            gliderHeld_ = false;
        }
        return;
    }
    if (auto* edit = qobject_cast<CQorParameterEdit*>(sender)) {
        if (code != QorControlNotification::kGestureEnd || popupFocusOut_)
            return;
        // A field left as it was shown records nothing (see the text fields above).
        if (!edit->isModified())
            return;
        // Cleared first, so a repeated end of editing commits nothing.
        edit->setModified(false);
        // A glider's press takes the focus from the field it follows: the field's commit belongs
        // to the glider's gesture, whose press has recorded already.
        if (gliderHeld_ && CanCommit())
            SuppressNextUndo();
        source_ = id;
        OnChange();
        return;
    }
    // Check buttons arrive here.
    if (code == QorControlNotification::kClicked) {
        source_ = id;
        OnChange();
    }
}

void CQorEditParameterDialog::OnStep(const QorParameterDialogRow& row, int32_t delta) {
    // The lock is looked at before anything is recorded: a refused step leaves no record behind.
    if (!CanCommit() || object_ == nullptr || OnControl(delta < 0 ? row.minus : row.plus))
        return;
    // A step that would leave the range is refused, not shortened: at 10 in a range of 0 to 10,
    // plus does nothing and leaves no undo record.
    const auto value = static_cast<int32_t>(row.field->get(*object_));
    const int32_t next = value + delta;
    if (next < row.stepMinimum || next > row.stepMaximum)
        return;
    // Recorded while the object still has its old value. The second call keeps the RecordUndo
    // inside OnChange from adding another step for the same click.
    object_->RecordUndo();
    object_->SuppressNextUndo();
    if (row.field->set != nullptr)
        row.field->set(*object_, next);
    // The field must show the new value before OnChange runs, because the commit is named after
    // the button and does not name the field.
    Exchange(false);
    source_ = delta < 0 ? row.minus : row.plus;
    OnChange();
}

// Reached from the user's choice alone. If OnControl does not claim it, the list is committed as
// the source.
void CQorEditParameterDialog::OnListChosen(int32_t id) {
    if (OnControl(id))
        return;
    source_ = id;
    OnChange();
}

// A click commits under the id of one button, while the value belongs to the group, so a match on
// any button counts.
bool CQorEditParameterDialog::GroupTaken(const QorControlExchange& exchange, const QButtonGroup& group) {
    for (const QAbstractButton* button : group.buttons())
        if (exchange.Takes(button->property("controlId").toInt()))
            return true;
    return false;
}

// A glider holds no text to read, so its id is translated to that of the edit in the same row. If
// an edit 20 has glider 21, source 21 gives 20. The flag is needed because 21 might also be an
// edit's id; without it the id is returned as it is.
int32_t CQorEditParameterDialog::FieldOf(int32_t source, bool glider) const {
    if (glider)
        for (const QorParameterDialogRow& row : layout_.rows)
            if (row.kind == QorParameterDialogRow::kEdit && row.glider == source)
                return row.id;
    return source;
}

bool CQorEditParameterDialog::ReadField(int32_t id) {
    // A commit without a control of its own (a button, a chooser) set its value already.
    if (id <= 0)
        return true;
    // Reading must not set off another commit through the signals of the controls involved.
    FlagScope exchanging(exchanging_);
    return UpdateField(id);
}

// The one path by which a changed control reaches the object. The caller sets source_ first; zero
// means the value is stored already and no control is read.
void CQorEditParameterDialog::OnChange() {
    if (!CanCommit())
        return;
    // While this is set, OnMessage ignores scene messages, so one raised by the commit does not
    // refill the controls halfway through.
    FlagScope committing(committing_);
    // Comes before the read, so that the undo step holds the values from before the change.
    RecordUndo();
    // Taken and cleared at once, so a later commit without a source of its own does not inherit
    // this one.
    const int32_t source = source_;
    source_ = 0;
    const bool fromGlider = gliderSource_;
    gliderSource_ = false;
    // Only the control the user changed is read: the others may show values set elsewhere since.
    const bool read = ReadField(FieldOf(source, fromGlider));
    // Noted before the refill below runs another exchange.
    const int32_t failed = GetFailedControl();
    AdjustRead(source);
    // Shows the values as they were stored, for example a typed number after it was held to its
    // range.
    if (layout_.exchangeBack)
        Exchange(false);
    Evaluate();
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0);
    AfterCommit(source);
    // A failed read does not stop the commit: the object is evaluated and the change announced
    // first, and the user is told last.
    if (!read)
        PromptInvalid(failed);
}

// The timer is tied to this dialog, so the prompt is dropped if the dialog is destroyed before it
// fires.
void CQorEditParameterDialog::PromptInvalid(int32_t id) {
    // After the focus-out handler returned: the prompt moves the focus itself.
    QTimer::singleShot(0, this, [this, id] {
        {
            // Opening the box takes the focus from the field. The flag keeps that from committing,
            // and its scope ends before the focus is set back.
            FlagScope prompting(prompting_);
            QorPrompt::MessageBox(kInvalidNumber, "", QorPromptButtons::kOk, QorPromptIcon::kExclamation);
        }
        if (QWidget* field = FindControl(*this, id))
            field->setFocus(Qt::OtherFocusReason);
    });
}

// Records the state before the drag; the changes that follow suppress their own records.
void CQorEditParameterDialog::OnGliderPress() {
    if (CanCommit())
        RecordUndo();
}

void CQorEditParameterDialog::OnGliderChange(int32_t id) {
    // The undo flag is disarmed only when the commit that re-arms it will run.
    if (!CanCommit())
        return;
    // OnChange reads the edit beside the glider, not the glider. Unless the edit is refilled
    // first, its old text would be stored: if it still shows 10 when the value is 12, the commit
    // would put back 10.
    Exchange(false);
    // When the glider is not to commit, the fields have still been brought up to date.
    if (!GliderCommits(id))
        return;
    SuppressNextUndo();
    source_ = id;
    // Tells OnChange that source_ is a glider's id, which FieldOf must translate to the edit's.
    gliderSource_ = true;
    OnChange();
}

// Does nothing when no redraw is asked for, after detaching, or inside an exchange, where a second
// fill would overwrite controls still being read.
void CQorEditParameterDialog::Refresh(bool redraw) {
    if (!redraw || IsDetached() || exchanging_)
        return;
    Exchange(false);
    update();
}

// Refills the controls when the animation time or the controllers change, whether by playback or
// by undo and redo. Other messages are ignored, and the result is 0 in every case.
int CQorEditParameterDialog::OnMessage(int32_t id, int32_t, intptr_t) {
    // The scene goes: the object edited here is freed with it, and nothing may read it again.
    if (id == QOR_MESSAGE_RESET) {
        Detach();
        return 0;
    }
    if (id != QOR_MESSAGE_ANIMATION_SETTIME && id != QOR_MESSAGE_ANIMATION_UPDATE &&
        id != QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE)
        return 0;
    // A hidden dialog is not refilled, so its controls may show old values until the next message
    // or exchange. Reading only the changed control in OnChange keeps such values from being
    // stored.
    if (committing_ || IsDetached() || !isVisible())
        return 0;
    Refresh(true);
    return 0;
}
