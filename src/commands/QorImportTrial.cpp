#include "commands/QorImportTrial.h"

#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorWorldNode.h"

#include <new>

QorImportTrial::QorImportTrial() : resources_(nullptr), world_(nullptr) {
    world_.SetResourceManager(&resources_);
    resources_.SetWorld(&world_);
}

QorImportTrial::~QorImportTrial() {
    resources_.SetWorld(nullptr);
}

bool QorImportTrial::Run(const std::function<bool()>& read) {
    outOfMemory_ = false;
    try {
        return read();
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return false;
    }
}

bool QorImportTrial::HoldsSomething() const {
    for (const QorWorldNode* node : world_.GetNodes(0, true)) {
        switch (node->GetKind()) {
        case QorWorldNode::kKindCamera:
        case QorWorldNode::kKindLight:
            return true;
        case QorWorldNode::kKindObject: {
            const auto* object = dynamic_cast<const QorObject*>(node->GetStack().GetConstructorResource());
            if (object != nullptr && object->GetTriangleCount() > 0)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return false;
}
