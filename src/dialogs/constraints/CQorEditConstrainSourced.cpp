/*
 * Keeps a constraint dialog's node list in step with the scene and starts picks in the views. Node
 * and constraint messages arrive in OnMessage, which calls the derived class's FillLists; that in
 * turn calls FillSourceList to rebuild the combo when needed. A choice in the combo goes through
 * OnControl to OnSourceChosen, while the pick button writes a request into the global state shared
 * by the dialogs. Derived constructors make the first fill themselves, since FillLists is pure
 * virtual here.
 */
#include "dialogs/constraints/CQorEditConstrainSourced.h"

#include "core/QorMessageIds.h"
#include "dialogs/framework/QorDialogControls.h"
#include "scene/QorConstrain.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorldNode.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QTimer>

namespace {

constexpr const char* kNoneEntry = " (none) ";

} // namespace

CQorEditConstrainSourced::CQorEditConstrainSourced(const QorParameterDialogTemplate& layout,
                                                   const QorConstrainSourceInput& input, QorConstrain* constraint,
                                                   QWidget* parent)
    : CQorEditParameterDialog(layout, constraint, parent), input_(input) {
    list_ = qobject_cast<QComboBox*>(GetControl(input_.list));
}

CQorEditConstrainSourced::~CQorEditConstrainSourced() {
    QorStructGlobal* editing = QorStructGlobal::Global();
    if (armed_ && editing != nullptr && editing->pickPending != 0 && OwnsPendingPick()) {
        editing->pickPending = 0;
        Send(QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0);
    }
}

// The request is shared, so a later pick of another mode replaces it. If this dialog armed 0x1103
// and another then armed 0x1100, the modes differ and the destructor leaves the newer pick alone.
bool CQorEditConstrainSourced::OwnsPendingPick() const {
    const QorStructGlobal* editing = QorStructGlobal::Global();
    return editing != nullptr && editing->pickRequest == input_.pickMode;
}

bool CQorEditConstrainSourced::OnControl(int32_t id) {
    if (id == input_.list) {
        OnSourceChosen();
        return true;
    }
    if (id == input_.pick) {
        OnPick();
        return true;
    }
    return false;
}

void CQorEditConstrainSourced::OnPick() {
    QorStructGlobal* editing = QorStructGlobal::Global();
    if (editing == nullptr)
        return;
    editing->pickRequest = input_.pickMode;
    editing->pickPrompt = QorString(input_.prompt);
    editing->pickPending = 1;
    armed_ = true;
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0);
}

bool CQorEditConstrainSourced::FillSourceList(int32_t leaveOut, bool withNone, int32_t selectedId) {
    const QorConstrain* constraint = GetConstrain();
    const bool changed = constraint != nullptr && nodes_.Refresh(*constraint, input_.curvesOnly, leaveOut);
    if (list_ == nullptr)
        return false;
    // A message that changes no entry costs no widget work.
    if (changed || withNone != listHasNone_ || !listFilled_) {
        // listFilled_ forces the first build even when Refresh reports no change, so an empty
        // scene still gets its " (none) " entry.
        listHasNone_ = withNone;
        listFilled_ = true;
        QSignalBlocker quiet(list_);
        list_->clear();
        if (withNone)
            list_->addItem(QString::fromLatin1(kNoneEntry), -1);
        for (const auto& [id, name] : nodes_.GetSorted())
            list_->addItem(QString::fromStdString(name.ToStdString()), id);
    }
    // The " (none) " entry carries -1 as data, so findData(-1) finds it at index 0. Without that
    // entry -1 means no selection, and an id that is not listed gives -1 too.
    const int at = selectedId == -1 && !withNone ? -1 : list_->findData(selectedId);
    // Qt makes the first item added to an empty combo current, so after a rebuild the index may
    // need setting back, even to -1.
    if (list_->currentIndex() != at) {
        QSignalBlocker quiet(list_);
        list_->setCurrentIndex(at);
    }
    return at >= 0;
}

int32_t CQorEditConstrainSourced::GetChosenSource() const {
    return list_ != nullptr && list_->currentIndex() >= 0 ? list_->currentData().toInt() : -1;
}

void CQorEditConstrainSourced::EvaluateAndUpdate() {
    Evaluate();
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, QorConstrain::kBroadcastParam, 0);
}

int CQorEditConstrainSourced::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if (id != QOR_MESSAGE_WORLD_NODE_ADDED && id != QOR_MESSAGE_WORLD_NODE_DELETED &&
        id != QOR_MESSAGE_WORLD_NODE_CHANGED && id != QOR_MESSAGE_CONSTRAIN_CHANGED)
        return CQorEditParameterDialog::OnMessage(id, param, data);
    QorConstrain* constraint = GetConstrain();
    if (inMessage_ || IsDetached() || constraint == nullptr)
        return 0;
    // Messages that arrive while this one is handled, such as those caused by the evaluation
    // below, return early instead of refilling again.
    dialog_controls::FlagScope busy(inMessage_);
    const bool deleted = id == QOR_MESSAGE_WORLD_NODE_DELETED;
    // For a deletion, data carries the node's id; the other messages leave no node out.
    const bool sourceChanged = FillLists(deleted ? static_cast<int32_t>(data) : -1);
    if (id == QOR_MESSAGE_CONSTRAIN_CHANGED && !constraint->IsUndoArmed()) {
        // A pick recorded the constraint and left its flag disarmed: on a disarmed flag this only
        // re-arms, so the next change in the dialog is a step of its own.
        constraint->RecordUndo();
        EvaluateAndUpdate();
    } else if (deleted && sourceChanged) {
        // The deleted node is still registered while it is announced: evaluated once it is gone.
        QTimer::singleShot(0, this, [this] {
            // The dialog may have been detached between the message and this call.
            if (!IsDetached())
                EvaluateAndUpdate();
        });
    }
    return 0;
}
