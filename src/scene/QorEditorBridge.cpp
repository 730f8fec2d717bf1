/*
 * Passes what happens in a view on to the editor currently set in the bridge, and hands the
 * editor's answer back to the caller. The bridge decides nothing itself: arguments go through
 * unchanged, and the editor pointer is tested on every call. With no editor set, the calls that
 * return bool give false and the others do nothing, so views can call at any time without asking
 * first whether an editor is there.
 */
#include "scene/QorEditorBridge.h"

#include "scene/QorEditorWindow.h"

void QorEditorBridge::RebuildWorkingCopies() {
    if (editor != nullptr)
        editor->UpdateWorkingCopies();
}

// The test comes first in the && chain, so without an editor point keeps the value the caller gave
// it and false says that no snap was found.
bool QorEditorBridge::OnViewPointSnap(QorEditorView* view, const QorVector& target, QorVector& point, int32_t extra) {
    return editor != nullptr && editor->FindSnapPoint(view, target, point, extra);
}

bool QorEditorBridge::OnViewSelectRect(QorEditorView* view, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return editor != nullptr && editor->PickRect(view, x1, y1, x2, y2);
}

// A pick has its own entry in the editor, apart from ViewLButtonDown, so an editor that handles
// one does not thereby handle the other.
bool QorEditorBridge::OnViewPick(QorEditorView* view, const QorViewEvent& event) {
    return editor != nullptr && editor->ViewPickClick(view, event);
}

bool QorEditorBridge::OnViewToolDragStart(QorEditorView* view, int32_t tool) {
    return editor != nullptr && editor->BeginDrag(view, tool);
}

bool QorEditorBridge::OnViewKeyDown(QorEditorView* view, int32_t key, int32_t repeat, int32_t flags) {
    return editor != nullptr && editor->ViewKeyDown(view, key, repeat, flags);
}

bool QorEditorBridge::OnViewKeyUp(QorEditorView* view, int32_t key, int32_t repeat, int32_t flags) {
    return editor != nullptr && editor->ViewKeyUp(view, key, repeat, flags);
}

// Two pairs of distances are passed, dx, dy and pressDx, pressDy; all four have the same type, so
// a swapped pair would still compile.
bool QorEditorBridge::OnViewMouseMove(QorEditorView* view, const QorViewEvent& event, int32_t dx, int32_t dy,
                                      int32_t pressDx, int32_t pressDy) {
    return editor != nullptr && editor->ViewMouseMove(view, event, dx, dy, pressDx, pressDy);
}

bool QorEditorBridge::OnViewLButtonDblClk(QorEditorView* view, const QorViewEvent& event) {
    return editor != nullptr && editor->ViewLButtonDblClk(view, event);
}

bool QorEditorBridge::OnViewLButtonDown(QorEditorView* view, const QorViewEvent& event) {
    return editor != nullptr && editor->ViewLButtonDown(view, event);
}

bool QorEditorBridge::OnViewLButtonUp(QorEditorView* view, const QorViewEvent& event) {
    return editor != nullptr && editor->ViewLButtonUp(view, event);
}

bool QorEditorBridge::OnViewMButtonDblClk(QorEditorView* view, const QorViewEvent& event) {
    return editor != nullptr && editor->ViewMButtonDblClk(view, event);
}

bool QorEditorBridge::OnViewMButtonDown(QorEditorView* view, const QorViewEvent& event) {
    return editor != nullptr && editor->ViewMButtonDown(view, event);
}

bool QorEditorBridge::OnViewMButtonUp(QorEditorView* view, const QorViewEvent& event) {
    return editor != nullptr && editor->ViewMButtonUp(view, event);
}

bool QorEditorBridge::OnViewRButtonDblClk(QorEditorView* view, const QorViewEvent& event) {
    return editor != nullptr && editor->ViewRButtonDblClk(view, event);
}

bool QorEditorBridge::OnViewRButtonDown(QorEditorView* view, const QorViewEvent& event) {
    return editor != nullptr && editor->ViewRButtonDown(view, event);
}

bool QorEditorBridge::OnViewRButtonUp(QorEditorView* view, const QorViewEvent& event) {
    return editor != nullptr && editor->ViewRButtonUp(view, event);
}

// Nothing is returned, so the view cannot tell whether anything was drawn.
void QorEditorBridge::DrawInView(QorEditorView* view) {
    if (editor != nullptr)
        editor->DrawOverlay(view);
}

// Without an editor the list and the request are left untouched, so entries already in the list
// stay there.
bool QorEditorBridge::PickElements(QorEditorView* view, QorPickList* list, QorPickRequest* request) {
    return editor != nullptr && editor->CollectPicks(view, list, request);
}
