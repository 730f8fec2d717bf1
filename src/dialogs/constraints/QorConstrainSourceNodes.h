#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <utility>
#include <vector>

class QorConstrain;

// The nodes a constraint may take as a source, as its dialogs list them: the visible nodes sorted
// by name, each with its id. Left out: the scene's root, the constraint's own node and everything
// below it (they move with it), the node of leaveOut (one being deleted, still registered while
// that is announced), nodes whose link would close a dependency loop (the engine refuses that
// link after dropping the old one) and, with curvesOnly, every node that is not a Curves node.
std::vector<std::pair<int32_t, QorString>> QorConstrainSourceNodes(const QorConstrain& constraint, bool curvesOnly,
                                                                   int32_t leaveOut = -1);
