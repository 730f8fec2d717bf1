/*
 * Edits the parent and child links of world nodes and answers the questions a caller asks before
 * such an edit. An edit has two halves, the parent's child list and the node's own parent pointer,
 * and a QorNodeHold keeps a reference to a node while no list may hold it. AddGroup and Copy build
 * new nodes and take their own work back before they rethrow. Dissolve is made of MoveTo and
 * Delete, in that order. The edits do not measure depth themselves; Fits answers that beforehand.
 */
#include "scene/QorNodeHierarchy.h"

#include "scene/QorNodeHold.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

QorWorldNode* QorNodeHierarchy::GetSelectedNode(const QorWorld& world, const QorSelectionManager& selection) {
    return selection.GetCount() > 0 ? world.FindNode(selection.GetAt(0), false) : nullptr;
}

QorWorldNode* QorNodeHierarchy::FindChildByName(const QorWorldNode& parent, const QorString& name) {
    // The world's nodes of the name, those the parent holds: each place is found without a walk.
    // Where the name is more common than the parent's children, the children are read instead.
    const QorWorld* world = parent.GetWorld();
    const std::vector<QorWorldNode*>* named = world != nullptr ? world->FindNodesNamed(name) : nullptr;
    // With a world at hand, a null list means no node bears the name and the answer is null.
    // Otherwise the shorter list decides: 3 nodes of the name against 50 children take 3 index
    // lookups, 200 against 50 go to the loop over the children.
    if (world != nullptr && (named == nullptr || named->size() <= static_cast<size_t>(parent.GetChildCount()))) {
        QorWorldNode* last = nullptr;
        int32_t lastIndex = -1;
        if (named != nullptr) {
            for (QorWorldNode* node : *named) {
                const int32_t index = parent.IndexOfChild(node);
                // A node under another parent gives -1 and so never passes the test. The highest
                // index wins, which is the same child that the backward loop below meets first.
                if (index > lastIndex) {
                    last = node;
                    lastIndex = index;
                }
            }
        }
        return last;
    }
    for (int i = parent.GetChildCount() - 1; i >= 0; --i) {
        QorWorldNode* child = parent.GetChild(i);
        if (child->GetName() == name)
            return child;
    }
    return nullptr;
}

int QorNodeHierarchy::IndexOfChild(const QorWorldNode& parent, const QorWorldNode& child) {
    return parent.IndexOfChild(&child);
}

bool QorNodeHierarchy::IsInSubtree(const QorWorldNode& candidate, const QorWorldNode& node) {
    return &candidate == &node || candidate.IsDescendantOf(&node);
}

int32_t QorNodeHierarchy::GetDepth(const QorWorldNode& node) {
    int32_t depth = 0;
    for (const QorWorldNode* at = node.GetParent(); at != nullptr; at = at->GetParent())
        ++depth;
    return depth;
}

int32_t QorNodeHierarchy::GetHeight(const QorWorldNode& node) {
    std::vector<std::pair<const QorWorldNode*, int32_t>> open{{&node, 0}};
    int32_t height = 0;
    while (!open.empty()) {
        // The pair is copied out, since the pop would leave a reference into the vector dangling.
        const auto [at, level] = open.back();
        open.pop_back();
        height = std::max(height, level);
        for (int i = 0; i < at->GetChildCount(); ++i)
            open.emplace_back(at->GetChild(i), level + 1);
    }
    return height;
}

bool QorNodeHierarchy::Fits(const QorWorldNode* subtree, const QorWorldNode& parent, int32_t levels) {
    // A parent too deep already answers, without a walk of the subtree.
    const int64_t top = int64_t{GetDepth(parent)} + levels;
    // A parent at depth 3, one level and a subtree of height 2 put the deepest node at 3 + 1 + 2 =
    // 6, which must not exceed kMaxDepth. The sum is 64 bits wide, so a large level count cannot
    // wrap round.
    return top <= QorWorld::kMaxDepth && top + (subtree != nullptr ? GetHeight(*subtree) : 0) <= QorWorld::kMaxDepth;
}

void QorNodeHierarchy::MoveTo(QorWorldNode& node, QorWorldNode& parent) {
    QorWorldNode* old = node.GetParent();
    // Without this return, a move to the present parent would send the node to the end of its
    // siblings.
    if (old == &parent)
        return;
    QorNodeHold hold(node);
    // The new parent's room first: a move that runs out leaves the node where it was.
    parent.ReserveChildren(1);
    if (old != nullptr)
        old->RemoveChildById(node.GetId(), true);
    node.SetParent(&parent);
    parent.AddChild(&node);
}

QorWorldNode* QorNodeHierarchy::AddGroup(QorWorld& world, QorWorldNode& parent, int32_t role, int32_t typeCode,
                                         int32_t csgOperation, const QorString& name) {
    auto* group = new QorWorldNode(&world, &parent, QorWorldNode::kKindGroup, role, typeCode, new QorNodeProperties());
    try {
        group->SetName(name);
        group->SetCSGOperation(csgOperation);
        parent.AddChild(group);
    } catch (...) {
        // Out of memory before it joined the tree: it leaves the world again.
        QorNodeHold hold(*group);
        // The throw can come before or after the group entered the list, so the list itself is
        // asked. The hold then drops its reference at the end of the block.
        if (IndexOfChild(parent, *group) >= 0)
            parent.RemoveChildById(group->GetId(), true);
        throw;
    }
    return group;
}

QorWorldNode* QorNodeHierarchy::Copy(const QorWorldNode& node, const QorString& name) {
    QorWorldNode* parent = node.GetParent();
    QorWorld* world = node.GetWorld();
    // Noted before the first clone takes an id, so that the failure path can hand back this id and
    // those after it.
    const int32_t firstId = world != nullptr ? world->GetNextId() : 0;
    // Built whole beside the tree: a copy that runs out of memory leaves no node and no id used.
    QorWorldNode* copy = nullptr;
    try {
        copy = node.Clone();
        copy->SetName(name);
        copy->SetParent(parent);
        for (int i = 0; i < node.GetChildCount(); ++i) {
            QorWorldNode* child = node.GetChild(i)->Clone();
            child->SetParent(copy);
            copy->AddChild(child);
        }
        // The finished copy joins the parent only here, with its children already in place.
        parent->AddChild(copy);
    } catch (...) {
        if (copy != nullptr) {
            QorNodeHold hold(*copy);
            if (IndexOfChild(*parent, *copy) >= 0)
                parent->RemoveChildById(copy->GetId(), false);
        }
        // The hold's block has ended by now, so its reference to the copy is gone before the ids
        // are given back.
        if (world != nullptr)
            world->GiveBackIds(firstId);
        throw;
    }
    return copy;
}

void QorNodeHierarchy::Delete(QorWorldNode& node) {
    QorWorldNode* parent = node.GetParent();
    // Declared before the pass and therefore destroyed after it: the node is still held while the
    // pass ends.
    QorNodeHold hold(node);
    // One pass: each node that depends on the subtree is evaluated once, without it.
    std::optional<QorWorld::DependencyPass> pass;
    if (QorWorld* world = node.GetWorld())
        pass.emplace(*world);
    parent->RemoveChildById(node.GetId(), false);
    node.SetParent(parent);
    node.SetHidden(true);
    node.DeactivateLinks();
}

void QorNodeHierarchy::SwapSiblings(QorWorldNode& first, QorWorldNode& second) {
    QorWorldNode* parent = first.GetParent();
    const int a = IndexOfChild(*parent, first);
    const int b = IndexOfChild(*parent, second);
    // A second node under another parent has index -1 here, so nothing is swapped.
    if (a < 0 || b < 0 || a == b)
        return;
    // Between the two replacements one node is in no list: swapping A and C in A, B, C gives C, B,
    // C and then C, B, A. The hold on the first node carries it over that gap.
    QorNodeHold holdFirst(first);
    QorNodeHold holdSecond(second);
    parent->ReplaceChild(a, &second);
    parent->ReplaceChild(b, &first);
}

void QorNodeHierarchy::Dissolve(QorWorldNode& group) {
    QorWorldNode* child = group.GetChild(0);
    QorWorldNode* parent = group.GetParent();
    QorNodeHold hold(group);
    // The child leaves first, so that Delete does not switch off its links along with the group's.
    // It lands at the end of the parent's list, not in the group's place. The group must have a
    // child and a parent.
    MoveTo(*child, *parent);
    Delete(group);
}
