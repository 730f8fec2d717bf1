#pragma once

#include "core/QorString.h"
#include "scenetools/QorSurfaceTool.h"

// Moves the selected surfaces of an editable node into a new sibling node with an editable stack
// of its own, as one undo step (kind 36) that restores both nodes.
class QorSurfaceToolDetachSurfaces : public QorSurfaceTool {
public:
    static constexpr const char* kClassName = "QorSurfaceToolDetachSurfaces";
    static constexpr const char* kSenderName = "QorSurfaceToolDetachSurfacesInfo";
    static constexpr const char* kDefaultNodeName = "Detached Surfaces";
    // What the new node's editable constructor names as collapsed into it.
    static constexpr const char* kCollapsedName = "Detach Surfaces";
    static constexpr int32_t kObjectTypeCode = 3;

    using QorSurfaceTool::QorSurfaceTool;
    bool IsAvailable(const QorSurfaceSelection* selected, bool editable) override;
    const char* GetClassName() const override { return kClassName; }

    // The new node, or null when nothing was detached.
    QorWorldNode* Detach();

    QorString newNodeName{kDefaultNodeName};
};
