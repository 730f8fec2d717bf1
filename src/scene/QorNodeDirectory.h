#pragma once

#include <cstdint>
#include <vector>

// A node as the selection sees it: its id, kind (0 Camera .. 5 Group) and role (0 Root .. 4 Deleted).
struct QorNodeSummary {
    int32_t id;
    int32_t kind;
    int32_t role;

    bool operator==(const QorNodeSummary&) const = default;
};

// What the selection reads of the world, so that it can be built and tested without one.
// QorWorld implements it.
class QorNodeDirectory {
public:
    virtual ~QorNodeDirectory() = default;
    // Every registered node whose hidden byte is 0, the root included, in increasing id order.
    virtual std::vector<QorNodeSummary> GetVisibleNodesById() const = 0;
};
