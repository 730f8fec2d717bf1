// The time bar's ruler and overview as laid out and drawn without a window, and its mouse and
// window rules.

#include "raster/QorTimeBar.h"

#include "core/QorConfigColorScheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {


// Sets just the visible window and the current time; the whole range and the playback range keep
// the defaults of State.
QorTimeBar::State Window(double first, double last, double current) {
    QorTimeBar::State state;
    state.first = first;
    state.last = last;
    state.current = current;
    return state;
}

std::vector<uint8_t> KeysAt(int32_t first, int32_t last, std::initializer_list<int32_t> frames) {
    // One flag per frame, counted from the first frame of the window: with first = 10, frame 12 is
    // at index 2. The frames given must lie within first and last, as the index is not checked.
    std::vector<uint8_t> keyed(static_cast<size_t>(last - first + 1), 0);
    for (int32_t frame : frames)
        keyed[static_cast<size_t>(frame - first)] = 1;
    return keyed;
}

TEST(QorTimeBarLayout, TenthsKeysAndTheCurrentFrameHaveTheirOwnMarks) {
    const QorTimeBar::Layout layout = QorTimeBar::LayOut(Window(0, 100, 45), 400, 42, KeysAt(0, 100, {30, 60}));
    ASSERT_EQ(layout.marks.size(), 101u);
    for (const QorTimeBar::Mark& mark : layout.marks) {
        SCOPED_TRACE(mark.frame);
        const int32_t i = mark.frame;
        // The window spans -0.97 to 0.97, which leaves a margin at both ends: frame 0 is at -0.97,
        // frame 50 at 0 and frame 100 at 0.97.
        EXPECT_DOUBLE_EQ(mark.line.x0, i / 100.0 * 1.94 - 0.97);
        EXPECT_DOUBLE_EQ(mark.line.x1, mark.line.x0);
        EXPECT_DOUBLE_EQ(mark.line.y0, -0.5);
        EXPECT_DOUBLE_EQ(mark.line.y1, 0.2);
        if (i == 45) {
            EXPECT_EQ(mark.line.width, 4.0);
            EXPECT_EQ(mark.line.element, QorTimeBar::kCurrentMark);
        } else if (i == 30 || i == 60) {
            // Frames 30 and 60 are tenths as well, which are 3 wide anyway, so it is the element
            // that shows that the key was noticed.
            EXPECT_EQ(mark.line.width, 3.0);
            EXPECT_EQ(mark.line.element, QorTimeBar::kKeyMark);
        } else {
            EXPECT_EQ(mark.line.width, i % 10 == 0 ? 3.0 : 1.0);
            EXPECT_EQ(mark.line.element, QorTimeBar::kFrameMark);
        }
    }
    ASSERT_EQ(layout.labels.size(), 11u);
    for (size_t n = 0; n < layout.labels.size(); ++n) {
        const double x = (n * 10) / 100.0 * 1.94 - 0.97;
        EXPECT_EQ(layout.labels[n].text, std::to_string(n * 10));
        // A label starts two pixels right of its mark: for frame 50, x is 0 and the column is 2 +
        // 200 = 202.
        EXPECT_EQ(layout.labels[n].column, 2 + static_cast<int32_t>((x + 1) * 400 / 2));
    }
}

TEST(QorTimeBarLayout, TheOverviewShowsRangeWindowPlaybackAndTime) {
    QorTimeBar::State state = Window(20, 70, 50);
    state.start = 0;
    state.end = 200;
    state.playbackStart = 40;
    state.playbackEnd = 150;
    const QorTimeBar::Layout layout = QorTimeBar::LayOut(state, 300, 40, {});
    // The overview maps the whole range, 0 to 200, onto -0.98 to 0.98, so frame 100 is at 0 and
    // frame 20 at -0.784.
    auto p = [](double v) { return v / 200 * 1.96 - 0.98; };
    ASSERT_EQ(layout.lines.size(), 6u);
    EXPECT_EQ(layout.lines[0].element, QorTimeBar::kAxis);
    EXPECT_DOUBLE_EQ(layout.lines[0].y0, -0.5);
    EXPECT_EQ(layout.lines[1].element, QorTimeBar::kWholeRange);
    EXPECT_TRUE(layout.lines[1].dotted);
    EXPECT_EQ(layout.lines[2].element, QorTimeBar::kVisibleWindow);
    EXPECT_DOUBLE_EQ(layout.lines[2].x0, p(20));
    EXPECT_DOUBLE_EQ(layout.lines[2].x1, p(70));
    EXPECT_EQ(layout.lines[3].element, QorTimeBar::kPlaybackRange);
    EXPECT_EQ(layout.lines[4].element, QorTimeBar::kVisiblePlayback);
    // The visible playback part is where the window, 20 to 70, and the playback range, 40 to 150,
    // overlap: 40 to 70.
    EXPECT_DOUBLE_EQ(layout.lines[4].x0, p(40));
    EXPECT_DOUBLE_EQ(layout.lines[4].x1, p(70));
    EXPECT_EQ(layout.lines[5].element, QorTimeBar::kCurrentMark);
    // The current mark begins half a frame before the current time of 50.
    EXPECT_DOUBLE_EQ(layout.lines[5].x0, p(49.5));
    for (size_t i = 1; i < layout.lines.size(); ++i)
        EXPECT_DOUBLE_EQ(layout.lines[i].y0, -0.8);

    // A window outside the playback range has no visible playback part.
    state.first = 0;
    // The window now ends at 30, before playback starts at 40, so one of the six lines drops out.
    state.last = 30;
    EXPECT_EQ(QorTimeBar::LayOut(state, 300, 40, {}).lines.size(), 5u);
}

TEST(QorTimeBarLayout, AWindowOfOneFrameDrawsNoTicks) {
    // Both ends fall within frame 3, so in whole frames the window has no length over which ticks
    // could be spread. The axis is still drawn.
    QorTimeBar::State state = Window(3.2, 3.9, 3);
    state.start = 3.2;
    state.end = 3.9;
    const QorTimeBar::Layout layout = QorTimeBar::LayOut(state, 200, 40, {1});
    EXPECT_TRUE(layout.marks.empty());
    EXPECT_TRUE(layout.labels.empty());
    EXPECT_EQ(layout.lines.front().element, QorTimeBar::kAxis);
}

TEST(QorTimeBarLayout, NothingIsLaidOutWithoutPixels) {
    // The last pair has a positive product, 9, so testing the pixel count alone would let it
    // through.
    for (const auto& size : {std::pair{0, 40}, std::pair{200, 0}, std::pair{-3, -3}}) {
        const QorTimeBar::Layout layout = QorTimeBar::LayOut(Window(0, 100, 0), size.first, size.second, {});
        EXPECT_TRUE(layout.marks.empty());
        EXPECT_TRUE(layout.lines.empty());
    }
}

TEST(QorTimeBarRender, TheBackgroundFillsAndTheMarksDrawInTheirColours) {
    QorColorScheme scheme;
    const QorTimeBar::Layout layout = QorTimeBar::LayOut(Window(0, 100, 45), 400, 42, KeysAt(0, 100, {30}));
    std::vector<uint32_t> pixels(400 * 42, 0);
    // Render gets no buffer size; the caller provides as many pixels as the layout was made for.
    QorTimeBar::Render(layout, scheme, pixels.data());
    const uint32_t background = scheme.GetColor(QorTimeBar::kBackground).ToARGB();
    // The top rows are above every line.
    for (int x = 0; x < 400; ++x)
        EXPECT_EQ(pixels[static_cast<size_t>(x)], background) << x;
    // The mark of frame 30 is drawn at its column, half way up the marks.
    const int column = static_cast<int>((30 / 100.0 * 1.94 - 0.97 + 1) * 200);
    // Marks run from -0.5 to 0.2, with -0.15 in the middle. Heights count from the bottom and
    // array rows from the top, so the row is 41 - 17 = 24.
    const int row = 42 - 1 - static_cast<int>((-0.15 + 1) * 21);
    bool drawn = false;
    // A few columns either side are accepted, so the test does not depend on how the line's edge
    // is rounded.
    for (int dx = -2; dx <= 2; ++dx)
        drawn = drawn || pixels[static_cast<size_t>(row * 400 + column + dx)] != background;
    EXPECT_TRUE(drawn);
}

TEST(QorTimeBarRender, RandomStatesNeverWriteOutsideTheImage) {
    QorColorScheme scheme;
    // The fixed seed gives the same states on each run, so a failing n can be repeated.
    std::mt19937 random(6512);
    std::uniform_real_distribution<double> time(-500.0, 40000.0);
    std::uniform_int_distribution<int> size(0, 64);
    for (int n = 0; n < 300; ++n) {
        QorTimeBar::State state;
        state.start = time(random);
        // Each seventh state has a range of no length. In the others the end may come before the
        // start, as the two are drawn independently.
        state.end = n % 7 == 0 ? state.start : time(random);
        state.first = time(random);
        // The window is kept from running backwards and stays shorter than 120 frames, but it may
        // lie wholly outside the range.
        state.last = state.first + std::fmod(std::fabs(time(random)), 120.0);
        state.playbackStart = time(random);
        state.playbackEnd = time(random);
        state.current = time(random);
        const int w = size(random);
        const int h = size(random);
        // The length of the key flags, 0 to 129, has nothing to do with the window, so the layout
        // must cope with too few flags or none.
        std::vector<uint8_t> keyed(static_cast<size_t>(n % 130), static_cast<uint8_t>(n % 2));
        const QorTimeBar::Layout layout = QorTimeBar::LayOut(state, w, h, keyed);
        const size_t guard = 64;
        // The image lies between two guard strips of known values. With a width or height of 0 the
        // strips touch, and a single pixel written would show.
        std::vector<uint32_t> pixels(static_cast<size_t>(std::max(w, 0) * std::max(h, 0)) + 2 * guard, 0xDEADBEEF);
        QorTimeBar::Render(layout, scheme, pixels.data() + guard);
        for (size_t i = 0; i < guard; ++i) {
            ASSERT_EQ(pixels[i], 0xDEADBEEFu) << n;
            ASSERT_EQ(pixels[pixels.size() - 1 - i], 0xDEADBEEFu) << n;
        }
        EXPECT_LE(layout.labels.size(), QorTimeBar::kMaxLabels);
    }
}

TEST(QorTimeBarMouse, ALeftPressMapsToAFrameOfTheWindow) {
    // The positions -0.97 to 0.97 cover frames 10 to 60, and those outside are held at the ends.
    // The result is a whole frame: -0.5 gives 10 + 0.47 / 1.94 x 50 = 22.1, so 22.
    const struct {
        double u;
        double frame;
    } cases[] = {{-0.99, 10}, {-0.97, 10}, {0.98, 60}, {0.0, 35}, {-0.5, 22}, {0.97, 60}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(QorTimeBar::TimeAtU(c.u, 10, 60), c.frame) << c.u;
}

TEST(QorTimeBarMouse, OnlyAColumnInsideTheBarCounts) {
    double u = 5;
    // Both edge columns, 4 and 404, are outside. Between them the column maps to -1 to 1: column 5
    // gives 1 / 400 x 2 - 1 = -0.995.
    EXPECT_FALSE(QorTimeBar::PointerToU(4, 4, 404, u));
    EXPECT_FALSE(QorTimeBar::PointerToU(404, 4, 404, u));
    ASSERT_TRUE(QorTimeBar::PointerToU(204, 4, 404, u));
    EXPECT_DOUBLE_EQ(u, 0.0);
    ASSERT_TRUE(QorTimeBar::PointerToU(5, 4, 404, u));
    EXPECT_DOUBLE_EQ(u, -0.995);
}

TEST(QorTimeBarMouse, ARightPressZoomsAWideRangeAndShowsANarrowOneWhole) {
    double first = 0;
    double last = 0;
    // A range of 1000 gives a window of 100 around the pressed time. The ends may be off by up to
    // one frame, but the length is exact.
    QorTimeBar::ZoomAtU(0.0, 0, 1000, first, last);
    EXPECT_NEAR(first, 450, 1);
    EXPECT_NEAR(last, 550, 1);
    EXPECT_DOUBLE_EQ(last - first, 100);
    // Centred on the press, the window would begin before 0; it is moved inside and keeps its
    // length, as it is at the other end below.
    QorTimeBar::ZoomAtU(-0.99, 0, 1000, first, last);
    EXPECT_DOUBLE_EQ(first, 0);
    EXPECT_DOUBLE_EQ(last, 100);
    QorTimeBar::ZoomAtU(0.99, 0, 1000, first, last);
    EXPECT_DOUBLE_EQ(first, 900);
    EXPECT_DOUBLE_EQ(last, 1000);
    // A range of 80 is shorter than that window, so it is shown whole although the press is off
    // centre.
    QorTimeBar::ZoomAtU(0.3, 0, 80, first, last);
    EXPECT_DOUBLE_EQ(first, 0);
    EXPECT_DOUBLE_EQ(last, 80);
}

TEST(QorTimeBarWindow, AChangedRangeMovesTheWindowInside) {
    const struct {
        double start, end, first, last, wantFirst, wantLast;
    } cases[] = {
        {0, 1000, 10, 110, 10, 110},  // inside: unchanged
        {50, 1000, 10, 110, 50, 150}, // below the start
        {0, 80, 10, 110, 0, 80},      // beyond a short range's end
        {0, 500, 450, 550, 400, 500}, // beyond the end
    };
    for (const auto& c : cases) {
        double first = c.first;
        double last = c.last;
        // The window is moved with its length kept where it fits: 10 to 110 becomes 50 to 150, and
        // 450 to 550 becomes 400 to 500. In a range of 80 a length of 100 cannot fit, so the
        // window shrinks to the range.
        QorTimeBar::KeepWindowInside(c.start, c.end, first, last);
        EXPECT_DOUBLE_EQ(first, c.wantFirst) << c.start << " " << c.end;
        EXPECT_DOUBLE_EQ(last, c.wantLast) << c.start << " " << c.end;
    }
}

} // namespace
