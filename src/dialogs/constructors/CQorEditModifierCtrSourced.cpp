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
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <utility>

CQorEditModifierCtrSourced::CQorEditModifierCtrSourced(const QorParameterDialogTemplate& layout,
                                                       std::vector<QorCurveSourceInput> inputs, QorModifier* object,
                                                       QWidget* parent, QorSourceListing listing)
    : CQorEditParameterDialog(layout, object, parent), constructor_(dynamic_cast<QorModifierCtrSourced*>(object)),
      inputs_(std::move(inputs)), listing_(listing), shown_(inputs_.size(), -1) {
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

int32_t CQorEditModifierCtrSourced::GetInputNode(const QorCurveSourceInput& input) const {
    return constructor_ != nullptr ? constructor_->GetSourceNodeId(input.source) : -1;
}

void CQorEditModifierCtrSourced::SetInputNode(const QorCurveSourceInput& input, int32_t id) {
    if (constructor_ != nullptr)
        constructor_->SetSourceNode(input.source, id);
}

bool CQorEditModifierCtrSourced::FillSourceList(int32_t leaveOut) {
    QorWorldNode* owner = GetObject() != nullptr ? GetObject()->GetNode() : nullptr;
    QorWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    std::vector<int32_t> ids(inputs_.size(), -1);
    for (size_t i = 0; i < inputs_.size(); ++i)
        ids[i] = GetInputNode(inputs_[i]);
    // The entries in the world's order; the lists are filled again only when they differ from
    // what they show, so a node change that renames nothing costs no widget work.
    std::vector<const QorWorldNode*> curves;
    // Only a node that depends on something can depend on the owner, and only when anything does.
    const bool cyclesPossible = owner != nullptr && owner->GetDependencies().GetIncomingCount() > 0;
    for (QorWorldNode* node : world != nullptr ? world->GetNodes(0, false) : std::vector<QorWorldNode*>{}) {
        // A node being deleted is still registered while its deletion is announced.
        if (node->GetKind() != listing_.kind || node->GetId() == leaveOut || node == owner)
            continue;
        // The engine refuses a link that closes a loop after dropping the old one.
        if (cyclesPossible && node->GetDependencies().GetOutgoingCount() > 0 &&
            owner->GetDependencies().WouldCloseCycle(node->GetId()))
            continue;
        curves.push_back(node);
    }
    if (listing_.byName)
        std::stable_sort(curves.begin(), curves.end(), [](const QorWorldNode* a, const QorWorldNode* b) {
            return a->GetName().ToStdString() < b->GetName().ToStdString();
        });
    bool same = curves.size() == entries_.size();
    for (size_t k = 0; same && k < curves.size(); ++k)
        same = curves[k]->GetId() == entries_[k].first && curves[k]->GetName() == entries_[k].second;
    if (!same) {
        entries_.clear();
        QStringList names;
        for (const QorWorldNode* node : curves) {
            entries_.emplace_back(node->GetId(), node->GetName());
            names.append(QString::fromStdString(node->GetName().ToStdString()));
        }
        for (size_t i = 0; i < lists_.size(); ++i) {
            QComboBox* list = lists_[i];
            if (list == nullptr)
                continue;
            list->clear();
            if (inputs_[i].blank)
                list->addItem(QString::fromLatin1(kBlankEntry), -1);
            const int first = list->count();
            list->addItems(names);
            for (int k = 0; k < static_cast<int>(entries_.size()); ++k)
                list->setItemData(first + k, entries_[static_cast<size_t>(k)].first);
        }
    }
    // A source that is not listed (none, deleted, out of the scene) shows an empty selection.
    bool changed = false;
    for (size_t i = 0; i < inputs_.size(); ++i) {
        int at = -1;
        for (size_t k = 0; at < 0 && ids[i] >= 0 && k < entries_.size(); ++k)
            if (entries_[k].first == ids[i])
                at = static_cast<int>(k);
        const int32_t shown = at >= 0 ? ids[i] : -1;
        if (inputs_[i].blank)
            at += 1;
        changed = changed || shown != shown_[i];
        shown_[i] = shown;
        if (lists_[i] != nullptr && lists_[i]->currentIndex() != at)
            lists_[i]->setCurrentIndex(at);
    }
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
    if (!CanCommit())
        return;
    GetObject()->RecordUndo();
    GetObject()->SuppressNextUndo();
    QComboBox* list = lists_[input];
    const int32_t id = list != nullptr && list->currentIndex() >= 0 ? list->currentData().toInt() : -1;
    // Shown before it is set: a message the link sends finds nothing changed.
    shown_[input] = id;
    SetInputNode(inputs_[input], id);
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
    if (GetObject() != nullptr)
        if (QorModifierStack* stack = GetObject()->GetStack())
            stack->Update();
    AfterEvaluate();
}

int CQorEditModifierCtrSourced::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if (id != QOR_MESSAGE_WORLD_NODE_ADDED && id != QOR_MESSAGE_WORLD_NODE_DELETED &&
        id != QOR_MESSAGE_WORLD_NODE_CHANGED && id != QOR_MESSAGE_MODIFIER_CHANGED)
        return CQorEditParameterDialog::OnMessage(id, param, data);
    if (inMessage_ || IsDetached())
        return 0;
    inMessage_ = true;
    const bool deleted = id == QOR_MESSAGE_WORLD_NODE_DELETED;
    const int32_t leaveOut = deleted ? static_cast<int32_t>(data) : -1;
    const bool listed = FillSourceList(leaveOut);
    const bool changed = FillOwnLists(leaveOut) || listed;
    if (changed && deleted) {
        // The deleted node is still registered while it is announced: evaluated once it is gone.
        QTimer::singleShot(0, this, [this] {
            if (!IsDetached())
                Evaluate();
        });
    } else if (changed) {
        // A view pick records the constructor and leaves its next record disarmed; the next
        // change made in this dialog is a step of its own (on a disarmed flag this only re-arms).
        if (id == QOR_MESSAGE_MODIFIER_CHANGED && GetObject() != nullptr && !GetObject()->IsUndoArmed())
            GetObject()->RecordUndo();
        Evaluate();
    }
    inMessage_ = false;
    return 0;
}
