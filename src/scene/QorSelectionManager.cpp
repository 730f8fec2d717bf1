#include "scene/QorSelectionManager.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorNodeDirectory.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kRoleRoot = 0;

} // namespace

QorSelectionManager::QorSelectionManager() {
    // SelectOnly holds one more for a moment.
    sorted_.reserve(static_cast<size_t>(kRefuseAbove) + 2);
}

QorSelectionManager::~QorSelectionManager() {
    Clear();
}

bool QorSelectionManager::IsSelected(int32_t nodeId) const {
    return std::binary_search(sorted_.begin(), sorted_.end(), nodeId);
}

void QorSelectionManager::Index(int32_t nodeId) {
    sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), nodeId), nodeId);
}

void QorSelectionManager::Unindex(int32_t nodeId) {
    const auto found = std::lower_bound(sorted_.begin(), sorted_.end(), nodeId);
    if (found != sorted_.end() && *found == nodeId)
        sorted_.erase(found);
}

int32_t QorSelectionManager::GetAt(int index) const {
    const int32_t* entry = entries_.GetAt(index);
    return entry != nullptr ? *entry : -1;
}

void QorSelectionManager::Send(int32_t id, int32_t data) {
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->Send(kSenderName, id, kMessageParam, data);
}

void QorSelectionManager::ClearEditingObjects() {
    if (QorStructGlobal* editing = QorStructGlobal::Global())
        editing->ClearEditingObjects();
}

void QorSelectionManager::Insert(int32_t nodeId) {
    entries_.Prepend(new int32_t(nodeId));
    Index(nodeId);
    Send(QOR_MESSAGE_SELECT_ADD, nodeId);
}

void QorSelectionManager::RemoveAllEntries() {
    while (entries_.GetCount() > 0) {
        int32_t* entry = entries_.GetAt(0);
        entries_.Remove(entry, true);
    }
    sorted_.clear();
}

void QorSelectionManager::Add(int32_t nodeId) {
    if (entries_.GetCount() > kRefuseAbove || IsSelected(nodeId))
        return;
    entries_.Prepend(new int32_t(nodeId));
    Index(nodeId);
    ClearEditingObjects();
    Send(QOR_MESSAGE_SELECT_ADD, nodeId);
}

void QorSelectionManager::SelectOnly(int32_t nodeId) {
    // The new entry first, the old ones after: a selection that runs out of memory stays.
    auto entry = std::make_unique<int32_t>(nodeId);
    entries_.Prepend(entry.get());
    entry.release();
    Index(nodeId);
    while (entries_.GetCount() > 1) {
        int32_t* old = entries_.GetAt(1);
        if (old != nullptr)
            Unindex(*old);
        entries_.Remove(old, true);
    }
    ClearEditingObjects();
    Send(QOR_MESSAGE_SELECT_NEW, nodeId);
}

void QorSelectionManager::Remove(int32_t nodeId) {
    for (int32_t i = 0; i < entries_.GetCount();) {
        int32_t* entry = entries_.GetAt(i);
        if (entry != nullptr && *entry == nodeId) {
            Unindex(nodeId);
            entries_.Remove(entry, true);
            Send(QOR_MESSAGE_SELECT_REMOVE, nodeId);
        } else {
            ++i;
        }
    }
}

std::vector<int32_t> QorSelectionManager::GetIds() const {
    std::vector<int32_t> ids;
    ids.reserve(static_cast<size_t>(GetCount()));
    for (int i = 0; i < GetCount(); ++i)
        ids.push_back(GetAt(i));
    return ids;
}

bool QorSelectionManager::PutBack(std::span<const int32_t> ids) {
    // Compared in place: a refusal puts back the selection it found, mostly unchanged, when memory
    // has run out.
    bool same = ids.size() == static_cast<size_t>(GetCount());
    for (int i = 0; same && i < GetCount(); ++i)
        same = GetAt(i) == ids[static_cast<size_t>(i)];
    if (same)
        return false;
    Clear();
    // Each add goes first: the last id of the list is added first.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        Add(*it);
    return true;
}

void QorSelectionManager::Clear() {
    RemoveAllEntries();
    ClearEditingObjects();
    Send(QOR_MESSAGE_SELECT_CLEAN, 0);
}

void QorSelectionManager::SelectAll(int32_t kind, const QorNodeDirectory& nodes) {
    // Once more than 250 are held nothing more is added, so the walk stops there.
    nodes.VisitVisibleNodesById([this, kind](const QorNodeSummary& node) {
        if (entries_.GetCount() > kRefuseAbove)
            return false;
        if (node.role != kRoleRoot && (kind == -1 || node.kind == kind) && !IsSelected(node.id))
            Insert(node.id);
        return entries_.GetCount() <= kRefuseAbove;
    });
    ClearEditingObjects();
}

void QorSelectionManager::Invert(const QorNodeDirectory& nodes) {
    // The list is taken before anything changes, so that listeners that edit the world while
    // they hear the messages cannot disturb the walk.
    const std::vector<QorNodeSummary> visible = nodes.GetVisibleNodesById();
    for (const QorNodeSummary& node : visible) {
        if (IsSelected(node.id))
            Remove(node.id);
        else if (node.role != kRoleRoot && entries_.GetCount() <= kRefuseAbove)
            Insert(node.id);
    }
    ClearEditingObjects();
}
