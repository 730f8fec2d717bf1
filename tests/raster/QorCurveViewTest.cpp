// The animation editor's curve view rendered into a fixed-size buffer: mapping, grid and labels,
// the spacing and label tables, curves, keys and handles with their hit records, the time bar.

#include "raster/QorCurveView.h"

#include "core/QorController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using View = QorCurveView;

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

class CurveView : public testing::Test {
protected:
    void Render(std::vector<View::Channel> channels = {}, double time = 0.0) {
        view.Render(400, 200, grid, display, colors, selection, channels, time);
    }
    uint32_t Pixel(int x, int y) const { return view.GetPixels()[static_cast<size_t>(y) * 400 + x]; }
    std::vector<int> ColumnsOf(int row, const QorColor& color) const {
        std::vector<int> columns;
        for (int x = 0; x < 400; ++x) {
            if (Pixel(x, row) == Drawn(color))
                columns.push_back(x);
        }
        return columns;
    }
    int Count(int32_t kind) const {
        int n = 0;
        for (const View::HitRecord& hit : view.GetHits())
            n += hit.kind == kind ? 1 : 0;
        return n;
    }

    View view;
    View::Grid grid;
    View::Display display;
    View::Colors colors;
    View::Selection selection;
};

TEST(CurveViewTables, SpacingRoundsUpToTheNextStep) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {-3, 1},         {0, 1},           {1, 1},          {2, 5},        {3, 5},         {5, 5},
        {6, 10},         {10, 10},         {11, 50},        {50, 50},      {99, 100},      {100, 100},
        {101, 500},      {999, 1000},      {4999, 5000},    {9999, 10000}, {49999, 50000}, {50000, 50000},
        {99999, 100000}, {100000, 100000}, {250000, 250000}};
    for (const auto& [n, spacing] : cases)
        EXPECT_EQ(View::Spacing(n), spacing) << n;
}

TEST(CurveViewTables, LabelTexts) {
    const std::vector<std::pair<double, std::string>> cases = {
        {10.0, "10.0"},   {-0.5, "-0.5"},         {0.25, "0.25"},
        {1e6, "1e+06"},   {0.0, "0.0"},           {0.0004, "0.0"},
        {2.0004, "2.0"},  {123456.0, "123456.0"}, {1234567.0, "1.23457e+06"},
        {-20.0, "-20.0"}, {0.3333333, "0.333"},   {2.5e7, "2.5e+07"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(View::LabelText(value), text) << value;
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
    // Row 10 lies between two horizontal grid lines.
    const std::vector<int> lines = ColumnsOf(10, colors.secondaryAxes);
    ASSERT_GE(lines.size(), 18u);
    // 20 pixels apart, give or take the rasteriser's rounding of a single line.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i] - lines[i - 1], 20, 1) << i;
    EXPECT_NEAR(lines.back() - lines.front(), 20 * static_cast<int>(lines.size() - 1), 1);
    EXPECT_TRUE(ColumnsOf(10, colors.subdivisionAxes).empty());
    EXPECT_EQ(Pixel(30, 10), colors.background.ToARGB());

    std::vector<std::pair<int, std::string>> timeLabels;
    std::set<std::string> valueLabels;
    for (const View::Label& label : view.GetLabels()) {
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
    // Time 0 at column 100, 3 pixels wide.
    const std::vector<int> axis = ColumnsOf(10, colors.primaryAxes);
    ASSERT_EQ(axis.size(), 3u);
    EXPECT_NEAR(axis[1], 100, 1);
    // Value 0 is 40 pixels below the centre: row 140.
    std::vector<int> rows;
    for (int y = 0; y < 200; ++y) {
        if (Pixel(10, y) == Drawn(colors.primaryAxes))
            rows.push_back(y);
    }
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NEAR(rows[1], 140, 1);
}

TEST_F(CurveView, SubGridOnceItsLinesAreFarEnoughApart) {
    view.scaleTime = 0.01;
    view.scaleValue = 0.01;
    Render({}, -100.0);
    // Dotted: one row in three.
    EXPECT_FALSE(ColumnsOf(10, colors.subdivisionAxes).empty() && ColumnsOf(11, colors.subdivisionAxes).empty() &&
                 ColumnsOf(12, colors.subdivisionAxes).empty());
}

TEST_F(CurveView, BadGridStepsDrawNoGridAndEnd) {
    for (View::Grid bad : {View::Grid{0.0}, View::Grid{1.0, -1.0}, View::Grid{1e-9, 1.0}, View::Grid{1.0, 1.0, 0, 10},
                           View::Grid{1.0, 1.0, 10, -5}}) {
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
    EXPECT_LE(static_cast<int>(view.GetLabels().size()), View::kMaxLabels);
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
    selection = {View::kSelectKey, handle, 0};
    Render({{handle, track.get()}});
    EXPECT_EQ(Count(View::kHitKey), 1);
    EXPECT_EQ(Count(View::kHitInTangent), 1);
    EXPECT_EQ(Count(View::kHitOutTangent), 1);
    EXPECT_EQ(Count(View::kHitCurve), 0);
    for (const View::HitRecord& hit : view.GetHits()) {
        EXPECT_EQ(hit.channel, handle);
        EXPECT_EQ(hit.key, 0);
        if (hit.kind == View::kHitInTangent) {
            EXPECT_LT(hit.x, 0.0);
        }
        if (hit.kind == View::kHitOutTangent) {
            EXPECT_GT(hit.x, 0.0);
            EXPECT_GT(hit.y, 0.0);
            EXPECT_NEAR(std::hypot(hit.x, hit.y), 0.2, 1e-9);
        }
    }
    EXPECT_EQ(Pixel(200, 100), Drawn(colors.selectedKeys));

    // Not active: no handles unless tangents are shown always.
    selection = {};
    Render({{handle, track.get()}});
    EXPECT_EQ(Count(View::kHitInTangent), 0);
    display.tangents = View::kTangentsAlways;
    Render({{handle, track.get()}});
    EXPECT_EQ(Count(View::kHitKey), 1);
    EXPECT_EQ(Count(View::kHitInTangent) + Count(View::kHitOutTangent), 2);
    display.keys = View::kKeysNever;
    display.tangents = View::kTangentsNever;
    Render({{handle, track.get()}});
    EXPECT_TRUE(view.GetHits().empty());
}

TEST_F(CurveView, CurvePointsEverySampleAtLowQualityEverySecondAtMedium) {
    const auto track = Track({QorControllerKey(0.0f, 0.0), QorControllerKey(20.0f, 2.0)});
    const QorChannelHandle handle{QorChannelHandle::kEnvironment, -1, -1, -1, 1};
    for (const auto& [quality, spacing] : {std::pair{View::kQualityLow, 0.05}, std::pair{View::kQualityMedium, 0.04}}) {
        display.quality = quality;
        Render({{handle, track.get()}});
        std::vector<double> xs;
        for (const View::HitRecord& hit : view.GetHits()) {
            if (hit.kind == View::kHitCurve) {
                xs.push_back(hit.x);
                EXPECT_EQ(hit.key, 0);
            }
        }
        ASSERT_GT(xs.size(), 10u) << quality;
        for (size_t i = 1; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i] - xs[i - 1], spacing, 1e-9) << quality << " " << i;
        EXPECT_EQ(Count(View::kHitKey), 2);
    }
    // The curve is drawn in the track's colour through the middle of the view (t 10, v 1).
    EXPECT_NE(ColumnsOf(80, QorColor(1.0f, 0.0f, 0.0f, 1.0f)).size(), 0u);
}

TEST_F(CurveView, ChannelsOutsideTheViewDrawAndRecordNothing) {
    const auto track = Track({QorControllerKey(100.0f, 0.0), QorControllerKey(120.0f, 2.0)});
    display.tangents = View::kTangentsAlways;
    Render({{{QorChannelHandle::kNode, 1, -1, -1, 0}, track.get()}, {{QorChannelHandle::kNode, 2}, nullptr}});
    EXPECT_TRUE(view.GetHits().empty());
    // With infinity the curve spans the view, and the keys beyond the edge are still recorded.
    display.showInfinity = true;
    Render({{{QorChannelHandle::kNode, 1, -1, -1, 0}, track.get()}});
    EXPECT_EQ(Count(View::kHitKey), 2);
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
