#pragma once

// The engine's handle on an open surface editor (polygons, NURBS, curves); the interface derives
// the real bridges. This base is the null bridge: it has no working copies to rebuild.
class QorEditorBridge {
public:
    virtual ~QorEditorBridge() = default;
    // Rebuilds the editor's working copies of the edited node's surfaces after the node moved.
    virtual void RebuildWorkingCopies() {}
};
