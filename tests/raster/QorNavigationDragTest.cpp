#include "raster/QorNavigationDrag.h"

#include <gtest/gtest.h>

namespace {

using Drag = QorNavigationDrag;

// A second screen to the right of and below the first: its origin is not (0, 0).
constexpr QorScreenArea kSecondScreen{1920, 100, 1280, 1000};
constexpr QorPoint kWindow{2000, 300};

} // namespace

TEST(NavigationDrag, TitleButtonsHitStrictlyInsideTheirRanges) {
    const int w = 400;
    struct Case {
        int x;
        int y;
        Drag::Kind kind;
    };
    const Case cases[] = {
        {w - 54, 5, Drag::kNone}, {w - 53, 5, Drag::kPan},   {w - 39, 19, Drag::kPan},   {w - 38, 5, Drag::kNone},
        {w - 37, 5, Drag::kNone}, {w - 36, 5, Drag::kNone},  {w - 35, 5, Drag::kRotate}, {w - 21, 5, Drag::kRotate},
        {w - 20, 5, Drag::kNone}, {w - 18, 5, Drag::kNone},  {w - 17, 5, Drag::kZoom},   {w - 3, 0, Drag::kZoom},
        {w - 2, 5, Drag::kNone},  {w - 10, 20, Drag::kNone}, {10, 5, Drag::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Drag::HitTitleButton(c.x, c.y, w), c.kind) << c.x << ", " << c.y;
}

TEST(NavigationDrag, TitleDragRunsInItsStateAndPutsThePointerBack) {
    for (Drag::Kind kind : {Drag::kPan, Drag::kRotate, Drag::kZoom}) {
        Drag drag;
        const int x = 400 - 54 + 18 * static_cast<int>(kind) - 10;
        ASSERT_EQ(Drag::HitTitleButton(x, 10, 400), kind);
        const Drag::Press press = drag.BeginPress(Drag::kLeft, {x, 10}, {2400, 310}, 400, false, true, true);
        EXPECT_EQ(press.kind, kind);
        EXPECT_TRUE(press.title);
        EXPECT_EQ(press.interactionState, static_cast<int>(kind));
        EXPECT_EQ(press.cursor, -1);

        const Drag::Step step = drag.Move({x + 5, 17}, {2405, 317}, kWindow, &kSecondScreen);
        EXPECT_EQ(step.kind, kind);
        EXPECT_EQ(step.dx, 5.0);
        EXPECT_EQ(step.dy, 7.0);

        // Another button's release does not end it; the left one does.
        EXPECT_FALSE(drag.EndPress(Drag::kRight, false).ended);
        const Drag::Release release = drag.EndPress(Drag::kLeft, true);
        EXPECT_TRUE(release.ended);
        EXPECT_TRUE(release.title);
        EXPECT_EQ(release.restorePointer, (QorPoint{2400, 310}));
        EXPECT_EQ(release.cursor, -1);
        EXPECT_FALSE(drag.IsActive());
        EXPECT_EQ(drag.Move({0, 0}, {0, 0}, kWindow, &kSecondScreen).kind, Drag::kNone);
    }
}

TEST(NavigationDrag, AltDragsTakeTheirCursorOnlyInTheIdleStateBelowTheStrip) {
    struct Case {
        Drag::Button button;
        Drag::Kind kind;
        int cursor;
        bool resetTotals;
    };
    const Case cases[] = {{Drag::kLeft, Drag::kPan, 42, false},
                          {Drag::kMiddle, Drag::kRotate, 44, false},
                          {Drag::kRight, Drag::kZoom, 43, true}};
    for (const Case& c : cases) {
        Drag drag;
        // Not idle, another cursor shown, or in the title strip: nothing starts.
        EXPECT_EQ(drag.BeginPress(c.button, {100, 100}, {0, 0}, 400, true, false, true).kind, Drag::kNone);
        EXPECT_EQ(drag.BeginPress(c.button, {100, 100}, {0, 0}, 400, true, true, false).kind, Drag::kNone);
        EXPECT_EQ(drag.BeginPress(c.button, {100, 19}, {0, 0}, 400, true, true, true).kind, Drag::kNone);
        EXPECT_FALSE(drag.IsActive());

        const Drag::Press press = drag.BeginPress(c.button, {100, 20}, {0, 0}, 400, true, true, true);
        EXPECT_EQ(press.kind, c.kind);
        EXPECT_FALSE(press.title);
        EXPECT_EQ(press.interactionState, 0);
        EXPECT_EQ(press.cursor, c.cursor);
        EXPECT_EQ(press.resetTotals, c.resetTotals);
        // No second drag starts on top of the first.
        EXPECT_EQ(drag.BeginPress(Drag::kLeft, {100, 50}, {0, 0}, 400, true, true, true).kind, Drag::kNone);

        const Drag::Step first = drag.Move({110, 40}, {0, 0}, kWindow, nullptr);
        const Drag::Step second = drag.Move({105, 30}, {0, 0}, kWindow, nullptr);
        EXPECT_EQ(second.dx, -5.0);
        EXPECT_EQ(second.dy, -10.0);
        EXPECT_EQ(second.totalDx, 5.0);
        EXPECT_EQ(second.totalDy, 10.0);
        EXPECT_EQ(first.dx, 10.0);

        EXPECT_EQ(drag.EndPress(c.button, true).cursor, Drag::kCursorCtrl);
        ASSERT_EQ(drag.BeginPress(c.button, {100, 20}, {0, 0}, 400, true, true, true).kind, c.kind);
        EXPECT_EQ(drag.EndPress(c.button, false).cursor, Drag::kCursorIdle);
    }
    // A plain left click below the strip is no navigation.
    Drag drag;
    EXPECT_EQ(drag.BeginPress(Drag::kLeft, {100, 100}, {0, 0}, 400, false, true, true).kind, Drag::kNone);
}

TEST(NavigationDrag, ALostGrabEndsTheDragAndShowsThePointer) {
    Drag drag;
    EXPECT_FALSE(drag.Cancel(false).ended);
    ASSERT_EQ(drag.BeginPress(Drag::kLeft, {390, 5}, {700, 200}, 400, false, true, true).kind, Drag::kZoom);
    const Drag::Release release = drag.Cancel(false);
    EXPECT_TRUE(release.ended);
    EXPECT_TRUE(release.title);
    EXPECT_EQ(release.restorePointer, (QorPoint{700, 200}));
    EXPECT_FALSE(drag.IsActive());
}

TEST(NavigationDrag, WrapJumpsToTheOppositeEdgeOfTheViewsScreen) {
    struct Case {
        QorPoint screen;
        bool wrapped;
        QorPoint to;
        QorPoint pressShift;
    };
    const int right = 1920 + 1280;
    const int bottom = 100 + 1000;
    const Case cases[] = {
        {{1921, 500}, true, {right - 8, 500}, {1280 - 8, 0}},
        {{1922, 500}, false, {1922, 500}, {0, 0}},
        {{right - 2, 500}, true, {1928, 500}, {8 - 1280, 0}},
        {{right - 3, 500}, false, {right - 3, 500}, {0, 0}},
        {{2500, 101}, true, {2500, bottom - 8}, {0, 1000 - 8}},
        {{2500, 102}, false, {2500, 102}, {0, 0}},
        {{2500, bottom - 2}, true, {2500, 108}, {0, 8 - 1000}},
        // A corner wraps both ways.
        {{1920, 100}, true, {right - 8, bottom - 8}, {1280 - 8, 1000 - 8}},
    };
    for (const Case& c : cases) {
        QorPoint screen = c.screen;
        QorPoint press{50, 60};
        QorPoint previous{c.screen.x - kWindow.x, c.screen.y - kWindow.y};
        EXPECT_EQ(Drag::Wrap(kSecondScreen, kWindow, screen, press, previous), c.wrapped);
        EXPECT_EQ(screen, c.to);
        EXPECT_EQ(press, (QorPoint{50 + c.pressShift.x, 60 + c.pressShift.y}));
        // The previous point is where the pointer now is, in client pixels.
        EXPECT_EQ(previous, (QorPoint{c.to.x - kWindow.x, c.to.y - kWindow.y}));
    }
    // A work area too small to hold the margins leaves the pointer where it is.
    QorPoint screen{0, 0};
    QorPoint press;
    QorPoint previous;
    EXPECT_FALSE(Drag::Wrap(QorScreenArea{0, 0, 16, 16}, {0, 0}, screen, press, previous));
    EXPECT_EQ(screen, (QorPoint{0, 0}));
}

TEST(NavigationDrag, DragAgainstTheLeftEdgeGoesOnWithoutAJump) {
    Drag drag;
    // The view's client origin is at kWindow; the press at client (100, 100).
    ASSERT_TRUE(drag.BeginPress(Drag::kLeft, {100, 100}, {2100, 400}, 400, true, true, true).kind == Drag::kPan);
    // The pointer reaches screen x 1921 (client -79): this event's delta is the full move.
    Drag::Step step = drag.Move({-79, 100}, {1921, 400}, kWindow, &kSecondScreen);
    EXPECT_EQ(step.dx, -179.0);
    EXPECT_EQ(step.totalDx, -179.0);
    ASSERT_TRUE(step.wrapped);
    EXPECT_EQ(step.wrapTo, (QorPoint{1920 + 1280 - 8, 400}));
    // The next event, 3 pixels further left of where the pointer reappeared, moves by 3.
    const int client = 1920 + 1280 - 8 - kWindow.x;
    step = drag.Move({client - 3, 100}, {1920 + 1280 - 11, 400}, kWindow, &kSecondScreen);
    EXPECT_FALSE(step.wrapped);
    EXPECT_EQ(step.dx, -3.0);
    EXPECT_EQ(step.dy, 0.0);
    // The total runs on as if the screen went on: press x grew by width - 8.
    EXPECT_EQ(step.totalDx, (client - 3) - (100 + 1280 - 8));
    // Without a work area (the platform cannot move the pointer) nothing wraps.
    EXPECT_FALSE(drag.Move({-79, 100}, {1921, 400}, kWindow, nullptr).wrapped);
}
