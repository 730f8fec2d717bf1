/*
 * Finds what an editor should work on by looking at entry 0 of a node's modifier stack and testing
 * the dynamic type of its modifier, then of the resource that modifier holds. Nothing is created
 * or changed, and a failed step yields null.
 */
#include "constructors/QorEditableResource.h"

#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrCurves.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorWorldNode.h"

namespace QorEditableResource {

namespace {

const QorModifierCtrCollapsed* Collapsed(const QorWorldNode& node) {
    const QorModifierStackEntry* entry = node.GetStack().GetEntry(0);
    return entry != nullptr ? dynamic_cast<const QorModifierCtrCollapsed*>(entry->modifier) : nullptr;
}

} // namespace

QorObject* FindObject(const QorWorldNode& node) {
    const QorModifierCtrCollapsed* collapsed = Collapsed(node);
    // The collapsed constructor can hold Curves instead of an Object, so this second cast fails
    // for such a node and the result is null.
    return collapsed != nullptr ? dynamic_cast<QorObject*>(collapsed->GetResource()) : nullptr;
}

QorCurves* FindCurves(const QorWorldNode& node) {
    const QorModifierStackEntry* entry = node.GetStack().GetEntry(0);
    if (entry == nullptr)
        return nullptr;
    if (const auto* constructor = dynamic_cast<const QorModifierCtrCurves*>(entry->modifier))
        return constructor->GetResource();
    const QorModifierCtrCollapsed* collapsed = Collapsed(node);
    return collapsed != nullptr ? dynamic_cast<QorCurves*>(collapsed->GetResource()) : nullptr;
}

// The target step runs first, so a target whose parent is a helper climbs two levels. A node
// without a parent stays as it is.
QorWorldNode* EditedNodeOf(QorWorldNode* node) {
    if (node != nullptr && node->GetTargetMode() == QorWorldNode::kTargetTarget && node->GetParent() != nullptr)
        node = node->GetParent();
    if (node != nullptr && node->GetKind() == QorWorldNode::kKindHelper && node->GetParent() != nullptr)
        node = node->GetParent();
    return node;
}

} // namespace QorEditableResource
