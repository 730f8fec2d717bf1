#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <utility>
#include <vector>

class QorConstrain;
class QorWorldNode;

// The nodes a constraint may take as a source, as its dialogs list them: the visible nodes sorted
// by name, each with its id. Left out: the scene's root, the constraint's own node and everything
// below it (they move with it), the node of leaveOut (one being deleted, still registered while
// that is announced), nodes whose link would close a dependency loop (the engine refuses that
// link after dropping the old one) and, with curvesOnly, every node that is not a Curves node.
//
// A dialog refreshes its list on every node message, most of them about a node that moved in a
// view: the nodes are compared in the world's order with what was found last time, and only a
// change of the set or of a name sorts them again.
class QorConstrainSourceNodes {
public:
    using Entry = std::pair<int32_t, QorString>;

    // True when the sorted list changed.
    bool Refresh(const QorConstrain& constraint, bool curvesOnly, int32_t leaveOut = -1);
    const std::vector<Entry>& GetSorted() const { return sorted_; }

private:
    // What the last refresh found, in the world's order.
    std::vector<const QorWorldNode*> found_;
    std::vector<Entry> unsorted_;
    std::vector<Entry> sorted_;
};
