#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class QorWorld;
class QorWorldNode;

// The link numbers (next dependency ids, saved with each node) of the nodes a subtree depends on.
// A copy of the subtree links to each of them and so numbers a record there; read before the copy,
// they are given back when the copy is refused, so the scene saves as it did before.
class QorLinkNumbers {
public:
    static QorLinkNumbers Read(const QorWorldNode& subtree);
    // Each node's numbers given back where none of its records holds one of them still (the
    // refused copy's links have gone with it).
    void GiveBack(const QorWorld& world) const;

private:
    // Node id, next link id.
    std::vector<std::pair<int32_t, int32_t>> numbers_;
};
