#pragma once

#include "raster/QorNavigationDrag.h"
#include "raster/QorViewNavigation.h"

#include <optional>

class CQorEditView;
class QMouseEvent;
class QorMessageManager;

// The view's side of navigation: turns its Qt mouse events into a navigation drag, applies the
// drag's answers to the widget (interaction state, cursor, grab, hidden pointer, pointer wrap)
// and runs the navigation on the view's record. Messages go out with sender "CQorEditView".
class CQorViewNavigator : public QorViewNavigationClient {
public:
    // The bus may be null; view and bus must outlive the object.
    CQorViewNavigator(CQorEditView& view, QorMessageManager* bus);

    // Each answers whether the event belonged to a navigation drag.
    bool Press(const QMouseEvent& event);
    bool Move(const QMouseEvent& event);
    bool Release(const QMouseEvent& event);
    // The grab or focus was lost mid-drag: the drag ends and the pointer shows again.
    void Cancel();
    bool IsActive() const { return drag_.IsActive(); }

    // The work area the pointer wraps in, in place of the view's screen (tests); none: the
    // screen's own.
    void SetWorkArea(std::optional<QorScreenArea> area) { workArea_ = area; }

    void Redraw() override;
    void Send(int32_t id, int32_t param, intptr_t data) override;

private:
    void Finish(const QorNavigationDrag::Release& release);
    // Null where the platform ignores pointer moves (Wayland): no wrap there.
    const QorScreenArea* WorkArea(QorScreenArea& storage) const;

    CQorEditView& view_;
    QorMessageManager* bus_;
    QorNavigationDrag drag_;
    std::optional<QorScreenArea> workArea_;
};
