// The animation editor's curve view rendered into a fixed-size buffer: mapping, grid and labels,
// the spacing and label tables, curves, keys and handles with their hit records, the time bar.

#include "raster/QorCurveView.h"

#include "core/QorController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::unique_ptr<QorController> Track(std::vector<QorControllerKey> keys) {
    auto track = std::make_unique<QorController>("Track", QorController::kTypeDouble, 0, 0, nullptr, 1.0f, 0.0f, 0.0f,
                                                 1.0f, -1e6, 1e6, 0.0);
    for (const QorControllerKey& key : keys)
        track->InsertKey(key);
    return track;
}

// The rasteriser's pixel of a colour: each component × 254, truncated.
uint32_t Drawn(const QorColor& c) {
    const auto byte = [](float v) { return static_cast<uint32_t>(v * 254.0f); };
    return 0xFF000000u | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// A colour blended over a pixel by a share of coverage, as the coverage rasteriser does it.
uint32_t Blended(uint32_t under, const QorColor& over, double coverage) {
    const uint32_t top = Drawn(over);
    uint32_t result = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double old = (under >> shift) & 0xFFu;
        const double colour = (top >> shift) & 0xFFu;
        result |= (static_cast<uint32_t>(old * (1.0 - coverage) + colour * coverage) & 0xFFu) << shift;
    }
    return result;
}

class CurveView : public testing::Test {
protected:
    void Render(std::vector<QorCurveView::Channel> channels = {}, double time = 0.0) {
        view.Render(400, 200, grid, display, colors, selection, channels, time);
    }
    uint32_t Pixel(int x, int y) const { return view.GetPixels()[static_cast<size_t>(y) * 400 + x]; }
    std::vector<int> ColumnsOf(int row, const QorColor& color) const { return ColumnsOf(row, Drawn(color)); }
    std::vector<int> ColumnsOf(int row, uint32_t pixel) const {
        std::vector<int> columns;
        for (int x = 0; x < 400; ++x) {
            if (Pixel(x, row) == pixel)
                columns.push_back(x);
        }
        return columns;
    }
    std::vector<int> RowsOf(int column, uint32_t pixel) const {
        std::vector<int> rows;
        for (int y = 0; y < 200; ++y) {
            if (Pixel(column, y) == pixel)
                rows.push_back(y);
        }
        return rows;
    }
    uint32_t Background() const { return colors.background.ToARGB(); }
    // Only the channels: no grid, labels, time bar or handles.
    void ChannelsOnly() {
        display.showGrid = false;
        display.showCoordinates = false;
        display.tangents = QorCurveView::kTangentsNever;
    }
    int Count(int32_t kind) const {
        int n = 0;
        for (const QorCurveView::HitRecord& hit : view.GetHits())
            n += hit.kind == kind ? 1 : 0;
        return n;
    }

    QorCurveView view;
    QorCurveView::Grid grid;
    QorCurveView::Display display;
    QorCurveView::Colors colors;
    QorCurveView::Selection selection;
};

TEST(CurveViewTables, SpacingRoundsUpToTheNextStep) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {-3, 1},         {0, 1},           {1, 1},          {2, 5},        {3, 5},         {5, 5},
        {6, 10},         {10, 10},         {11, 50},        {50, 50},      {99, 100},      {100, 100},
        {101, 500},      {999, 1000},      {4999, 5000},    {9999, 10000}, {49999, 50000}, {50000, 50000},
        {99999, 100000}, {100000, 100000}, {250000, 250000}};
    for (const auto& [n, spacing] : cases)
        EXPECT_EQ(QorCurveView::Spacing(n), spacing) << n;
}

TEST(CurveViewTables, LabelTexts) {
    const std::vector<std::pair<double, std::string>> cases = {
        {10.0, "10.0"},   {-0.5, "-0.5"},         {0.25, "0.25"},
        {1e6, "1e+06"},   {0.0, "0.0"},           {0.0004, "0.0"},
        {2.0004, "2.0"},  {123456.0, "123456.0"}, {1234567.0, "1.23457e+06"},
        {-20.0, "-20.0"}, {0.3333333, "0.333"},   {2.5e7, "2.5e+07"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(QorCurveView::LabelText(value), text) << value;
}

TEST_F(CurveView, DefaultMappingOfA400PixelView) {
    Render();
    double t = 0.0;
    double v = 0.0;
    view.ClientToWorld(0, 100, t, v);
    EXPECT_DOUBLE_EQ(t, 0.0);
    EXPECT_DOUBLE_EQ(v, 0.0);
    view.ClientToWorld(400, 0, t, v);
    EXPECT_DOUBLE_EQ(t, 20.0);
    EXPECT_DOUBLE_EQ(v, 5.0);
    double x = 0.0;
    double y = 0.0;
    view.WorldToView(0.0, 0.0, x, y);
    EXPECT_DOUBLE_EQ(x, -1.0);
    EXPECT_EQ(view.ViewToColumn(x), 0);
    view.WorldDeltaToView(1.0, 1.0, x, y);
    EXPECT_DOUBLE_EQ(x * 200, 20.0);
    view.PixelDeltaToWorld(20, 40, t, v);
    EXPECT_DOUBLE_EQ(t, 1.0);
    EXPECT_DOUBLE_EQ(v, 2.0);
}

TEST_F(CurveView, GridEveryTwentyPixelsNoSubGridLabelsEveryFive) {
    Render({}, -100.0);
    // Row 10 lies between two horizontal grid lines. Every vertical one falls on a pixel boundary
    // (time n at pixel 20 n) and covers the two columns beside it by half; the one at the left edge
    // (time 0) lies beyond the rasteriser's ±0.99 clip of vertical lines.
    const uint32_t half = Blended(Background(), colors.secondaryAxes, 0.5);
    std::vector<int> expected;
    for (int n = 1; n < 20; ++n) {
        expected.push_back(20 * n - 1);
        expected.push_back(20 * n);
    }
    std::vector<int> drawn;
    for (int x = 0; x < 400; ++x) {
        if (Pixel(x, 10) == Background())
            continue;
        drawn.push_back(x);
        // Half covered, give or take the rounding of a position computed from the step.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>(Pixel(x, 10) >> shift & 0xFFu), static_cast<int>(half >> shift & 0xFFu), 1)
                << x;
    }
    // Nothing else on the row: no sub-grid.
    EXPECT_EQ(drawn, expected);

    std::vector<std::pair<int, std::string>> timeLabels;
    std::set<std::string> valueLabels;
    for (const QorCurveView::Label& label : view.GetLabels()) {
        if (label.y == 200 - 12 && label.centred)
            timeLabels.emplace_back(label.x, label.text);
        else
            valueLabels.insert(label.text);
    }
    EXPECT_EQ(timeLabels,
              (std::vector<std::pair<int, std::string>>{{0, "0.0"}, {100, "5.0"}, {200, "10.0"}, {300, "15.0"}}));
    // Values on every grid line (64 / 40 → Spacing(1)), 20 pixels apart.
    EXPECT_EQ(valueLabels,
              (std::set<std::string>{"-5.0", "-4.0", "-3.0", "-2.0", "-1.0", "0.0", "1.0", "2.0", "3.0", "4.0"}));
}

TEST_F(CurveView, PrimaryAxesThroughTimeAndValueZero) {
    view.originTime = 5.0;
    view.originValue = 2.0;
    Render({}, -100.0);
    // Time 0 on the boundary at pixel 100, 3 pixels wide: two columns wholly covered and half of
    // each neighbour.
    EXPECT_EQ(ColumnsOf(10, colors.primaryAxes), (std::vector<int>{99, 100}));
    EXPECT_EQ(Pixel(101, 10), Blended(Background(), colors.primaryAxes, 0.5));
    // Value 0 is 40 pixels below the centre: the boundary at row 140.
    EXPECT_EQ(RowsOf(10, Drawn(colors.primaryAxes)), (std::vector<int>{139, 140}));
}

TEST_F(CurveView, SubGridOnceItsLinesAreFarEnoughApart) {
    view.scaleTime = 0.01;
    view.scaleValue = 0.01;
    Render({}, -100.0);
    // Sub-grid lines every 10 pixels between the grid lines every 100, dotted one row in three.
    for (int column : {29, 30, 49, 50}) {
        int lit = 0;
        for (int row = 10; row < 13; ++row)
            lit += Pixel(column, row) != Background() ? 1 : 0;
        EXPECT_EQ(lit, 1) << column;
    }
}

// The time bar (gap 1) and the sub-grid (gap 2) are dashed: along the line only one row in gap + 1
// is lit, counted from the bottom row.
TEST_F(CurveView, DashedLinesLightOneRowInGapPlusOne) {
    struct Case {
        const char* what;
        double scaleTime;
        double valueStep;
        double time;
        int column;
        // The lit pixel of the line.
        uint32_t pixel;
        int period;
    };
    const std::vector<Case> cases = {
        // t = 7 on the boundary at pixel 140, 3 pixels wide: columns 139 and 140 wholly covered.
        {"time bar", 0.05, 1.0, 7.0, 139, Drawn(colors.timeBar), 2},
        // A sub-grid line on the boundary at pixel 30 covers column 29 by half; a value step of
        // 1000 leaves only the horizontal lines through value 0 (rows 98 to 101).
        {"sub-grid", 0.01, 1000.0, -100.0, 29, Blended(Background(), colors.subdivisionAxes, 0.5), 3},
    };
    for (const Case& c : cases) {
        view.scaleTime = c.scaleTime;
        grid.valueStep = c.valueStep;
        Render({}, c.time);
        std::vector<int> expected;
        for (int y = 199; y >= 0; y -= c.period) {
            if (c.period == 2 || y < 97 || y > 102)
                expected.insert(expected.begin(), y);
        }
        std::vector<int> lit = RowsOf(c.column, c.pixel);
        if (c.period != 2)
            lit.erase(std::remove_if(lit.begin(), lit.end(), [](int y) { return y >= 97 && y <= 102; }), lit.end());
        EXPECT_EQ(lit, expected) << c.what;
        if (c.period != 2) {
            // Between the lit rows the background shows.
            for (int y = 0; y < 97; ++y)
                EXPECT_EQ(Pixel(c.column, y) == Background(), (199 - y) % 3 != 0) << c.what << " " << y;
        }
    }
}

// Keys are soft squares of 5 pixels: wholly covered pixels inside, and a row or column of partly
// covered ones on each side that the key's position leaves half a pixel off the grid.
TEST_F(CurveView, KeysAreSquaresBlendedAtTheirEdges) {
    ChannelsOnly();
    struct Case {
        float time;
        double value;
        int whole;
        int partial;
    };
    for (const Case& c : {Case{10.0f, 0.0, 25, 0}, Case{10.0f, 0.025, 20, 10}, Case{10.025f, 0.0, 20, 10},
                          Case{10.025f, 0.025, 16, 20}}) {
        const auto track = Track({QorControllerKey(c.time, c.value)});
        Render({{{QorChannelHandle::kNode, 1, -1, -1, 0}, track.get()}}, -100.0);
        int whole = 0;
        int partial = 0;
        int left = 400;
        int right = -1;
        int top = 200;
        int bottom = -1;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 400; ++x) {
                if (Pixel(x, y) == Drawn(colors.keys)) {
                    ++whole;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                } else if (Pixel(x, y) != Background()) {
                    ++partial;
                }
            }
        }
        EXPECT_EQ(whole, c.whole) << c.time << " " << c.value;
        EXPECT_EQ(partial, c.partial) << c.time << " " << c.value;
        // Around the key's pixel (200, 100).
        EXPECT_GE(left, 196);
        EXPECT_LE(right, 202);
        EXPECT_GE(top, 96);
        EXPECT_LE(bottom, 102);
    }
}

// A curve is an anti-aliased line one pixel wide: a flat one on a pixel boundary shares itself
// between the two rows beside it; a rising one touches a few pixels in each column near its value,
// and most of them only in part.
TEST_F(CurveView, CurvesAreThinAntiAliasedLines) {
    ChannelsOnly();
    display.keys = QorCurveView::kKeysNever;
    const QorColor red(1.0f, 0.0f, 0.0f, 1.0f);
    const auto flat = Track({QorControllerKey(0.0f, 0.0), QorControllerKey(20.0f, 0.0)});
    Render({{{QorChannelHandle::kNode, 1, -1, -1, 0}, flat.get()}}, -100.0);
    const uint32_t background = Background();
    const auto redOf = [](uint32_t pixel) { return static_cast<int>(pixel >> 16 & 0xFFu); };
    for (int x = 5; x < 395; ++x) {
        EXPECT_EQ(Pixel(x, 99), Pixel(x, 100)) << x;
        EXPECT_GT(redOf(Pixel(x, 100)), redOf(background)) << x;
        EXPECT_LT(redOf(Pixel(x, 100)), redOf(Drawn(red))) << x;
        EXPECT_EQ(Pixel(x, 98), background) << x;
        EXPECT_EQ(Pixel(x, 101), background) << x;
    }

    // Rising 2 in 20: at column x (time x / 20) the curve's row is 100 - 20 × value.
    const auto rising = Track({QorControllerKey(0.0f, 0.0), QorControllerKey(20.0f, 2.0)});
    Render({{{QorChannelHandle::kNode, 1, -1, -1, 0}, rising.get()}}, -100.0);
    int touched = 0;
    int whole = 0;
    for (int x = 5; x < 395; ++x) {
        int inColumn = 0;
        for (int y = 0; y < 200; ++y) {
            if (Pixel(x, y) == background)
                continue;
            ++inColumn;
            whole += Pixel(x, y) == Drawn(red) ? 1 : 0;
            EXPECT_NEAR(y + 0.5, 100.0 - 20.0 * rising->EvaluateClamped((x + 0.5) / 20.0), 2.0) << x;
        }
        EXPECT_GE(inColumn, 1) << x;
        EXPECT_LE(inColumn, 3) << x;
        touched += inColumn;
    }
    EXPECT_LT(whole * 4, touched);
}

TEST_F(CurveView, BadGridStepsDrawNoGridAndEnd) {
    for (QorCurveView::Grid bad : {QorCurveView::Grid{0.0}, QorCurveView::Grid{1.0, -1.0}, QorCurveView::Grid{1e-9, 1.0}, QorCurveView::Grid{1.0, 1.0, 0, 10},
                           QorCurveView::Grid{1.0, 1.0, 10, -5}}) {
        grid = bad;
        Render({}, -100.0);
        EXPECT_TRUE(ColumnsOf(10, colors.secondaryAxes).empty());
        EXPECT_TRUE(view.GetLabels().empty());
        EXPECT_EQ(Pixel(200, 100), colors.background.ToARGB());
    }
}

TEST_F(CurveView, LabelsNeverExceedTheTable) {
    view.scaleTime = 1e-9;
    view.scaleValue = 1e-9;
    grid.timeStep = 1e-7;
    grid.valueStep = 1e-7;
    Render();
    EXPECT_LE(static_cast<int>(view.GetLabels().size()), QorCurveView::kMaxLabels);
}

TEST_F(CurveView, BackgroundFillsTheRest) {
    colors.background = QorColor(0.1f, 0.2f, 0.3f, 1.0f);
    Render({}, -100.0);
    EXPECT_EQ(Pixel(30, 10), colors.background.ToARGB());
    EXPECT_EQ(view.GetPixels().size(), 400u * 200u);
}

TEST_F(CurveView, TimeBarAtTheCurrentTime) {
    Render({}, 7.0);
    // t = 7 is column 140; the bar is dotted (every other row) and 3 pixels wide.
    const std::vector<int> at10 = ColumnsOf(10, colors.timeBar);
    const std::vector<int> at11 = ColumnsOf(11, colors.timeBar);
    const std::vector<int>& bar = at10.empty() ? at11 : at10;
    ASSERT_FALSE(bar.empty());
    EXPECT_NEAR(bar.front(), 140, 2);
    EXPECT_NEAR(bar.back(), 140, 2);
}

TEST_F(CurveView, OneKeyGivesOneKeyAndTwoHandles) {
    const auto track = Track({QorControllerKey(10.0f, 0.0, 1.0f, 1.0f)});
    const QorChannelHandle handle{QorChannelHandle::kXForm, 3, -1, -1, 0};
    selection = {QorCurveView::kSelectKey, handle, 0};
    Render({{handle, track.get()}});
    EXPECT_EQ(Count(QorCurveView::kHitKey), 1);
    EXPECT_EQ(Count(QorCurveView::kHitInTangent), 1);
    EXPECT_EQ(Count(QorCurveView::kHitOutTangent), 1);
    EXPECT_EQ(Count(QorCurveView::kHitCurve), 0);
    for (const QorCurveView::HitRecord& hit : view.GetHits()) {
        EXPECT_EQ(hit.channel, handle);
        EXPECT_EQ(hit.key, 0);
        if (hit.kind == QorCurveView::kHitInTangent) {
            EXPECT_LT(hit.x, 0.0);
        }
        if (hit.kind == QorCurveView::kHitOutTangent) {
            EXPECT_GT(hit.x, 0.0);
            EXPECT_GT(hit.y, 0.0);
            EXPECT_NEAR(std::hypot(hit.x, hit.y), 0.2, 1e-9);
        }
    }
    // A corner of the key's square (columns 197 to 201, rows 97 to 101), away from its handles' lines.
    EXPECT_EQ(Pixel(197, 97), Drawn(colors.selectedKeys));

    // Not active: no handles unless tangents are shown always.
    selection = {};
    Render({{handle, track.get()}});
    EXPECT_EQ(Count(QorCurveView::kHitInTangent), 0);
    display.tangents = QorCurveView::kTangentsAlways;
    Render({{handle, track.get()}});
    EXPECT_EQ(Count(QorCurveView::kHitKey), 1);
    EXPECT_EQ(Count(QorCurveView::kHitInTangent) + Count(QorCurveView::kHitOutTangent), 2);
    display.keys = QorCurveView::kKeysNever;
    display.tangents = QorCurveView::kTangentsNever;
    Render({{handle, track.get()}});
    EXPECT_TRUE(view.GetHits().empty());
}

TEST_F(CurveView, CurvePointsEverySampleAtLowQualityEverySecondAtMedium) {
    const auto track = Track({QorControllerKey(0.0f, 0.0), QorControllerKey(20.0f, 2.0)});
    const QorChannelHandle handle{QorChannelHandle::kEnvironment, -1, -1, -1, 1};
    for (const auto& [quality, spacing] : {std::pair{QorCurveView::kQualityLow, 0.05}, std::pair{QorCurveView::kQualityMedium, 0.04}}) {
        display.quality = quality;
        Render({{handle, track.get()}});
        std::vector<double> xs;
        for (const QorCurveView::HitRecord& hit : view.GetHits()) {
            if (hit.kind == QorCurveView::kHitCurve) {
                xs.push_back(hit.x);
                EXPECT_EQ(hit.key, 0);
            }
        }
        ASSERT_GT(xs.size(), 10u) << quality;
        for (size_t i = 1; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i] - xs[i - 1], spacing, 1e-9) << quality << " " << i;
        EXPECT_EQ(Count(QorCurveView::kHitKey), 2);
    }
    // The curve is blended in the track's colour through the middle of the view (t 10, v 1).
    bool reddened = false;
    for (int y = 78; y < 83; ++y)
        reddened = reddened || (Pixel(200, y) >> 16 & 0xFFu) > (Background() >> 16 & 0xFFu);
    EXPECT_TRUE(reddened);
}

TEST_F(CurveView, ChannelsOutsideTheViewDrawAndRecordNothing) {
    const auto track = Track({QorControllerKey(100.0f, 0.0), QorControllerKey(120.0f, 2.0)});
    display.tangents = QorCurveView::kTangentsAlways;
    Render({{{QorChannelHandle::kNode, 1, -1, -1, 0}, track.get()}, {{QorChannelHandle::kNode, 2}, nullptr}});
    EXPECT_TRUE(view.GetHits().empty());
    // With infinity the curve spans the view, and the keys beyond the edge are still recorded.
    display.showInfinity = true;
    Render({{{QorChannelHandle::kNode, 1, -1, -1, 0}, track.get()}});
    EXPECT_EQ(Count(QorCurveView::kHitKey), 2);
}

TEST_F(CurveView, AZeroSizeKeepsThePreviousImage) {
    Render({}, 7.0);
    const std::vector<uint32_t> before = view.GetPixels();
    view.Render(0, 100, grid, display, colors, selection, {}, 3.0);
    EXPECT_EQ(view.GetPixels(), before);
    EXPECT_TRUE(view.GetLabels().empty());
    EXPECT_EQ(view.GetWidth(), 400);
}

} // namespace
