#pragma once

// The plain forms the tree's order is held to: every child list as it stands, and the whole-tree
// sort as bubble passes that swap a pair out of order and never an equal one.

#include "scene/QorWorldNode.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tree_order {

using Order = std::map<const QorWorldNode*, std::vector<QorWorldNode*>>;

// A seeded sequence, the same on every machine.
class Seeded {
public:
    explicit Seeded(uint32_t seed) : state_(seed) {}
    uint32_t Next(uint32_t range) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % range;
    }

private:
    uint32_t state_;
};

inline std::vector<QorWorldNode*> Children(const QorWorldNode* node) {
    std::vector<QorWorldNode*> children;
    for (int i = 0; i < node->GetChildCount(); ++i)
        children.push_back(node->GetChild(i));
    return children;
}

// Every child list of the tree, in pre-order.
inline Order TreeOrder(const QorWorldNode* root) {
    Order order;
    std::vector<const QorWorldNode*> open{root};
    while (!open.empty()) {
        const QorWorldNode* node = open.back();
        open.pop_back();
        order[node] = Children(node);
        for (const QorWorldNode* child : order[node])
            open.push_back(child);
    }
    return order;
}

// The verdict of the sort as the design gives it: by rank, then by the name's bytes, reversed.
inline int Verdict(int flags, const QorWorldNode* a, const QorWorldNode* b) {
    if ((flags & QorWorldNode::kSortByKind) != 0 && a->GetSortRank() != b->GetSortRank())
        return a->GetSortRank() > b->GetSortRank() ? 1 : -1;
    if ((flags & QorWorldNode::kSortByName) != 0) {
        const std::string x = a->GetName().ToStdString();
        const std::string y = b->GetName().ToStdString();
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

// The whole-tree sort applied to the lists as they stand in `order`: bubble passes until one swaps
// nothing, a pair out of order swapped, equal pairs never; lists under a CSG node left alone.
inline Order BubbleSorted(const QorWorldNode* root, Order order, int flags) {
    std::vector<const QorWorldNode*> open{root};
    while (!open.empty()) {
        const QorWorldNode* node = open.back();
        open.pop_back();
        if (node->GetRole() == QorWorldNode::kRoleCSG)
            continue;
        std::vector<QorWorldNode*>& list = order[node];
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (size_t i = 0; i + 1 < list.size(); ++i) {
                int verdict = Verdict(flags, list[i], list[i + 1]);
                if ((flags & QorWorldNode::kSortDescending) != 0)
                    verdict = -verdict;
                if (verdict > 0) {
                    std::swap(list[i], list[i + 1]);
                    swapped = true;
                }
            }
        }
        if ((flags & QorWorldNode::kSortRecurse) != 0)
            for (const QorWorldNode* child : list)
                open.push_back(child);
    }
    return order;
}

} // namespace tree_order
