#pragma once

#include <cstdint>

// The work area of the screen that holds a view, in virtual-desktop pixels: its left and top are
// not 0 on a second screen.
struct QorScreenArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct QorPoint {
    int x = 0;
    int y = 0;
    bool operator==(const QorPoint&) const = default;
};

// One navigation drag of a view, from plain pointer events: where it starts (the title strip's
// pan, rotate and zoom buttons, or Alt with the left, middle or right button in the idle state),
// the deltas each move hands to the navigation, the pointer's wrap at the edges of the screen's
// work area, and what the end puts back. It knows nothing of widgets; the view applies its
// answers (interaction state, cursor, capture, hidden pointer, pointer position).
class QorNavigationDrag {
public:
    enum Kind : int32_t { kNone = 0, kPan = 1, kRotate = 2, kZoom = 3 };
    enum Button : int32_t { kLeft, kMiddle, kRight };

    static constexpr int kTitleHeight = 20;
    static constexpr int kWrapMargin = 8;
    static constexpr int kWrapTrigger = 2;
    // The cursors of Alt navigation.
    static constexpr int kCursorPan = 42;
    static constexpr int kCursorZoom = 43;
    static constexpr int kCursorRotate = 44;
    static constexpr int kCursorIdle = 0;
    static constexpr int kCursorCtrl = 40;

    // The title button under a client point: x strictly inside (width - 54, width - 38) pan,
    // (width - 36, width - 20) rotate, (width - 18, width - 2) zoom, y above 20; else none.
    static Kind HitTitleButton(int x, int y, int width);

    struct Press {
        Kind kind = kNone;
        // Title drags: the interaction state (1 to 3) and a hidden pointer. Alt drags: the cursor.
        bool title = false;
        int interactionState = 0;
        int cursor = -1;
        // Alt and the right button: the zoom and scale totals start again at 1.
        bool resetTotals = false;
    };
    // A press at a client point (screen: the pointer's screen position). idle: the view is in
    // the idle state; ownCursor: it shows one of its idle cursors.
    Press BeginPress(Button button, QorPoint client, QorPoint screen, int width, bool alt, bool idle, bool ownCursor);

    struct Step {
        Kind kind = kNone;
        double dx = 0.0;
        double dy = 0.0;
        double totalDx = 0.0;
        double totalDy = 0.0;
        // The pointer is to be put here (screen) because it reached an edge.
        bool wrapped = false;
        QorPoint wrapTo;
    };
    // A pointer move during a drag; kind none when no drag runs. windowOrigin: the client
    // origin on the screen; area null: the platform cannot move the pointer, so nothing wraps.
    Step Move(QorPoint client, QorPoint screen, QorPoint windowOrigin, const QorScreenArea* area);

    struct Release {
        bool ended = false;
        // Title drags: state 0, the pointer shown again at the saved screen point.
        bool title = false;
        QorPoint restorePointer;
        // Alt drags: the idle cursor (40 with Ctrl held, else 0).
        int cursor = -1;
    };
    // The release of the button that started the drag ends it; other buttons are ignored.
    Release EndPress(Button button, bool ctrl);
    // The grab or focus went away mid-drag: ends it whatever the button.
    Release Cancel(bool ctrl);

    bool IsActive() const { return kind_ != kNone; }
    Kind GetKind() const { return kind_; }
    QorPoint GetPressPoint() const { return press_; }
    QorPoint GetPreviousPoint() const { return previous_; }

    // The wrap alone: with the pointer at screen inside the area, a pointer within the trigger
    // distance of an edge goes to the margin inside the opposite edge (returned true, screen
    // changed); press and previous (client points) are corrected so the next delta is continuous.
    // An area no wider or taller than twice the margin never wraps (the jump would land on an edge).
    static bool Wrap(const QorScreenArea& area, QorPoint windowOrigin, QorPoint& screen, QorPoint& press,
                     QorPoint& previous);

private:
    Release Finish(bool ctrl);

    Kind kind_ = kNone;
    bool title_ = false;
    Button button_ = kLeft;
    QorPoint press_;
    QorPoint previous_;
    QorPoint saved_;
};
