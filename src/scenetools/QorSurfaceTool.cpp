/*
 * Base of the surface tools: it finds the node behind the record list, reaches the editable Object
 * at the bottom of that node's stack, reads the selected records, and sends undo records and
 * messages through one context shared by the whole program. A node counts as editable only when
 * its stack starts with a collapsed constructor, and the lookups of resource, Object and
 * constructor all rest on that test. After an edit, the node is evaluated either in full or with
 * its unchanged surface copies kept.
 */
#include "scenetools/QorSurfaceTool.h"

#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageManager.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceSelection.h"
#include "scene/QorWorldNode.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {

// Guards installedContext, which is read and replaced only as a whole copy under this lock.
std::mutex contextLock;
QorSurfaceToolContext installedContext;
// The first tool made in the run starts expanded; the panel keeps the state from then on.
std::atomic<bool> firstMade{false};

} // namespace

QorSurfaceTool::QorSurfaceTool(QorSurfaceInfoList* records, QorSurfaceSelection* selection,
                               const QorSurfaceToolDescriptor* descriptor)
    : records_(records), selection_(selection), descriptor_(descriptor),
      category_(descriptor != nullptr ? descriptor->GetCategory() : 0), expanded_(!firstMade.exchange(true)) {}

bool QorSurfaceTool::IsAvailable(const QorSurfaceSelection*, bool) {
    return false;
}

QorWorldNode* QorSurfaceTool::GetNode() const {
    return records_ != nullptr ? records_->GetOwner() : nullptr;
}

bool QorSurfaceTool::IsEditable(const QorWorldNode& node) {
    const QorModifierStack& stack = node.GetStack();
    // The count is tested first, so an empty stack is never asked for its constructor's class.
    return stack.GetCount() > 0 && stack.GetConstructorClassId() == QorModifierCtrCollapsed::kClassId;
}

QorResource* QorSurfaceTool::GetEditableResource(const QorWorldNode& node) {
    if (!IsEditable(node))
        return nullptr;
    const QorModifierStackEntry* entry = node.GetStack().GetEntry(0);
    // Entry 0 holds the constructor. The cast gives null for a modifier of another type, and the
    // callers get null in turn.
    const auto* constructor =
        entry != nullptr ? dynamic_cast<const QorModifierCtrCollapsed*>(entry->modifier) : nullptr;
    return constructor != nullptr ? constructor->GetResource() : nullptr;
}

QorObject* QorSurfaceTool::GetEditableObject(const QorWorldNode& node) {
    QorResource* resource = GetEditableResource(node);
    // The kind is checked as well as the type, so a collapsed node holding some other resource
    // yields null although IsEditable is true for it.
    return resource != nullptr && resource->GetKind() == QorResource::kObject ? dynamic_cast<QorObject*>(resource)
                                                                              : nullptr;
}

void QorSurfaceTool::EvaluateKeepingCopies(QorWorldNode& node, std::unordered_set<int32_t> changedRecordIds) {
    const QorModifierStackEntry* entry = IsEditable(node) ? node.GetStack().GetEntry(0) : nullptr;
    auto* constructor = entry != nullptr ? dynamic_cast<QorModifierCtrCollapsed*>(entry->modifier) : nullptr;
    // Reuse has to be armed before Evaluate and ended after it, so that it covers this evaluation
    // alone. A node without a collapsed constructor is simply evaluated. The pointer is used again
    // afterwards, so evaluation must not replace entry 0's modifier.
    if (constructor != nullptr)
        constructor->ReuseUnchangedCopiesOnce(std::move(changedRecordIds));
    node.GetStack().Evaluate();
    if (constructor != nullptr)
        constructor->EndReuse();
}

QorSurfaceToolContext QorSurfaceTool::SetContext(const QorSurfaceToolContext& context) {
    std::lock_guard<std::mutex> lock(contextLock);
    // The previous context is returned so that a caller can install its own for a while and then
    // put the old one back.
    const QorSurfaceToolContext previous = installedContext;
    installedContext = context;
    return previous;
}

QorSurfaceToolContext QorSurfaceTool::GetContext() {
    // The lock covers the copy only. Push and Send use the history and bus after it is released,
    // so these must outlive any call that is still running.
    std::lock_guard<std::mutex> lock(contextLock);
    return installedContext;
}

int32_t QorSurfaceTool::GetSelectedCount() const {
    return selection_ != nullptr ? selection_->GetSelectedCount() : 0;
}

QorSurfaceInfo* QorSurfaceTool::GetSelected(int index) const {
    return selection_ != nullptr && index >= 0 && index < selection_->GetSelectedCount()
               ? selection_->GetSelected(index)
               : nullptr;
}

std::vector<int32_t> QorSurfaceTool::CopySelectedIds() const {
    std::vector<int32_t> ids;
    const int32_t count = GetSelectedCount();
    // A negative count would turn into a huge size_t and make reserve throw, so it is clamped to
    // 0.
    ids.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        // Records that come back null are skipped, so the result can be shorter than the count and
        // its positions need not match selection indices.
        if (const QorSurfaceInfo* record = GetSelected(i))
            ids.push_back(record->GetId());
    }
    return ids;
}

bool QorSurfaceTool::AllOfKind(const QorSurfaceSelection* selected, int32_t kind) {
    const int32_t count = selected != nullptr ? selected->GetSelectedCount() : 0;
    // An empty or null selection is false, not trivially true. Asked for kind 2, the kinds 2, 2, 5
    // fail at the third record.
    if (count < 1)
        return false;
    for (int i = 0; i < count; ++i) {
        const QorSurfaceInfo* record = selected->GetSelected(i);
        if (record == nullptr || record->GetKind() != kind)
            return false;
    }
    return true;
}

QorModifierCtrCollapsed* QorSurfaceTool::GetEditableConstructor() const {
    QorWorldNode* node = GetNode();
    if (node == nullptr || !IsEditable(*node))
        return nullptr;
    const QorModifierStackEntry* entry = node->GetStack().GetEntry(0);
    return entry != nullptr ? dynamic_cast<QorModifierCtrCollapsed*>(entry->modifier) : nullptr;
}

// Takes over the record, as no history means it is deleted here; callers should not touch it
// afterwards.
void QorSurfaceTool::Push(QorHistoryRecord* record) const {
    const QorSurfaceToolContext context = GetContext();
    if (context.history != nullptr)
        context.history->PushUndo(record);
    else
        delete record;
}

void QorSurfaceTool::Send(const char* sender, int32_t id, int32_t param) const {
    const QorSurfaceToolContext context = GetContext();
    if (context.bus != nullptr)
        context.bus->Send(QorString(sender), id, param, 0);
}

void QorSurfaceTool::Rebuild() const {
    if (selection_ != nullptr)
        selection_->Rebuild();
}

void QorSurfaceTool::UpdateSurfaceList() const {
    if (selection_ != nullptr)
        selection_->UpdateSurfaceList();
}

void QorSurfaceTool::EvaluateNode() const {
    // Evaluates without arming reuse, unlike EvaluateKeepingCopies, and does nothing when the
    // record list is null or has no owner.
    if (QorWorldNode* node = GetNode())
        node->GetStack().Evaluate();
}
