#pragma once

#include "core/QorVector.h"
#include "scene/QorViewEvent.h"

#include <cstdint>

class QorEditorView;
class QorPickList;
class QorPickRequest;

// An open surface or curves editor as the engine reaches it: the view operations its bridge hands
// on (true: the editor consumed the event and the view does nothing more) and its refresh. The
// editor window implements it; it stays free of any widget so the views and tests can drive it.
class QorEditorWindow {
public:
    virtual ~QorEditorWindow() = default;

    // The edited node moved: the world-space working copies follow.
    virtual bool UpdateWorkingCopies() = 0;
    virtual bool DrawOverlay(QorEditorView* view) = 0;
    // Adds the hit elements; true: the view picks no nodes.
    virtual bool CollectPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request) = 0;
    // The element point that a dragged point snaps to; true when one was found.
    virtual bool FindSnapPoint(QorEditorView* view, const QorVector& point, QorVector& snapped, int32_t flag) = 0;
    virtual bool PickRect(QorEditorView* view, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    // A left press while a panel waits for a pick.
    virtual bool ViewPickClick(QorEditorView* view, const QorViewEvent& event) = 0;
    // A drag starts in the tool mode; true: the editor drags its elements itself.
    virtual bool BeginDrag(QorEditorView* view, int32_t toolMode) = 0;
    virtual bool ViewKeyDown(QorEditorView* view, int32_t key, int32_t repeat, int32_t flags) = 0;
    virtual bool ViewKeyUp(QorEditorView* view, int32_t key, int32_t repeat, int32_t flags) = 0;
    // Step since the last move, total since the button went down.
    virtual bool ViewMouseMove(QorEditorView* view, const QorViewEvent& event, int32_t dx, int32_t dy, int32_t totalDx,
                               int32_t totalDy) = 0;
    virtual bool ViewLButtonDblClk(QorEditorView* view, const QorViewEvent& event) = 0;
    virtual bool ViewLButtonDown(QorEditorView* view, const QorViewEvent& event) = 0;
    virtual bool ViewLButtonUp(QorEditorView* view, const QorViewEvent& event) = 0;
    virtual bool ViewMButtonDblClk(QorEditorView* view, const QorViewEvent& event) = 0;
    virtual bool ViewMButtonDown(QorEditorView* view, const QorViewEvent& event) = 0;
    virtual bool ViewMButtonUp(QorEditorView* view, const QorViewEvent& event) = 0;
    virtual bool ViewRButtonDblClk(QorEditorView* view, const QorViewEvent& event) = 0;
    virtual bool ViewRButtonDown(QorEditorView* view, const QorViewEvent& event) = 0;
    virtual bool ViewRButtonUp(QorEditorView* view, const QorViewEvent& event) = 0;

    // The refresh after any change: working copies, pages, views as the flags ask.
    virtual void UpdateAfterEdit(int32_t flags) = 0;
};
