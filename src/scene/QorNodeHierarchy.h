#pragma once

#include "core/QorString.h"

#include <cstdint>

class QorSelectionManager;
class QorWorld;
class QorWorldNode;

// The edits of the scene tree that the node words carry out and the views will: moving, grouping,
// copying, deleting, swapping and dissolving nodes. They check nothing and record nothing: the
// caller refuses what must not happen (a loop in the tree, a target taken from its owner) and
// opens the undo record first. A node taken out of the tree keeps its parent pointer, so that an
// undo puts it back where it was.
namespace QorNodeHierarchy {

// The refusal of an edit that would nest the tree deeper than QorWorld::kMaxDepth.
inline constexpr const char* kTooDeep = "The scene tree would nest deeper than a scene file can hold.";

// The node whose id is first in the selection, when it is registered and visible; else null.
QorWorldNode* GetSelectedNode(const QorWorld& world, const QorSelectionManager& selection);
// The last direct child bearing exactly that name, or null.
QorWorldNode* FindChildByName(const QorWorldNode& parent, const QorString& name);
// The child's index in the parent's list, -1 when it is not there.
int IndexOfChild(const QorWorldNode& parent, const QorWorldNode& child);
// Whether the candidate is the node itself or lies below it: such a parent would close a loop.
bool IsInSubtree(const QorWorldNode& candidate, const QorWorldNode& node);

// Levels above the node up to the root: 0 for the root, 1 for its children (as the scene reader
// counts them).
int32_t GetDepth(const QorWorldNode& node);
// Levels of the node's subtree below it: 0 for a node without children. Walked without recursion.
int32_t GetHeight(const QorWorldNode& node);
// Whether the subtree (null: a new node without children), put `levels` below the parent (1: as
// its child), keeps every node within QorWorld::kMaxDepth of the root; the parent must lie in no
// subtree that the edit moves.
bool Fits(const QorWorldNode* subtree, const QorWorldNode& parent, int32_t levels);

// Appends the node as the last child of the new parent and takes it out of the old parent's list
// without a deletion notice.
void MoveTo(QorWorldNode& node, QorWorldNode& parent);
// A new node of kind Group with plain properties, appended as the last child of the parent.
QorWorldNode* AddGroup(QorWorld& world, QorWorldNode& parent, int32_t role, int32_t typeCode, int32_t csgOperation,
                       const QorString& name);
// A clone of the node, named, appended after its siblings, holding a clone of each of the node's
// direct children (their own children are not copied; the clones keep their names). The node
// must have a parent.
QorWorldNode* Copy(const QorWorldNode& node, const QorString& name);
// Out of the parent's list with the deletion notice (the id leaves the selection), hidden, and
// the links of its subtree switched off. The node must have a parent.
void Delete(QorWorldNode& node);
// Two children of one parent trade places in its list.
void SwapSiblings(QorWorldNode& first, QorWorldNode& second);
// The group's only child moves to the group's parent; the group is deleted as by Delete.
void Dissolve(QorWorldNode& group);

} // namespace QorNodeHierarchy
