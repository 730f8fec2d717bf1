#pragma once

#include "ui/controls/CQorEditDialog.h"

class QScrollBar;

// A panel whose content can be taller than the room its host gives it. The content widget
// (GetContent; derived panels lay out their controls on it) is as tall as its size hint at each
// layout; the panel scrolls it with its scroll bar, the mouse wheel (a line of 20ths of the range
// per notch of 120, at least 10 pixels; touchpad deltas add up to a notch), and by dragging the
// empty background with the left button (an open hand shows that it can be dragged). Every
// resize returns to the top. A panel at least as tall as its content ignores all of it.
class CQorEditDialogScrollable : public CQorEditDialog {
    Q_OBJECT
public:
    // The scroll-bar actions of the panel's own steps.
    enum Action { kLineUp, kLineDown, kPageUp, kPageDown, kTop, kBottom };

    explicit CQorEditDialogScrollable(QWidget* parent = nullptr, Placement placement = Placement::kHosted);

    QWidget* GetContent() const { return content_; }
    QScrollBar* GetScrollBar() const { return scrollBar_; }
    int GetContentHeight() const { return contentHeight_; }
    int GetRange() const { return contentHeight_ - height(); }
    int GetPosition() const { return position_; }
    bool IsScrollable() const { return GetRange() > 0; }
    bool IsDragging() const { return dragging_; }

    // One step of the scroll bar: line 1/20 and page 1/10 of the range, at least 5 pixels,
    // stopping at the ends.
    void Scroll(Action action);
    // The position a thumb drag asks for, kept within 0 .. range.
    void ScrollTo(int position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Layout(bool toTop);
    void MoveTo(int position);
    void StopDrag();

    QWidget* content_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    int contentHeight_ = 0;
    int position_ = 0;
    int lastY_ = 0;
    int wheel_ = 0;
    bool dragging_ = false;
    bool moving_ = false;
};
