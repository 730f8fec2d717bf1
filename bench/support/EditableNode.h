#pragma once

#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorObject.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

namespace bench_support {

// A node of the default scene whose stack holds a collapsed constructor over an object of its
// own, as an import or a collapse leaves it: the editors and surface tools work on such nodes.
struct EditableNode {
    QorWorldNode* node = nullptr;
    QorObject* object = nullptr;
    QorModifierCtrCollapsed* constructor = nullptr;

    // Once the surfaces are in the object: linked to the node's records and evaluated.
    void Finish() {
        object->LinkSurfacesToNode();
        constructor->SetResource(object);
        node->GetStack().Evaluate();
    }
};

inline EditableNode MakeEditableNode(QorGlobal& global, const char* name) {
    global.CreateDefaultScene();
    QorWorld& world = *global.GetWorld();
    EditableNode made;
    made.node = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                 QorNodeProperties::CreateForTag(QorNodeProperties::kTagObject));
    made.node->SetName(name);
    world.GetRoot()->AddChild(made.node);
    const QorModifierDescriptor* descriptor =
        QorModifierStack::GetRegistry().FindByClassId(QorModifierCtrCollapsed::kClassId);
    made.constructor = static_cast<QorModifierCtrCollapsed*>(descriptor->Create(&made.node->GetStack(), 0));
    made.node->GetStack().Append(made.constructor, descriptor, -1);
    made.object = new QorObject(&world, made.node->GetId());
    global.GetResourceManager().Add(made.object);
    return made;
}

} // namespace bench_support
