/*
 * Turns mouse events in the UV editor into hover states, pans, zooms, selection rectangles and
 * tool drags. Control runs through dragState_: while it is idle, a move picks the hover state
 * again, a press can turn it into a drag, and later moves feed that drag until a release sets
 * kIdle. A selection rectangle is tracked apart in rectActive_, which is tested before dragState_.
 * Presses that select or transform call BeginGesture first, and EndGesture closes the gesture.
 */
#include "raster/QorUVEditor.h"

#include "core/QorMath.h"

#include <algorithm>

namespace {

bool IsIdle(int32_t state) {
    switch (state) {
    case QorUVEditor::kIdle:
    case QorUVEditor::kOverElement:
    case QorUVEditor::kMoveIdle:
    case QorUVEditor::kScaleIdle:
    case QorUVEditor::kRotateIdle:
    case QorUVEditor::kCtrlIdle:
    case QorUVEditor::kCtrlOverElement:
        return true;
    default:
        return false;
    }
}

} // namespace

// Ctrl outranks the tool. The result is more than a cursor: OnLeftDown reads the two Ctrl states
// to start a rectangle.
void QorUVEditor::UpdateHoverCursor(double x, double y, const QorUVKeys& keys) {
    const bool hit = HitsAny(x, y);
    if (keys.ctrl)
        dragState_ = hit ? kCtrlOverElement : kCtrlIdle;
    else if (tool == kSelector)
        dragState_ = hit ? kOverElement : kIdle;
    else if (tool == kMove)
        dragState_ = kMoveIdle;
    else if (tool == kRotate)
        dragState_ = kRotateIdle;
    else
        dragState_ = kScaleIdle;
}

void QorUVEditor::OnMouseMove(double x, double y, const QorUVKeys& keys) {
    // dx and dy are the step since the last event, DX and DY the whole travel since the press.
    const double dx = x - lastX_;
    const double dy = y - lastY_;
    const double DX = x - pressX_;
    const double DY = y - pressY_;
    lastX_ = x;
    lastY_ = y;
    double u = 0, v = 0;
    mapping_.ScreenToUV(x, y, u, v);
    infoU = QorMath::RoundTo3Decimals(u);
    infoV = QorMath::RoundTo3Decimals(v);
    // Returning here keeps dragState_ as it was at the press. Min and max keep the rectangle
    // ordered when the cursor passes its anchor.
    if (rectActive_) {
        rect_[0] = std::min(rectAnchorX_, x);
        rect_[1] = std::min(rectAnchorY_, y);
        rect_[2] = std::max(rectAnchorX_, x);
        rect_[3] = std::max(rectAnchorY_, y);
        Redraw();
        return;
    }
    if (IsIdle(dragState_))
        UpdateHoverCursor(x, y, keys);
    switch (dragState_) {
    case kPanning:
        mapping_.Pan(dx, dy);
        RebuildBackground();
        Redraw();
        break;
    case kZooming:
        mapping_.Zoom(dy);
        RebuildBackground();
        Redraw();
        break;
    case kMoving:
        DragMove(dx, dy, DX, DY, keys.shift);
        Redraw();
        break;
    case kRotating:
        DragRotate(dx, dy);
        Redraw();
        break;
    case kScaling:
        DragScale(dx, dy, keys.shift);
        Redraw();
        break;
    default:
        break;
    }
}

void QorUVEditor::OnLeftDown(double x, double y, const QorUVKeys& keys) {
    if (rectActive_)
        return;
    // Keys may have changed since the last move, so the hover state is taken again before it
    // decides what this press does.
    if (IsIdle(dragState_))
        UpdateHoverCursor(x, y, keys);
    lastX_ = x;
    lastY_ = y;
    if (dragState_ == kCtrlIdle || dragState_ == kCtrlOverElement) {
        BeginGesture();
        gestureName_ = "Select Rect";
        rectActive_ = true;
        rectAnchorX_ = x;
        rectAnchorY_ = y;
        rect_[0] = rect_[2] = x;
        rect_[1] = rect_[3] = y;
        return;
    }
    if (!IsIdle(dragState_))
        return;
    pressX_ = x;
    pressY_ = y;
    // Panning leaves the UVs alone, so it starts before BeginGesture and opens no gesture.
    if (keys.alt) {
        dragState_ = kPanning;
        return;
    }
    BeginGesture();
    // A press that runs out begins no drag, and the selection it changed goes back.
    Whole([&] { PressTool(x, y); });
}

// Selection comes first because ResetDragAccumulators takes the pivot from it, and SelectAt
// replaces the drag cache that the reset then arms.
void QorUVEditor::PressTool(double x, double y) {
    SelectAt(x, y);
    switch (tool) {
    case kMove:
        dragState_ = kMoving;
        gestureName_ = "UV Move";
        break;
    case kRotate:
        dragState_ = kRotating;
        gestureName_ = "UV Rotate";
        break;
    case kScale:
        dragState_ = kScaling;
        gestureName_ = "UV Scale";
        break;
    default:
        gestureName_ = "Select";
        break;
    }
    if (tool != kSelector)
        ResetDragAccumulators();
    Redraw();
    // The Selector's click is the whole gesture.
    if (tool == kSelector)
        EndGesture("Select", QorString());
}

void QorUVEditor::OnLeftUp(double x, double y) {
    if (rectActive_) {
        rectActive_ = false;
        Whole([&] {
            SelectInRect(rect_[0], rect_[1], rect_[2], rect_[3]);
            EndGesture("Select Rect", QorString());
        });
        Redraw();
    } else if (dragState_ == kMoving || dragState_ == kRotating || dragState_ == kScaling) {
        Whole([&] { EndGesture(gestureName_, "Select"); });
    }
    if (dragState_ != kIdle)
        dragState_ = kIdle;
}

void QorUVEditor::OnRightDown(double x, double y, const QorUVKeys& keys) {
    if (IsIdle(dragState_) && keys.alt) {
        // Without this the first zoom step would include the travel since the last recorded
        // position.
        lastX_ = x;
        lastY_ = y;
        dragState_ = kZooming;
    }
}

void QorUVEditor::OnRightUp() {
    dragState_ = kIdle;
}
