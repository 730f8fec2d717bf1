#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"
#include "raster/QorPickList.h"
#include "raster/QorPickTests.h"

#include <cstdint>

class CQorEditView;
class QorEditorView;
class QorDisplayFilter;
class QorEditorBridge;
class QorModifier;
class QorResource;
class QorResourceManager;
class QorSurface;
class QorViewMath;
class QorViewState;
class QorWorld;
class QorWorldNode;

// What one pick reads; all owned elsewhere.
struct QorPickScene {
    const QorViewState* state = nullptr;
    const QorViewMath* math = nullptr;
    const QorWorld* world = nullptr;
    const QorResourceManager* resources = nullptr;
    // Kinds tested only when selectable here; null: every kind.
    const QorDisplayFilter* selectable = nullptr;
    // "Points/Edges Select Scale": the pick radius in pixels.
    double selectScale = 12.0;
    // The modifier whose panel is open: its gizmo may add candidates on its node.
    QorModifier* editingModifier = nullptr;
    // The open surface editor, asked first.
    QorEditorBridge* bridge = nullptr;
    // Handed on to the modifier.
    CQorEditView* view = nullptr;
    // Handed on to the bridge.
    QorEditorView* editorView = nullptr;
};

// Which scene node lies under a pixel, or which lie in a rectangle, tested on the CPU against the
// figures each node shows: the vertices and edges of its surfaces, its curves, the icon, target
// line, cones or frustum of a light or camera. Every hit adds a candidate for the node (or for the
// target of a camera or light, which the tree walk itself skips).
class QorNodePicking {
public:
    // The scene's state and math must be set and outlive the object.
    explicit QorNodePicking(const QorPickScene& scene);
    virtual ~QorNodePicking() = default;

    // The nearest node within the radius, or with frontmost the one nearest the viewer; null.
    QorWorldNode* PickNode(int32_t x, int32_t y, bool frontmost);
    // The point request of a pixel.
    QorPickRequest PointRequest(int32_t x, int32_t y) const;
    // The bridge first; when it did not answer, the whole tree.
    void PickAll(QorPickList& list, QorPickRequest& request);

    void PickNodeTree(QorPickList& list, QorPickRequest& request, const QorWorldNode& node);
    void PickCamera(QorPickList& list, QorPickRequest& request, const QorWorldNode& node, const QorResource& camera);
    void PickLight(QorPickList& list, QorPickRequest& request, const QorWorldNode& node, const QorResource& light);
    void PickObject(QorPickList& list, QorPickRequest& request, const QorWorldNode& node, const QorResource& object);
    void PickCurves(QorPickList& list, QorPickRequest& request, const QorWorldNode& node, const QorResource& curves);
    void PickPolygonalSurface(QorPickList& list, QorPickRequest& request, const QorWorldNode& node,
                              const QorSurface& surface, const QorMatrix& m);
    void PickNURBSSurface(QorPickList& list, QorPickRequest& request, const QorWorldNode& node,
                          const QorSurface& surface, const QorMatrix& m);
    void PickSurfacePoints(QorPickList& list, QorPickRequest& request, const QorWorldNode& node,
                           const QorSurface& surface, const QorMatrix& m);
    // The box's corners and edges, turned into the world by m.
    void PickBoundingBox(QorPickList& list, QorPickRequest& request, const QorWorldNode& node, const QorVector& minimum,
                         const QorVector& maximum, const QorMatrix& m);

    // Every stride-th vertex or edge is tested on large surfaces.
    static int32_t Stride(int64_t count);

    const QorPickTests& GetTests() const { return tests_; }

protected:
    // The resource the node's stack displays, or its camera or light; null when there is none.
    virtual const QorResource* FindResource(const QorWorldNode& node) const;

private:
    bool Point(QorPickList& list, QorPickRequest& request, const QorWorldNode& hit, const QorVector& p);
    bool Segment(QorPickList& list, QorPickRequest& request, const QorWorldNode& hit, const QorVector& a,
                 const QorVector& b);
    // Whether the surface's box can hold an answer at all (the quick reject).
    bool MayAnswer(const QorPickRequest& request, const QorVector& minimum, const QorVector& maximum,
                   const QorMatrix& m) const;
    bool Selectable(int32_t resourceKind) const;

    const QorPickScene& scene_;
    QorPickTests tests_;
};
