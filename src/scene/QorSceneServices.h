#pragma once

#include <cstdint>

class QorColor;
class QorEditorBridge;

// What the world and its nodes ask of the engine around them: the selection, the open surface
// editor, the colour scheme and the sort switches, all owned by the global engine object, which
// installs its implementation with QorWorld::SetServices. Every operation of this base does
// nothing, so a world without services (the material preview, tests) works on its own.
class QorSceneServices {
public:
    virtual ~QorSceneServices() = default;

    // A node left the tree: take its id out of the selection.
    virtual void Deselect(int32_t nodeId) {}
    // The surface editor open on the node with that id, or null when none is.
    virtual QorEditorBridge* GetActiveEditor(int32_t nodeId) { return nullptr; }
    // The colour of new nodes, "Objects (Default Color)" of the colour scheme; false without a
    // scheme.
    virtual bool GetDefaultNodeColor(QorColor& color) { return false; }
    // The flags of QorWorldNode::SortTree from the scene settings' sort switches
    // (QorWorldNode::GetSortTreeFlags); without settings, recursion alone.
    virtual int GetTreeSortFlags() { return 1; }
};
