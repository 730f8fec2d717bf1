/*
 * Edits a weighted set of source nodes whose sources, weights and selected index live in the
 * constraint. Table row i is source i, so a clicked row serves directly as the index. Edits are
 * written to the constraint and the widgets are then refreshed, with weightCopy_ holding the
 * selected weight as last read or set. While filling_ is held, signals from the dialog's own
 * widget updates are ignored, so a refill does not count as input. Adding, removing and sliding
 * record undo, suppress the next record, change the constraint and then call OnChange, which keeps
 * the change to one step.
 */
#include "dialogs/constraints/CQorEditConstrainNodeAverage.h"

#include "core/QorDependency.h"
#include "core/QorMessageIds.h"
#include "dialogs/constraints/QorConstrainDialogTemplates.h"
#include "dialogs/framework/QorDialogControls.h"
#include "dialogs/framework/QorEditLock.h"
#include "platform/QorPrompts.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorConstrainNodeAverage.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace {

using dialog_controls::FlagScope;

constexpr int kNameWidth = 140;
constexpr int kWeightWidth = 50;

// Three fixed decimals for the table, so 0.5 reads 0.500; the weight field uses the default number
// format and shows 0.5.
QString WeightText(double weight) {
    return QString::number(weight, 'f', 3);
}

} // namespace

CQorEditConstrainNodeAverage::CQorEditConstrainNodeAverage(QorConstrain* constraint, QWidget* parent)
    : CQorEditConstrainSourced(QorConstrainDialogTemplates::kNodeAverage, kSource, constraint, parent),
      average_(dynamic_cast<QorConstrainNodeAverage*>(constraint)) {
    // The widgets must exist before the first fill, because FillList does nothing while list_ is
    // null. FillLists is virtual, but the base constructors have finished by now, so the call
    // reaches this class's override.
    BuildList();
    FillLists(-1);
}

void CQorEditConstrainNodeAverage::BuildList() {
    // Below the add row, inside the dialog's frame.
    auto* frame = GetContent()->findChild<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly);
    auto* grid = frame != nullptr ? qobject_cast<QGridLayout*>(frame->layout()) : nullptr;
    // Without a grid list_ stays null, and FillList tests that before it reaches the other
    // widgets, which are null as well.
    if (grid == nullptr)
        return;
    QWidget* content = GetContent();
    list_ = new QTableWidget(0, 2, content);
    list_->setProperty("controlId", kListId);
    list_->setHorizontalHeaderLabels({QStringLiteral("Node Name"), QStringLiteral("Weight")});
    list_->verticalHeader()->hide();
    list_->setColumnWidth(0, kNameWidth);
    list_->setColumnWidth(1, kWeightWidth);
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are read-only, so a weight changes through the slider or the field, and both keep it
    // within 0 to 1.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMinimumHeight(90);
    connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!filling_)
            OnListClick();
    });
    remove_ = new QPushButton(QStringLiteral("Remove Selected Node"), content);
    remove_->setProperty("controlId", kRemoveId);
    // In a QDialog, Enter could otherwise press this button and remove a source.
    remove_->setAutoDefault(false);
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemoveSource(); });
    slider_ = new QSlider(Qt::Horizontal, content);
    slider_->setProperty("controlId", kSliderId);
    // The positions stand for weights in steps of 0.01, so 37 means 0.37 and the slider cannot
    // leave the range 0 to 1.
    slider_->setRange(0, 100);
    slider_->setValue(0);
    connect(slider_, &QSlider::sliderPressed, this, [this] { OnSliderPressed(); });
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        if (!filling_)
            OnSliderValue(position);
    });
    weight_ = new QLineEdit(content);
    weight_->setProperty("controlId", kWeightId);
    weight_->setFixedWidth(60);
    weight_->installEventFilter(this);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("0:"), content));
    row->addWidget(slider_, 1);
    row->addWidget(new QLabel(QStringLiteral(":1"), content));
    row->addWidget(weight_);
    // Appends below the rows already there: with 4 rows the table goes to row 4, the button to 5
    // and the weight row to 6.
    int at = grid->rowCount();
    grid->addWidget(list_, at++, 0, 1, 3);
    grid->addWidget(remove_, at++, 0, 1, 3);
    grid->addLayout(row, at, 0, 1, 3);
}

bool CQorEditConstrainNodeAverage::HasSelectedSource() const {
    return average_ != nullptr && average_->GetSource(average_->GetSelectedSource()) != nullptr;
}

// An index past the end is dropped before FillList reads it: index 2 with two sources left becomes
// -1. The source combo goes back to its " (none) " entry, and the result tells the base class
// whether the node left out was one of the sources.
bool CQorEditConstrainNodeAverage::FillLists(int32_t leaveOut) {
    // The selection stays while its row does.
    if (average_ != nullptr && average_->GetSelectedSource() >= average_->GetSourceCount())
        average_->SetSelectedSource(-1);
    const bool lost = FillList(leaveOut);
    FillSourceList(leaveOut, true, -1);
    return lost;
}

bool CQorEditConstrainNodeAverage::FillList(int32_t leaveOut) {
    if (list_ == nullptr || average_ == nullptr)
        return false;
    // The calls below emit selection and value signals. If these were handled, a weight of 0.375
    // would put the slider at 37 and come back as 0.37.
    FlagScope filling(filling_);
    QorWorldNode* owner = average_->GetNode();
    QorWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    bool lost = false;
    list_->clearSelection();
    list_->setRowCount(average_->GetSourceCount());
    for (int i = 0; i < average_->GetSourceCount(); ++i) {
        const QorConstrainSource& source = *average_->GetSource(i);
        // A source refers to its node through a link id: link, outgoing dependency, node id, then
        // world lookup. A step that fails leaves node null, and the row shows kMissing instead of
        // being dropped, which keeps rows and source indices aligned.
        const QorDependency* link =
            owner != nullptr && source.link.linkId >= 0 ? owner->GetDependencies().FindOutgoing(source.link.linkId)
                                                        : nullptr;
        const int32_t nodeId = link != nullptr ? link->GetOtherNodeId() : -1;
        const QorWorldNode* node = nodeId >= 0 && nodeId != leaveOut && world != nullptr ? world->FindNode(nodeId, false)
                                                                                          : nullptr;
        // The loop goes on after a match, since the same node may be listed twice and both rows
        // must show it as gone.
        lost = lost || (leaveOut >= 0 && nodeId == leaveOut);
        const QString name = node != nullptr ? QString::fromStdString(node->GetName().ToStdString())
                                                                  : QString::fromLatin1(kMissing);
        list_->setItem(i, 0, new QTableWidgetItem(name));
        list_->setItem(i, 1, new QTableWidgetItem(WeightText(source.weight)));
    }
    const int32_t selected = average_->GetSelectedSource();
    if (HasSelectedSource()) {
        list_->selectRow(selected);
        weightCopy_ = average_->GetSource(selected)->weight;
        // The cast truncates, so the slider may sit slightly below the weight; weightCopy_ and the
        // field keep the exact value.
        slider_->setValue(static_cast<int>(weightCopy_ * 100.0));
    }
    ShowWeight();
    return lost;
}

void CQorEditConstrainNodeAverage::ShowWeight() {
    const bool on = average_ != nullptr && average_->GetSelectedSource() != -1;
    weight_->setText(QString::number(weightCopy_));
    remove_->setEnabled(on);
    slider_->setEnabled(on);
    weight_->setEnabled(on);
}

// Moves the constraint's selected index to the clicked row and loads its weight, without recording
// undo. An empty selection stores -1 and shows a weight of 0.
void CQorEditConstrainNodeAverage::OnListClick() {
    if (average_ == nullptr || IsDetached())
        return;
    const QList<QTableWidgetItem*> items = list_->selectedItems();
    const int row = items.isEmpty() ? -1 : items.front()->row();
    FlagScope filling(filling_);
    if (row < 0) {
        average_->SetSelectedSource(-1);
        weightCopy_ = 0.0;
        slider_->setValue(0);
        ShowWeight();
        return;
    }
    if (row == average_->GetSelectedSource())
        return;
    average_->SetSelectedSource(row);
    weightCopy_ = average_->GetSource(row) != nullptr ? average_->GetSource(row)->weight : 0.0;
    slider_->setValue(static_cast<int>(weightCopy_ * 100.0));
    ShowWeight();
}

void CQorEditConstrainNodeAverage::OnRemoveSource() {
    if (!CanCommit() || !HasSelectedSource())
        return;
    RecordUndo();
    SuppressNextUndo();
    // Later sources move down one index after the removal, so the old index is cleared before the
    // refill; otherwise it could select a neighbour.
    average_->RemoveSourceAt(average_->GetSelectedSource());
    average_->SetSelectedSource(-1);
    weightCopy_ = 0.0;
    FillList();
    OnChange();
}

// Adds the chosen node as a further source. The " (none) " entry gives -1 and changes nothing.
void CQorEditConstrainNodeAverage::OnSourceChosen() {
    const int32_t id = GetChosenSource();
    if (id != -1 && CanCommit() && average_ != nullptr) {
        RecordUndo();
        SuppressNextUndo();
        average_->AddSource(id);
        FillList();
        OnChange();
    }
    // The list goes back to " (none) ", ready for the next one.
    if (GetSourceList() != nullptr) {
        // Resetting the combo is not a choice, so its change signal must not come back here.
        QSignalBlocker quiet(GetSourceList());
        GetSourceList()->setCurrentIndex(0);
    }
}

// Leaving the field commits its text. A popup, such as the field's context menu, takes the focus
// only for a while and does not commit. The event goes on to the base class in either case.
bool CQorEditConstrainNodeAverage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == weight_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        OnWeightEdit();
    return CQorEditConstrainSourced::eventFilter(watched, event);
}

void CQorEditConstrainNodeAverage::OnWeightEdit() {
    // The lock is held while a dialog is built: nothing is typed then.
    if (!HasSelectedSource() || IsDetached() || filling_ || QorEditLock::IsHeld())
        return;
    bool ok = false;
    const double typed = weight_->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(typed)) {
        // The weight keeps its value.
        weight_->setText(QString::number(weightCopy_));
        // The box opens from the event loop, not inside the focus change being handled. With this
        // as context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [] {
            QorPrompt::MessageBox(kInvalidNumber, "", QorPromptButtons::kOk, QorPromptIcon::kExclamation);
        });
        return;
    }
    // Out-of-range input is clamped, not rejected: 1.7 becomes 1. If the weight was already 1,
    // nothing is recorded and the field just shows 1 again.
    const double weight = std::clamp(typed, 0.0, 1.0);
    QorConstrainSource* source = average_->GetSource(average_->GetSelectedSource());
    // Leaving the field unchanged is no step.
    if (weight == source->weight) {
        weight_->setText(QString::number(weightCopy_));
        return;
    }
    // Nothing is suppressed here, because this path evaluates and sends the view update itself
    // instead of calling OnChange.
    RecordUndo();
    source->weight = weight;
    weightCopy_ = weight;
    FillList();
    if (QorConstrainManager* manager = average_->GetManager())
        manager->EvaluateAll();
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, QorConstrain::kBroadcastParam, 0);
}

void CQorEditConstrainNodeAverage::OnSliderPressed() {
    // The gesture's one record; its moves only re-arm.
    if (CanCommit() && HasSelectedSource())
        RecordUndo();
}

// Runs for each position change made by the user. In a drag from 20 to 37 the press has recorded
// undo, and every move suppresses the record OnChange would add, so undo returns to 20 in one
// step.
void CQorEditConstrainNodeAverage::OnSliderValue(int position) {
    if (!CanCommit() || !HasSelectedSource())
        return;
    // A step without a press (a key, a click on the groove) is a gesture of its own.
    if (!slider_->isSliderDown())
        RecordUndo();
    SuppressNextUndo();
    const int32_t selected = average_->GetSelectedSource();
    weightCopy_ = position / 100.0;
    average_->GetSource(selected)->weight = weightCopy_;
    // Just the one cell is rewritten; a full refill would reset the selection and the slider in
    // the middle of a drag.
    if (QTableWidgetItem* item = list_->item(selected, 1))
        item->setText(WeightText(weightCopy_));
    ShowWeight();
    OnChange();
}
