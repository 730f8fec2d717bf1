#pragma once

#include "core/QorVector.h"
#include "scene/QorViewEvent.h"

#include <cstdint>

class QorEditorView;
class QorEditorWindow;
class QorPickList;
class QorPickRequest;

// The engine's handle on a surface or curves editor (polygons, NURBS, curves): the views talk to
// the current bridge, which hands each request on to the open editor window and keeps that editor's
// settings between openings (for the run only; nothing is saved). With no editor attached every
// operation answers false, so this base alone is the null bridge.
//
// The view offers every key, button and pointer move to the current bridge first; each operation
// answers true when the editor consumed the event.
class QorEditorBridge {
public:
    static constexpr int32_t kKindNone = 0;
    static constexpr int32_t kKindPolygonal = 1;
    static constexpr int32_t kKindNURBS = 2;
    static constexpr int32_t kKindCurves = 3;

    QorEditorBridge() = default;
    explicit QorEditorBridge(int32_t kind_) : kind(kind_) {}
    QorEditorBridge(const QorEditorBridge&) = delete;
    QorEditorBridge& operator=(const QorEditorBridge&) = delete;
    virtual ~QorEditorBridge() = default;

    // Rebuilds the editor's working copies of the edited node's surfaces after the node moved.
    virtual void RebuildWorkingCopies();

    // The point of the edited surface to snap a dragged target to; true when one was found.
    virtual bool OnViewPointSnap(QorEditorView* view, const QorVector& target, QorVector& point, int32_t extra);
    virtual bool OnViewSelectRect(QorEditorView* view, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    virtual bool OnViewPick(QorEditorView* view, const QorViewEvent& event);
    // For the move, rotate, scale and pivot tools true means the editor drags itself.
    virtual bool OnViewToolDragStart(QorEditorView* view, int32_t tool);
    virtual bool OnViewKeyDown(QorEditorView* view, int32_t key, int32_t repeat, int32_t flags);
    virtual bool OnViewKeyUp(QorEditorView* view, int32_t key, int32_t repeat, int32_t flags);
    virtual bool OnViewMouseMove(QorEditorView* view, const QorViewEvent& event, int32_t dx, int32_t dy,
                                 int32_t pressDx, int32_t pressDy);
    virtual bool OnViewLButtonDblClk(QorEditorView* view, const QorViewEvent& event);
    virtual bool OnViewLButtonDown(QorEditorView* view, const QorViewEvent& event);
    virtual bool OnViewLButtonUp(QorEditorView* view, const QorViewEvent& event);
    virtual bool OnViewMButtonDblClk(QorEditorView* view, const QorViewEvent& event);
    virtual bool OnViewMButtonDown(QorEditorView* view, const QorViewEvent& event);
    virtual bool OnViewMButtonUp(QorEditorView* view, const QorViewEvent& event);
    virtual bool OnViewRButtonDblClk(QorEditorView* view, const QorViewEvent& event);
    virtual bool OnViewRButtonDown(QorEditorView* view, const QorViewEvent& event);
    virtual bool OnViewRButtonUp(QorEditorView* view, const QorViewEvent& event);
    // Draws the edited surface or curves into the view in place of the node's own display.
    virtual void DrawInView(QorEditorView* view);
    // A pick the editor answers with its own elements; true means nothing else is tested.
    virtual bool PickElements(QorEditorView* view, QorPickList* list, QorPickRequest* request);

    // 0 for the null bridge.
    const int32_t kind = kKindNone;
    // The edited surface's info record (polygonal and NURBS); -1 none.
    int32_t surfaceId = -1;
    // The open editor window, stored by the editor itself; null while it is closed.
    QorEditorWindow* editor = nullptr;
    // 0 local, 1 world coordinates.
    int32_t coordinateMode = 0;
    // The element kind being selected: polygonal 1 vertices, 2 edges, 3 triangles, 4 faces; NURBS
    // 1 control points, 2 patches; curves 1 control points, 2 knots, 3 spans, 4 curves; 0 none.
    int32_t elementMode = 1;
    // 0 set, 1 add, 2 remove, 3 toggle.
    int32_t selectionOperation = 0;

    // What the views' manipulator follows while the editor is open: the edited node, whether the
    // manipulator follows the editor at all (1), whether it ignores the node's orientation, and the
    // directions of the single-direction tools (the selection's normal, the curves' slide direction).
    int32_t nodeId = -1;
    uint8_t manipulator = 1;
    uint8_t worldAligned = 0;
    QorVector elementNormal{0.0, 0.0, 1.0, 0.0};
    QorVector tangent{1.0, 0.0, 0.0, 0.0};
};
