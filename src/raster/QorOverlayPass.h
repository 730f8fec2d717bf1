#pragma once

#include <cstdint>

class CQorEditView;
class QorEditorView;
class QorColorScheme;
class QorDisplayFilter;
class QorEditorBridge;
class QorModifier;
class QorResource;
class QorResourceManager;
class QorSelectionManager;
class QorStructGlobal;
class QorStructGrid;
class QorViewMath;
class QorViewPrimitives;
class QorViewState;
class QorWorld;
class QorWorldNode;

// The surface and curve editors' isolation: which editor edits which node, and the side bar's switches.
struct QorOverlayIsolation {
    static constexpr int32_t kNoEditor = 0;
    static constexpr int32_t kPolygonEditor = 1;
    static constexpr int32_t kNURBSEditor = 2;
    static constexpr int32_t kCurveEditor = 3;
    int32_t editorKind = kNoEditor;
    int32_t editedNodeId = -1;
    int32_t editedSurfaceId = -1;
    bool showOnlyCurrentObject = false;
    bool showOnlySelectedSurfaces = false;
    bool showOnlyNodesCurves = false;
};

// What one overlay pass reads, all owned elsewhere and held still by the paint's busy word.
struct QorOverlayScene {
    const QorViewState* state = nullptr;
    const QorViewMath* math = nullptr;
    const QorDisplayFilter* showFilter = nullptr;
    const QorStructGrid* grid = nullptr;
    const QorColorScheme* scheme = nullptr;
    const QorWorld* world = nullptr;
    const QorSelectionManager* selection = nullptr;
    const QorResourceManager* resources = nullptr;
    // The modifier whose panel is open; its gizmo is drawn over its node's subtree.
    QorModifier* editingModifier = nullptr;
    // The tool, axis constraint and pivot point of the manipulators; none drawn without it.
    QorStructGlobal* editing = nullptr;
    QorOverlayIsolation isolation;
    // The open editor's bridge, whose node the manipulator follows; null while none is open.
    QorEditorBridge* bridge = nullptr;
    // "Show Objects for Lights and Cameras": shaded icons for lights and cameras with commands.
    bool showHelperMeshes = true;
    // Handed to the modifier's own drawing, which finds the view's draw sink through it.
    CQorEditView* view = nullptr;
    // Handed to the open editor's drawing.
    QorEditorView* editorView = nullptr;
};

// Everything a 3D view shows over its background, in a fixed order: grid, corner tripod, the node tree,
// then the manipulators, so later elements lie over earlier ones. The node drawings are virtual so a
// test can record them.
class QorOverlayPass {
public:
    // Highlight states handed to the node drawings.
    static constexpr int32_t kPlain = 0;
    static constexpr int32_t kSelected = 1;
    static constexpr int32_t kParentHighlighted = 2;
    static constexpr int32_t kTargetSelected = 3;
    // Colour scheme element of selected items.
    static constexpr int kSelectedItem = 9;

    QorOverlayPass(QorViewPrimitives& out, const QorOverlayScene& scene) : out_(out), scene_(scene) {}
    virtual ~QorOverlayPass() = default;

    // gridTooLargeShown belongs to the view: the perspective grid's warning is posted once per change.
    void DrawOverlays(bool& gridTooLargeShown);
    void DrawNodeTree(const QorWorldNode& node, bool parentHighlighted);
    int32_t GetHighlight(const QorWorldNode& node, bool parentHighlighted) const;

protected:
    // The resource the node's stack displays; null when it has none or it no longer resolves.
    virtual const QorResource* FindDisplayedResource(const QorWorldNode& node) const;
    // The selected group's box around its subtree, in its own frame.
    virtual void DrawGroupBox(const QorWorldNode& node);
    virtual void DrawObjectNode(const QorWorldNode& node, const QorResource& object, int32_t highlight);
    virtual void DrawCurvesNode(const QorWorldNode& node, const QorResource& curves, int32_t highlight);
    virtual void DrawCameraHelper(const QorWorldNode& node, const QorResource* camera, int32_t highlight);
    virtual void DrawLightHelper(const QorWorldNode& node, const QorResource* light, int32_t highlight);
    // The manipulator, brackets and pivot cross; moves the pivot point to the selection.
    virtual void DrawManipulators();
    virtual void DrawGizmos(const QorWorldNode& node, QorModifier& modifier);

    QorViewPrimitives& out_;
    const QorOverlayScene& scene_;
};
