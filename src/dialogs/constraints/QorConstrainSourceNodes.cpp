/*
 * Finds the nodes a constraint may link to and tells its caller whether their sorted list differs
 * from the last one. Refresh filters the world's nodes, compares the result with found_ and
 * unsorted_, and only on a difference copies ids and names again and sorts them into sorted_.
 */
#include "dialogs/constraints/QorConstrainSourceNodes.h"

#include "scene/QorConstrain.h"
#include "scene/QorDependenciesManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cstring>

bool QorConstrainSourceNodes::Refresh(const QorConstrain& constraint, bool curvesOnly, int32_t leaveOut) {
    QorWorldNode* owner = constraint.GetNode();
    // A constraint without a node, or whose node is in no world, finds nothing: a list that had
    // entries is emptied and reported as changed.
    QorWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    std::vector<const QorWorldNode*> found;
    if (world != nullptr) {
        // Only a node that depends on something can depend on the owner, and only when anything does.
        const bool cyclesPossible = owner->GetDependencies().GetIncomingCount() > 0;
        const bool hasSubtree = owner->GetChildCount() > 0;
        const std::vector<QorWorldNode*> nodes = world->GetNodes(0, false);
        found.reserve(nodes.size());
        for (QorWorldNode* node : nodes) {
            if (node == owner || node == world->GetRoot() || node->GetId() == leaveOut)
                continue;
            if (curvesOnly && node->GetKind() != QorWorldNode::kKindCurves)
                continue;
            if (hasSubtree && node->IsDescendantOf(owner))
                continue;
            if (cyclesPossible && node->GetDependencies().GetOutgoingCount() > 0 &&
                owner->GetDependencies().WouldCloseCycle(node->GetId()))
                continue;
            found.push_back(node);
        }
    }
    // Pointers in found_ may be stale, so they are compared but never followed. A new node can
    // reuse a deleted one's address, hence the check of id and name too.
    bool same = found == found_ && found.size() == unsorted_.size();
    for (size_t k = 0; same && k < found.size(); ++k)
        same = found[k]->GetId() == unsorted_[k].first && found[k]->GetName() == unsorted_[k].second;
    if (same)
        return false;
    found_ = std::move(found);
    unsorted_.clear();
    unsorted_.reserve(found_.size());
    for (const QorWorldNode* node : found_)
        unsorted_.emplace_back(node->GetId(), node->GetName());
    // By name, bytes and case-sensitive, stable over the world's order: the world's own name order.
    std::vector<Entry> sorted = unsorted_;
    // "Box" sorts before "Box1", and "Zed" before "ant", since capitals have the lower bytes.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        const int length = std::min(a.second.GetLength(), b.second.GetLength());
        const int order = std::memcmp(a.second.GetBuffer(), b.second.GetBuffer(), static_cast<size_t>(length));
        return order != 0 ? order < 0 : a.second.GetLength() < b.second.GetLength();
    });
    // Nodes with different names may have swapped places in the world: the caches are renewed, but
    // the sorted list is the same.
    if (sorted == sorted_)
        return false;
    sorted_ = std::move(sorted);
    return true;
}
