#include "commands/QorImportTrial.h"

#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

std::function<void()>& TeardownHook() {
    static std::function<void()> hook;
    return hook;
}

} // namespace

QorImportTrial::QorImportTrial() : resources_(nullptr), world_(nullptr) {
    world_.SetResourceManager(&resources_);
    resources_.SetWorld(&world_);
}

QorImportTrial::~QorImportTrial() {
    if (TeardownHook())
        TeardownHook()();
    resources_.SetWorld(nullptr);
}

void QorImportTrial::SetTeardownHook(std::function<void()> hook) {
    TeardownHook() = std::move(hook);
}

bool QorImportTrial::Run(const std::function<bool()>& read) {
    outOfMemory_ = false;
    nonFinite_ = false;
    try {
        if (!read())
            return false;
        nonFinite_ = !HoldsOnlyFinite();
        return !nonFinite_;
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return false;
    }
}

bool QorImportTrial::HoldsOnlyFinite() const {
    // Piece by piece into one buffer, so the check holds the largest resource or node, never the file.
    std::vector<uint8_t> scratch;
    const QorChunk::NonFiniteScope note(QorChunk::NonFinite::kNote);
    resources_.SaveEachResource(scratch);
    world_.SaveEachNode(scratch);
    return !note.Met();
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
