#pragma once

#include <cstdint>
#include <functional>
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
    // The same nodes in the same order, handed to visit one by one until it answers false: a
    // caller that needs only the first few reads no more of the scene than those.
    virtual void VisitVisibleNodesById(const std::function<bool(const QorNodeSummary&)>& visit) const {
        for (const QorNodeSummary& node : GetVisibleNodesById()) {
            if (!visit(node))
                return;
        }
    }
};
