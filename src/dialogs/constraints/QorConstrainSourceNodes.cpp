#include "dialogs/constraints/QorConstrainSourceNodes.h"

#include "scene/QorConstrain.h"
#include "scene/QorDependenciesManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

std::vector<std::pair<int32_t, QorString>> QorConstrainSourceNodes(const QorConstrain& constraint, bool curvesOnly,
                                                                   int32_t leaveOut) {
    std::vector<std::pair<int32_t, QorString>> nodes;
    QorWorldNode* owner = constraint.GetNode();
    QorWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    if (world == nullptr)
        return nodes;
    // Only a node that depends on something can depend on the owner, and only when anything does.
    const bool cyclesPossible = owner->GetDependencies().GetIncomingCount() > 0;
    for (QorWorldNode* node : world->GetNodes(1, false)) {
        if (node == owner || node == world->GetRoot() || node->GetId() == leaveOut)
            continue;
        if (curvesOnly && node->GetKind() != QorWorldNode::kKindCurves)
            continue;
        if (node->IsDescendantOf(owner))
            continue;
        if (cyclesPossible && node->GetDependencies().GetOutgoingCount() > 0 &&
            owner->GetDependencies().WouldCloseCycle(node->GetId()))
            continue;
        nodes.emplace_back(node->GetId(), node->GetName());
    }
    return nodes;
}
