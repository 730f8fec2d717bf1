#pragma once

class QorCurves;
class QorObject;
class QorWorldNode;

// What a node's elements are edited in: the resource its stack's bottom entry holds for editing.
// The surface editors and the curves editor, their undo and the pages that host them all ask here.
namespace QorEditableResource {

// The Object held by the editable-resource constructor at entry 0; null for any other bottom entry.
QorObject* FindObject(const QorWorldNode& node);
// The curves constructor's own Curves, or the Curves the node was collapsed into; null otherwise.
QorCurves* FindCurves(const QorWorldNode& node);
// The node an editing page works on for a picked node: a target stands for its owner, and a helper
// for its parent.
QorWorldNode* EditedNodeOf(QorWorldNode* node);

} // namespace QorEditableResource
