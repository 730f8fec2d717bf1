#include "dialogs/constructors/CQorEditModifierCtrSourced.h"

#include "constructors/QorModifierCtrSourced.h"
#include "core/QorMessageIds.h"
#include "scene/QorDependenciesManager.h"
#include "scene/QorModifierStack.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <QComboBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

CQorEditModifierCtrSourced::CQorEditModifierCtrSourced(const QorParameterDialogTemplate& layout,
                                                       std::vector<QorCurveSourceInput> inputs, QorModifier* object,
                                                       QWidget* parent)
    : CQorEditParameterDialog(layout, object, parent), constructor_(dynamic_cast<QorModifierCtrSourced*>(object)),
      inputs_(std::move(inputs)), shown_(inputs_.size(), -1) {
    for (const QorCurveSourceInput& input : inputs_)
        lists_.push_back(qobject_cast<QComboBox*>(GetControl(input.list)));
    FillSourceList();
}

CQorEditModifierCtrSourced::~CQorEditModifierCtrSourced() {
    QorStructGlobal* editing = QorStructGlobal::Global();
    if (armed_ && editing != nullptr && editing->pickPending != 0 && OwnsPendingPick()) {
        editing->pickPending = 0;
        Send(QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0);
    }
}

bool CQorEditModifierCtrSourced::OwnsPendingPick() const {
    const QorStructGlobal* editing = QorStructGlobal::Global();
    return editing != nullptr && std::any_of(inputs_.begin(), inputs_.end(), [editing](const QorCurveSourceInput& in) {
               return in.pickMode == editing->pickRequest;
           });
}

void CQorEditModifierCtrSourced::Enable(int32_t id, bool on) const {
    if (QWidget* control = GetControl(id))
        control->setEnabled(on);
}

void CQorEditModifierCtrSourced::Enable(const std::vector<int32_t>& ids, bool on) const {
    for (int32_t id : ids)
        Enable(id, on);
}

bool CQorEditModifierCtrSourced::FillSourceList(int32_t leaveOut) {
    QorWorldNode* owner = constructor_ != nullptr ? constructor_->GetNode() : nullptr;
    QorWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    bool changed = false;
    for (size_t i = 0; i < inputs_.size(); ++i) {
        int32_t id = constructor_ != nullptr ? constructor_->GetSourceNodeId(inputs_[i].source) : -1;
        // A node on its way out no longer resolves once the delivery is over.
        if (id == leaveOut && leaveOut >= 0)
            id = -1;
        changed = changed || id != shown_[i];
        shown_[i] = id;
        if (lists_[i] != nullptr)
            lists_[i]->clear();
    }
    if (world == nullptr)
        return changed;
    int k = 0;
    for (QorWorldNode* node : world->GetNodes(0, false)) {
        if (node->GetKind() != QorWorldNode::kKindCurves || node->GetId() == leaveOut || node == owner)
            continue;
        // The engine refuses a link that closes a loop after dropping the old one.
        if (owner->GetDependencies().WouldCloseCycle(node->GetId()))
            continue;
        for (size_t i = 0; i < inputs_.size(); ++i) {
            QComboBox* list = lists_[i];
            if (list == nullptr)
                continue;
            list->insertItem(k, QString::fromStdString(node->GetName().ToStdString()), node->GetId());
            if (node->GetId() == shown_[i])
                list->setCurrentIndex(k);
        }
        ++k;
    }
    for (size_t i = 0; i < inputs_.size(); ++i)
        if (lists_[i] != nullptr && lists_[i]->findData(shown_[i]) < 0)
            lists_[i]->setCurrentIndex(-1);
    return changed;
}

bool CQorEditModifierCtrSourced::OnControl(int32_t id) {
    for (size_t i = 0; i < inputs_.size(); ++i) {
        if (inputs_[i].list == id) {
            OnSourceSelected(i);
            return true;
        }
        if (inputs_[i].pick == id) {
            OnPickSource(i);
            return true;
        }
    }
    return false;
}

void CQorEditModifierCtrSourced::OnSourceSelected(size_t input) {
    if (!CanCommit() || constructor_ == nullptr)
        return;
    constructor_->RecordUndo();
    constructor_->SuppressNextUndo();
    QComboBox* list = lists_[input];
    const int32_t id = list != nullptr && list->currentIndex() >= 0 ? list->currentData().toInt() : -1;
    // Shown before it is set: a message the link sends finds nothing changed.
    shown_[input] = id;
    constructor_->SetSourceNode(inputs_[input].source, id);
    OnChange();
}

void CQorEditModifierCtrSourced::OnPickSource(size_t input) {
    QorStructGlobal* editing = QorStructGlobal::Global();
    if (editing == nullptr)
        return;
    editing->pickRequest = inputs_[input].pickMode;
    editing->pickPrompt = QorString(inputs_[input].prompt);
    editing->pickPending = 1;
    armed_ = true;
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0);
}

void CQorEditModifierCtrSourced::Evaluate() {
    if (constructor_ != nullptr)
        if (QorModifierStack* stack = constructor_->GetStack())
            stack->Update();
}

int CQorEditModifierCtrSourced::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if (id != QOR_MESSAGE_WORLD_NODE_ADDED && id != QOR_MESSAGE_WORLD_NODE_DELETED &&
        id != QOR_MESSAGE_WORLD_NODE_CHANGED && id != QOR_MESSAGE_MODIFIER_CHANGED)
        return CQorEditParameterDialog::OnMessage(id, param, data);
    if (inMessage_ || IsDetached())
        return 0;
    inMessage_ = true;
    const bool deleted = id == QOR_MESSAGE_WORLD_NODE_DELETED;
    const bool changed = FillSourceList(deleted ? static_cast<int32_t>(data) : -1);
    if (changed && deleted) {
        // The deleted node is still registered while it is announced: evaluated once it is gone.
        QTimer::singleShot(0, this, [this] {
            if (!IsDetached())
                Evaluate();
        });
    } else if (changed) {
        Evaluate();
    }
    inMessage_ = false;
    return 0;
}
