/*
 * Turns pointer presses, moves and releases into one navigation drag at a time. BeginPress records
 * the kind, button and points; Move measures each event against those points and shifts them when
 * the pointer jumps across the work area; EndPress or Cancel closes the drag through Finish. While
 * kind_ is kNone, moves and releases get default answers.
 */
#include "raster/QorNavigationDrag.h"

namespace {

bool StrictlyInside(int x, int low, int high) {
    return x > low && x < high;
}

} // namespace

// Both bounds are exclusive: at a width of 200, x from 147 to 161 pans, 165 to 179 rotates and 183
// to 197 zooms.
QorNavigationDrag::Kind QorNavigationDrag::HitTitleButton(int x, int y, int width) {
    if (y >= kTitleHeight)
        return kNone;
    if (StrictlyInside(x, width - 54, width - 38))
        return kPan;
    if (StrictlyInside(x, width - 36, width - 20))
        return kRotate;
    if (StrictlyInside(x, width - 18, width - 2))
        return kZoom;
    return kNone;
}

QorNavigationDrag::Press QorNavigationDrag::BeginPress(Button button, QorPoint client, QorPoint screen, int width,
                                                       bool alt, bool idle, bool ownCursor) {
    Press press;
    // A second button pressed during a drag gets an empty answer and leaves the running drag's
    // points alone.
    if (kind_ != kNone || !idle)
        return press;
    if (button == kLeft && !alt) {
        press.kind = HitTitleButton(client.x, client.y, width);
        if (press.kind == kNone)
            return press;
        press.title = true;
        press.interactionState = press.kind;
    } else if (alt && ownCursor && client.y >= kTitleHeight) {
        // Both tables are indexed by Button, so their order must follow left, middle, right.
        static constexpr Kind kKinds[] = {kPan, kRotate, kZoom};
        static constexpr int kCursors[] = {kCursorPan, kCursorRotate, kCursorZoom};
        press.kind = kKinds[button];
        press.cursor = kCursors[button];
        press.resetTotals = button == kRight;
    } else {
        return press;
    }
    kind_ = press.kind;
    title_ = press.title;
    button_ = button;
    press_ = client;
    previous_ = client;
    saved_ = screen;
    return press;
}

QorNavigationDrag::Step QorNavigationDrag::Move(QorPoint client, QorPoint screen, QorPoint windowOrigin,
                                                const QorScreenArea* area) {
    Step step;
    if (kind_ == kNone)
        return step;
    step.kind = kind_;
    // The deltas of this event come before the wrap; the wrap corrects the points for the next.
    step.dx = client.x - previous_.x;
    step.dy = client.y - previous_.y;
    // Totals count from press_, which Wrap shifts along with the pointer, so they run on across a
    // jump.
    step.totalDx = client.x - press_.x;
    step.totalDy = client.y - press_.y;
    previous_ = client;
    if (area != nullptr && Wrap(*area, windowOrigin, screen, press_, previous_)) {
        step.wrapped = true;
        step.wrapTo = screen;
    }
    return step;
}

bool QorNavigationDrag::Wrap(const QorScreenArea& area, QorPoint windowOrigin, QorPoint& screen, QorPoint& press,
                             QorPoint& previous) {
    if (area.width <= 2 * kWrapMargin || area.height <= 2 * kWrapMargin)
        return false;
    const int right = area.left + area.width;
    const int bottom = area.top + area.height;
    bool wrapped = false;
    // With top 0 and height 1000, a pointer at y = 0 goes to 992 and press.y grows by 992, which
    // leaves the total as it was. previous becomes the client point of the landing place, so the
    // jump itself never shows up as a delta.
    if (screen.y < area.top + kWrapTrigger) {
        screen.y = bottom - kWrapMargin;
        press.y += area.height - kWrapMargin;
        previous.y = screen.y - windowOrigin.y;
        wrapped = true;
    } else if (screen.y >= bottom - kWrapTrigger) {
        screen.y = area.top + kWrapMargin;
        press.y += kWrapMargin - area.height;
        previous.y = screen.y - windowOrigin.y;
        wrapped = true;
    }
    // Tested apart from y, so a pointer in a corner wraps both ways in one move.
    if (screen.x <= area.left + kWrapTrigger - 1) {
        screen.x = right - kWrapMargin;
        press.x += area.width - kWrapMargin;
        previous.x = screen.x - windowOrigin.x;
        wrapped = true;
    } else if (screen.x >= right - kWrapTrigger) {
        screen.x = area.left + kWrapMargin;
        press.x += kWrapMargin - area.width;
        previous.x = screen.x - windowOrigin.x;
        wrapped = true;
    }
    return wrapped;
}

QorNavigationDrag::Release QorNavigationDrag::EndPress(Button button, bool ctrl) {
    if (kind_ == kNone || button != button_)
        return {};
    return Finish(ctrl);
}

QorNavigationDrag::Release QorNavigationDrag::Cancel(bool ctrl) {
    if (kind_ == kNone)
        return {};
    return Finish(ctrl);
}

QorNavigationDrag::Release QorNavigationDrag::Finish(bool ctrl) {
    Release release;
    release.ended = true;
    release.title = title_;
    if (title_)
        release.restorePointer = saved_;
    else
        release.cursor = ctrl ? kCursorCtrl : kCursorIdle;
    // Cleared last, as title_ has to choose between restoring the pointer and setting a cursor
    // first.
    kind_ = kNone;
    title_ = false;
    return release;
}
