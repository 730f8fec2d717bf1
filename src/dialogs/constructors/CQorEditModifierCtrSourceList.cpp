/*
 * Keeps a dialog's table of sources in step with the constructor's source list, and maps the
 * kCurrent, kAdd and fixed inputs onto that list. The current row lives only in the constructor's
 * selectedIndex: add, remove and click write it there, and the fills and ApplyEnabling read it
 * back. Adding and removing keep one order: record undo, suppress the next record, edit the list,
 * set the index, Exchange(false), OnChange. FillTable also remembers the node ids it showed, which
 * is how a scene message learns whether a source changed.
 */
#include "dialogs/constructors/CQorEditModifierCtrSourceList.h"

#include "constructors/QorModifierCtrSourceList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QTreeWidget>

CQorEditModifierCtrSourceList::CQorEditModifierCtrSourceList(const QorParameterDialogTemplate& layout,
                                                             std::vector<QorCurveSourceInput> inputs,
                                                             QorSourceTableControls table, QorModifier* object,
                                                             QWidget* parent, QorSourceListing listing)
    : CQorEditModifierCtrSourced(layout, inputs, object, parent, listing),
      list_(dynamic_cast<QorModifierCtrSourceList*>(object)), controls_(std::move(table)) {
    // The base was given a copy, so inputs is still filled here. With no kAdd input addList_ stays
    // 0, which OnControl treats as having no add list.
    for (const QorCurveSourceInput& input : inputs)
        if (input.source == kAdd)
            addList_ = input.list;
}

// FillTable calls the pure virtual RowTexts, so this must run from the constructor of the class
// that implements it, or later.
void CQorEditModifierCtrSourceList::Start() {
    // The base filled its lists before this part could say what the inputs show.
    FillSourceList();
    FillTable();
}

int CQorEditModifierCtrSourceList::GetCurrent() const {
    return GetCurrentSource() != nullptr ? list_->selectedIndex : -1;
}

QorCurveSource* CQorEditModifierCtrSourceList::GetCurrentSource() const {
    return list_ != nullptr && list_->selectedIndex >= 0 ? list_->GetSource(list_->selectedIndex) : nullptr;
}

int32_t CQorEditModifierCtrSourceList::GetInputNode(const QorCurveSourceInput& input) const {
    // The add input is bound to no node. For an input with a blank entry, -1 makes FillSourceList
    // select index -1 + 1 = 0, so each fill puts the list back on " (none) ".
    if (list_ == nullptr || input.source == kAdd)
        return -1;
    if (input.source == kCurrent) {
        const QorCurveSource* source = GetCurrentSource();
        return source != nullptr ? list_->GetSourceNodeId(*source) : -1;
    }
    const QorCurveSource* fixed = list_->GetFixed(input.source);
    return fixed != nullptr ? list_->GetSourceNodeId(*fixed) : -1;
}

void CQorEditModifierCtrSourceList::SetInputNode(const QorCurveSourceInput& input, int32_t id) {
    QorWorldNode* owner = list_ != nullptr ? list_->GetNode() : nullptr;
    if (owner == nullptr || input.source == kAdd)
        return;
    if (input.source == kCurrent) {
        // With no current source the choice has nothing to act on and is dropped.
        if (QorCurveSource* source = GetCurrentSource())
            source->SetSourceNode(*owner, id);
        return;
    }
    list_->SetFixedNode(input.source, id);
}

void CQorEditModifierCtrSourceList::AddSourceNode(int32_t id) {
    // Needs a non-null list_, which OnAdd checks before it calls this.
    list_->AddSource(id);
}

QString CQorEditModifierCtrSourceList::NodeName(int32_t id, int32_t leaveOut) const {
    const QorWorldNode* owner = list_ != nullptr ? list_->GetNode() : nullptr;
    const QorWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    // A node being deleted can still be found in the world, so leaveOut has to be tested by id.
    // The result is then an empty name, as for a source without a node.
    const QorWorldNode* node = world != nullptr && id >= 0 && id != leaveOut ? world->FindNode(id, false) : nullptr;
    return node != nullptr ? QString::fromStdString(node->GetName().ToStdString()) : QString();
}

bool CQorEditModifierCtrSourceList::FillTable(int32_t leaveOut) {
    auto* table = qobject_cast<QTreeWidget*>(GetControl(controls_.table));
    if (table == nullptr || list_ == nullptr)
        return false;
    std::vector<int32_t> rows;
    // Clearing and reselecting below would otherwise emit the table's own selection signals while
    // it is half filled.
    const QSignalBlocker quiet(table);
    table->clear();
    const int current = GetCurrent();
    for (int i = 0; i < list_->GetSourceCount(); ++i) {
        const QorCurveSource& source = *list_->GetSource(i);
        int32_t id = list_->GetSourceNodeId(source);
        // The source keeps its row when its node is deleted; only the node shown becomes none.
        if (id == leaveOut)
            id = -1;
        rows.push_back(id);
        auto* item = new QTreeWidgetItem(RowTexts(i, source, NodeName(id, leaveOut)));
        table->addTopLevelItem(item);
        if (i == current) {
            table->setCurrentItem(item);
            item->setSelected(true);
        }
    }
    if (current < 0)
        table->clearSelection();
    // Only node ids count. Rows {4, 7} become {4, -1} when node 7 is deleted, which returns true
    // and leads OnMessage to evaluate; a renamed node gets its new text but returns false.
    const bool changed = rows != shownRows_;
    shownRows_ = std::move(rows);
    Exchange(false);
    return changed;
}

// Leaves shownRows_ alone, so a node id that differs is still reported by the next FillTable.
void CQorEditModifierCtrSourceList::SetRowTexts(int index) {
    auto* table = qobject_cast<QTreeWidget*>(GetControl(controls_.table));
    QTreeWidgetItem* item = table != nullptr ? table->topLevelItem(index) : nullptr;
    const QorCurveSource* source = list_ != nullptr ? list_->GetSource(index) : nullptr;
    if (item == nullptr || source == nullptr)
        return;
    const QStringList texts = RowTexts(index, *source, NodeName(list_->GetSourceNodeId(*source), -1));
    for (int c = 0; c < texts.size(); ++c)
        item->setText(c, texts[c]);
}

bool CQorEditModifierCtrSourceList::FillOwnLists(int32_t leaveOut) {
    return FillTable(leaveOut);
}

bool CQorEditModifierCtrSourceList::OnControl(int32_t id) {
    // Tested before the base, whose loop also knows this list and would record an undo step for a
    // choice that SetInputNode ignores.
    if (id == addList_ && addList_ != 0) {
        OnAdd(id);
        return true;
    }
    if (id == controls_.remove) {
        OnRemove();
        return true;
    }
    return CQorEditModifierCtrSourced::OnControl(id);
}

void CQorEditModifierCtrSourceList::OnAdd(int32_t listId) {
    auto* list = qobject_cast<QComboBox*>(GetControl(listId));
    const int32_t id = list != nullptr && list->currentIndex() >= 0 ? list->currentData().toInt() : -1;
    // " (none) " adds nothing.
    if (id < 0 || !CanCommit() || list_ == nullptr)
        return;
    list_->RecordUndo();
    list_->SuppressNextUndo();
    AddSourceNode(id);
    // Relies on AddSourceNode, overrides included, leaving the new source last: with three sources
    // before, the count is 4 and the index 3.
    list_->selectedIndex = list_->GetSourceCount() - 1;
    // The controls show the new current source before the commit reads them back.
    Exchange(false);
    OnChange();
}

void CQorEditModifierCtrSourceList::OnRemove() {
    if (!CanCommit() || GetCurrentSource() == nullptr)
        return;
    list_->RecordUndo();
    list_->SuppressNextUndo();
    // Needs the old index, so the reset to -1 comes after it. No neighbouring row becomes current
    // in its place.
    list_->RemoveSource(list_->selectedIndex);
    list_->selectedIndex = -1;
    Exchange(false);
    OnChange();
}

void CQorEditModifierCtrSourceList::OnTableClick(int32_t id, int row) {
    if (id != controls_.table || list_ == nullptr)
        return;
    // With three sources, rows 0 to 2 are kept; -1 or 3 becomes -1, which clears the current
    // source.
    const int next = row >= 0 && row < list_->GetSourceCount() ? row : -1;
    if (next >= 0 && next == GetCurrent())
        return;
    // A view of the constructor's choice: no undo record, no evaluation.
    list_->selectedIndex = next;
    // Rereads the kCurrent input, so its list shows the new row's node. This also updates the
    // base's shown ids; otherwise the next scene message would take the switch for a changed
    // source and evaluate the stack.
    FillSourceList();
    Exchange(false);
}

void CQorEditModifierCtrSourceList::AfterCommit(int32_t) {
    // Both results are dropped: the commit's changes become the remembered state, so a later
    // message does not count them again.
    FillSourceList();
    FillTable();
}

void CQorEditModifierCtrSourceList::ApplyEnabling() {
    const bool current = GetCurrentSource() != nullptr;
    Enable(controls_.current, current);
    if (auto* table = qobject_cast<QTreeWidget*>(GetControl(controls_.table)); table != nullptr && !current) {
        const QSignalBlocker quiet(table);
        table->clearSelection();
    }
}
