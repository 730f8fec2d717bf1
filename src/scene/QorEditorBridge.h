#pragma once

#include "core/QorVector.h"
#include "scene/QorViewEvent.h"

#include <cstdint>

class CQorEditView;
class QorPickList;
class QorPickRequest;

// The engine's handle on an open surface editor (polygons, NURBS, curves); the interface derives
// the real bridges. This base is the null bridge: it has no working copies to rebuild and
// consumes no view input.
//
// The view offers every key, button and pointer move to the active bridge first; each operation
// answers true when the editor consumed the event.
class QorEditorBridge {
public:
    virtual ~QorEditorBridge() = default;
    // Rebuilds the editor's working copies of the edited node's surfaces after the node moved.
    virtual void RebuildWorkingCopies() {}

    // The point of the edited surface to snap a dragged target to; true when one was found.
    virtual bool OnViewPointSnap(CQorEditView* view, const QorVector& target, QorVector& point, int32_t extra) {
        return false;
    }
    virtual bool OnViewSelectRect(CQorEditView* view, int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return false; }
    virtual bool OnViewPick(CQorEditView* view, const QorViewEvent& event) { return false; }
    // For the move, rotate, scale and pivot tools true means the editor drags itself.
    virtual bool OnViewToolDragStart(CQorEditView* view, int32_t tool) { return false; }
    virtual bool OnViewKeyDown(CQorEditView* view, int32_t key, int32_t repeat, int32_t flags) { return false; }
    virtual bool OnViewKeyUp(CQorEditView* view, int32_t key, int32_t repeat, int32_t flags) { return false; }
    virtual bool OnViewMouseMove(CQorEditView* view, const QorViewEvent& event, int32_t dx, int32_t dy, int32_t pressDx,
                                 int32_t pressDy) {
        return false;
    }
    virtual bool OnViewLButtonDblClk(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewLButtonDown(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewLButtonUp(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewMButtonDblClk(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewMButtonDown(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewMButtonUp(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewRButtonDblClk(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewRButtonDown(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewRButtonUp(CQorEditView* view, const QorViewEvent& event) { return false; }
    // Draws the edited surface or curves into the view in place of the node's own display.
    virtual void DrawInView(CQorEditView* view) {}
    // A pick the editor answers with its own elements; true means nothing else is tested.
    virtual bool PickElements(CQorEditView* view, QorPickList* list, QorPickRequest* request) { return false; }

    // What the views' manipulator follows while the editor is open: the edited node, whether the
    // manipulator follows the editor at all (1), whether it ignores the node's orientation, and the
    // directions of the single-direction tools.
    int32_t nodeId = -1;
    uint8_t manipulator = 1;
    uint8_t worldAligned = 0;
    QorVector elementNormal{0.0, 0.0, 1.0, 0.0};
    QorVector tangent{1.0, 0.0, 0.0, 0.0};
};
