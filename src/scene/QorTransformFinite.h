#pragma once

#include <functional>
#include <vector>

class QorNodeXForm;
class QorWorldNode;

// Whether a node's placement holds finite numbers only, and a change of a transformation that is
// refused when it does not: a rotation of 1e308 degrees or a scale past the range of a double
// would leave matrices no view can draw and no scene file may carry.
namespace QorTransformFinite {

// The node's parent and world matrices, its world position and pivot, and its transformation's
// values and keys as a save writes them.
bool IsFinite(const QorWorldNode& node);
// IsFinite for the node and every node below it.
bool IsSubtreeFinite(const QorWorldNode& node);
// Runs the change on the node's transformation (its translation, rotation, scale and pivot), then
// recomputes its matrices and its subtree's placement. A result that is not finite anywhere it
// touched in the subtree (matrices, positions, the transformations' vectors and matrices; the
// tracks' keys it leaves alone) is taken back (those four as they were, the subtree placed again)
// and false returned.
bool Change(QorWorldNode& node, const std::function<void(QorNodeXForm&)>& change);
// Change for several nodes as one step, all or none: the change runs on each node in turn (each
// placed again before the next, so a child sees its parent's new matrices). A result that is not
// finite below any of them takes every one back. Null entries are passed over.
bool Change(const std::vector<QorWorldNode*>& nodes, const std::function<void(QorWorldNode&)>& change);

} // namespace QorTransformFinite
