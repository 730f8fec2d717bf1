#pragma once

#include "raster/QorViewEye.h"
#include "raster/QorViewInput.h"

#include <Qt>

class CQorEditView;
class QMouseEvent;
class QKeyEvent;

// The view's side of its input handling: applies the controller's answers to the widget
// (interaction state, cursor, grab, rectangles, hover label) and hands it the engine it acts on.
class CQorViewInputHost : public QorViewInputHost {
public:
    explicit CQorViewInputHost(CQorEditView& view);

    int32_t GetInteractionState() const override;
    void SetInteractionState(int32_t state) override;
    int32_t GetViewCursor() const override;
    void SetViewCursor(int32_t index) override;
    void SetCapture(bool on) override;
    void Invalidate() override;
    void SetSelectionRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void SetRegionRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void HoverNode(const QorWorldNode* node, int32_t x, int32_t y) override;
    void RenderView(bool selectedOnly, bool region) override;
    void ShowContextMenu(int32_t flags, int32_t x, int32_t y) override;
    void ShowSecondaryMenu(int32_t flags, int32_t x, int32_t y) override;
    QorViewMath GetViewMath() const override;
    CQorEditView* GetView() override { return &view_; }
    QorEditorView* GetEditorView() override;

    // The engine of the running program; an empty one without it.
    QorViewInputEngine Engine() const;
    // The event's modifiers as the controller's flags.
    static int32_t Flags(Qt::KeyboardModifiers modifiers);

private:
    CQorEditView& view_;
    // Read again for every GetViewMath, which keeps a reference to it.
    mutable QorViewEye eye_;
    const QorWorldNode* hovered_ = nullptr;
    bool captured_ = false;
};
