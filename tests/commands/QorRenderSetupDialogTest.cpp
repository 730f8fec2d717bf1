/*
 * Checks the word that opens the render setup dialog, and the rules that the dialog's model
 * applies to render settings and photon maps. The word is run through the command fixture with a
 * counting dialog installed in place of the real one. The model tests need neither a dialog nor a
 * scene: they fill a settings or map object with chosen values, call one static function on it and
 * read the fields back. The expected numbers are therefore the limits and presets themselves, and
 * a change to one in the model has to be made here too.
 */
#include "commands/CommandsTestSupport.h"
#include "commands/QorRenderSetupDialog.h"
#include "commands/QorRenderSetupDialogModel.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderSettings.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using SetupModel = QorRenderSetupDialogModel;

// Stands in for the dialog: it counts the calls and shows nothing, so the word can run without a
// window.
class RecordingSetup : public QorRenderSetupDialog {
public:
    void Run() override { ++runs; }
    int runs = 0;
};

// Puts the recording dialog in place for the length of one test. The installed dialog is shared
// state, so each test has to hand back what it found.
class SetupRenderWord : public CommandsFixture {
protected:
    // Install returns the dialog that was there before. `dialog` is declared ahead of `previous_`
    // and so is already constructed when its address is passed on here.
    SetupRenderWord() : previous_(QorRenderSetupDialog::Install(&dialog)) {}
    // Runs before the members are destroyed, so no pointer to the dead `dialog` stays installed.
    // It also restores the earlier one after a test has installed null.
    ~SetupRenderWord() override { QorRenderSetupDialog::Install(previous_); }

    RecordingSetup dialog;

private:
    // Not owned, only kept to be put back.
    QorRenderSetupDialog* previous_;
};

TEST_F(SetupRenderWord, OpensTheDialogExceptInATestRun) {
    const commands_test::Outcome outcome = Run("setuprender");
    EXPECT_TRUE(outcome.done) << outcome.text;
    EXPECT_EQ(dialog.runs, 1);
    // In a test run the word reports success but must not open the dialog, so the count stays at
    // 1.
    EXPECT_TRUE(Test("setuprender").done);
    EXPECT_EQ(dialog.runs, 1);
    // Without a factory the word opens nothing and still succeeds.
    QorRenderSetupDialog::Install(nullptr);
    EXPECT_TRUE(Run("setuprender").done);
    EXPECT_EQ(dialog.runs, 1);
}

// The values each quality preset sets; anything else stays.
TEST(QorRenderSetupDialogModel, PresetsSetTheirQualityAndCustomSetsNothing) {
    // Holds only what differs between the presets. Values that all three share, such as one
    // minimum sample and no blur, are checked directly in the loop.
    struct Row {
        int32_t maxSamples, maxLevel;
        double contrast;
        bool enable, shadows, soft, secondary;
        int32_t maxRays;
        bool media, focus, motion, post;
    };
    // Preset 0 is the custom one and has no row, so preset 1 is found at index 0.
    const Row rows[3] = {
        {1, 3, 0.5, false, false, false, false, 3, false, false, false, false},
        {3, 3, 0.3, true, true, false, true, 4, false, false, false, false},
        {4, 5, 0.1, true, true, true, true, 8, true, true, true, true},
    };
    for (int preset = 1; preset <= 3; ++preset) {
        SCOPED_TRACE(SetupModel::kPresetNames[preset]);
        QorRenderSettings s;
        // The opposite of every preset value, and fields no preset touches.
        s.SetAAMinSamples(7);
        s.SetAABlur(0.5);
        s.SetAAJitter(false);
        s.SetAARecursive(true);
        s.SetGI(true);
        s.SetFog(true);
        // Width and glow size belong to no preset, and these unusual values show that they are
        // left alone.
        s.SetWidth(999);
        s.SetGlowSize(9.0);
        SetupModel::ApplyPreset(preset, s);
        const Row& r = rows[preset - 1];
        EXPECT_EQ(s.GetAAMinSamples(), 1);
        EXPECT_EQ(s.GetAAMaxSamples(), r.maxSamples);
        EXPECT_EQ(s.GetAAMaxLevel(), r.maxLevel);
        EXPECT_DOUBLE_EQ(s.GetAAContrast(), r.contrast);
        EXPECT_EQ(s.GetAABlur(), 0.0);
        EXPECT_EQ(s.GetAAEnable(), r.enable);
        EXPECT_TRUE(s.GetAAJitter());
        EXPECT_FALSE(s.GetAARecursive());
        EXPECT_EQ(s.GetShadows(), r.shadows);
        EXPECT_EQ(s.GetSoftShadows(), r.soft);
        EXPECT_EQ(s.GetSecondaryRays(), r.secondary);
        EXPECT_EQ(s.GetMaxRays(), r.maxRays);
        EXPECT_FALSE(s.GetGI());
        EXPECT_EQ(s.GetMedia(), r.media);
        EXPECT_EQ(s.GetFocusBlur(), r.focus);
        EXPECT_EQ(s.GetMotionBlur(), r.motion);
        EXPECT_FALSE(s.GetFog());
        EXPECT_EQ(s.GetPostProcessing(), r.post);
        EXPECT_EQ(s.GetWidth(), 999);
        EXPECT_EQ(s.GetGlowSize(), 9.0);
    }
    // No preset sets 29 rays, so a custom choice that applied any of them would show.
    QorRenderSettings custom;
    custom.SetMaxRays(29);
    SetupModel::ApplyPreset(0, custom);
    EXPECT_EQ(custom.GetMaxRays(), 29);
}

// The width is held to 4 to 4096 and the region to the columns of the picture, of which the last
// is the width less one: with width 320, an end column of 400 becomes 319. A start after the end
// is not swapped but opens the region to the full row, so 200 to 100 becomes 0 to 319.
TEST(QorRenderSetupDialogModel, ResolutionLimits) {
    struct Case {
        const char* name;
        int32_t width, startColumn, endColumn;
        int32_t wantWidth, wantStart, wantEnd;
    };
    const Case cases[] = {
        {"width 2 gives 4", 2, 0, 1, 4, 0, 1},
        {"width 5000 gives 4096", 5000, 0, 10, 4096, 0, 10},
        {"end column past the width", 320, 0, 400, 320, 0, 319},
        {"start after end takes the whole row", 320, 200, 100, 320, 0, 319},
        {"negative start", 320, -5, 10, 320, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QorRenderSettings s;
        s.SetWidth(c.width);
        s.SetRegion(true, c.startColumn, 0, c.endColumn, 10);
        SetupModel::ApplyResolutionLimits(s);
        EXPECT_EQ(s.GetWidth(), c.wantWidth);
        EXPECT_EQ(s.GetRegionStartColumn(), c.wantStart);
        EXPECT_EQ(s.GetRegionEndColumn(), c.wantEnd);
        // Correcting the columns must not switch the region off.
        EXPECT_TRUE(s.GetRegionEnabled());
    }
    QorRenderSettings s;
    s.SetHeight(240);
    // Rows follow the same rule, even while the region is disabled: 300 to 240 in a picture of 240
    // rows becomes 0 to 239.
    s.SetRegion(false, 0, 300, 0, 240);
    // When the two sample counts cross, the minimum wins and the maximum is raised to it, here
    // from 2 to 5.
    s.SetAAMinSamples(5);
    s.SetAAMaxSamples(2);
    s.SetAAContrast(0.0);
    s.SetAAMaxLevel(20);
    s.SetAABlur(-1.0);
    s.SetGamma(50.0);
    SetupModel::ApplyResolutionLimits(s);
    EXPECT_EQ(s.GetRegionStartRow(), 0);
    EXPECT_EQ(s.GetRegionEndRow(), 239);
    EXPECT_EQ(s.GetAAMinSamples(), 5);
    EXPECT_EQ(s.GetAAMaxSamples(), 5);
    EXPECT_DOUBLE_EQ(s.GetAAContrast(), 0.01);
    EXPECT_EQ(s.GetAAMaxLevel(), 8);
    EXPECT_EQ(s.GetAABlur(), 0.0);
    EXPECT_EQ(s.GetGamma(), 10.0);
}

// The ranges other parts of the renderer rely on: ray depth and the mesh search structures.
TEST(QorRenderSetupDialogModel, OptionsLimitsHoldTheRendererRanges) {
    QorRenderSettings low;
    low.SetMaxRays(-3);
    low.SetGlowSize(-1.0);
    low.SetGlowIntensity(-2.0);
    low.SetGlowSourceColor(-1.0);
    low.SetBoundingThreshold(0);
    low.SetAccelerationThreshold(-4);
    low.SetGridSizeRatio(0.5);
    low.SetMinGridSize(0);
    low.SetMaxGridSize(0);
    // The leaf size has a floor of 4, unlike the other counts here, which stop at 1 or 0.
    low.SetKdLeafSize(1);
    low.SetKdDepthLimit(0);
    SetupModel::ApplyOptionsLimits(low);
    EXPECT_EQ(low.GetMaxRays(), 0);
    EXPECT_EQ(low.GetGlowSize(), 0.0);
    EXPECT_EQ(low.GetGlowIntensity(), 0.0);
    EXPECT_EQ(low.GetGlowSourceColor(), 0.0);
    EXPECT_EQ(low.GetBoundingThreshold(), 1);
    EXPECT_EQ(low.GetAccelerationThreshold(), 1);
    EXPECT_EQ(low.GetGridSizeRatio(), 1.0);
    EXPECT_EQ(low.GetMinGridSize(), 1);
    EXPECT_EQ(low.GetMaxGridSize(), 1);
    EXPECT_EQ(low.GetKdLeafSize(), 4);
    EXPECT_EQ(low.GetKdDepthLimit(), 1);

    QorRenderSettings high;
    high.SetMaxRays(33);
    high.SetGlowSize(500.0);
    // Glow intensity has a floor but is not cut at a million, and a leaf size of 5000 likewise
    // passes unchanged.
    high.SetGlowIntensity(1e6);
    high.SetGlowSourceColor(101.0);
    high.SetGridSizeRatio(250.0);
    high.SetMinGridSize(200);
    high.SetMaxGridSize(100);
    high.SetKdLeafSize(5000);
    high.SetKdDepthLimit(40);
    SetupModel::ApplyOptionsLimits(high);
    EXPECT_EQ(high.GetMaxRays(), 32);
    EXPECT_EQ(high.GetGlowSize(), 128.0);
    EXPECT_EQ(high.GetGlowIntensity(), 1e6);
    EXPECT_EQ(high.GetGlowSourceColor(), 100.0);
    EXPECT_EQ(high.GetGridSizeRatio(), 100.0);
    // The minimum is held alone; the maximum stays as typed.
    EXPECT_EQ(high.GetMinGridSize(), 128);
    EXPECT_EQ(high.GetMaxGridSize(), 100);
    EXPECT_EQ(high.GetKdLeafSize(), 5000);
    EXPECT_EQ(high.GetKdDepthLimit(), 32);

    // The limit itself is allowed: 32 stays, while 33 above was cut to 32.
    QorRenderSettings inside;
    inside.SetMaxRays(32);
    SetupModel::ApplyOptionsLimits(inside);
    EXPECT_EQ(inside.GetMaxRays(), 32);
}

TEST(QorRenderSetupDialogModel, PhotonMapLimitsAndAreaChoices) {
    QorGlobalMap global;
    global.searchcount = 3;
    global.searchradius = -1.0;
    global.lightiterations = 99;
    global.cooef = 1e9;
    global.searchdensity = 2000.0;
    SetupModel::ApplyMapLimits(global);
    EXPECT_EQ(global.searchcount, 16);
    EXPECT_EQ(global.searchradius, 0.0);
    EXPECT_EQ(global.lightiterations, 32);
    EXPECT_EQ(global.cooef, 10000.0);
    EXPECT_EQ(global.searchdensity, 1000.0);
    // A second call is needed because one value can test only one end of the range, which runs
    // from 16 to 4000.
    global.searchcount = 5000;
    SetupModel::ApplyMapLimits(global);
    EXPECT_EQ(global.searchcount, 4000);

    // Fixed wins over convex; the media map knows no convex hull.
    QorMediaMap media;
    // The flags are given to both map types, each with its own expected choice. With convex alone
    // set, the global map answers convex hull and the media map radial.
    struct Case {
        uint8_t convex, fixed;
        int global, media;
    } cases[] = {{0, 0, SetupModel::kRadial, SetupModel::kRadial},
                 {1, 0, SetupModel::kConvexHull, SetupModel::kRadial},
                 {0, 1, SetupModel::kFixed, SetupModel::kFixed},
                 {1, 1, SetupModel::kFixed, SetupModel::kFixed}};
    for (const Case& c : cases) {
        global.convex = media.convex = c.convex;
        global.fixed = media.fixed = c.fixed;
        EXPECT_EQ(SetupModel::GetAreaChoice(global), c.global);
        EXPECT_EQ(SetupModel::GetAreaChoice(media), c.media);
    }
    // The loop starts with both flags set by the last case, so choosing radial has to clear both.
    // The flags are read directly as well, because a convex flag left on beside fixed would not
    // show in the choice.
    for (int choice : {SetupModel::kRadial, SetupModel::kConvexHull, SetupModel::kFixed}) {
        SetupModel::SetAreaChoice(global, choice);
        EXPECT_EQ(SetupModel::GetAreaChoice(global), choice);
        EXPECT_EQ(global.convex, choice == SetupModel::kConvexHull ? 1 : 0);
        EXPECT_EQ(global.fixed, choice == SetupModel::kFixed ? 1 : 0);
    }
}

// A size is recognised only when width and height both match: 720 by 480 is preset 4, but 720 by
// 481 is none and gives -1. Asking for preset 7 leaves the height as it was.
TEST(QorRenderSetupDialogModel, SizePresets) {
    QorRenderSettings s;
    SetupModel::ApplySizePreset(4, s);
    EXPECT_EQ(s.GetWidth(), 720);
    EXPECT_EQ(s.GetHeight(), 480);
    EXPECT_EQ(SetupModel::SizePresetOf(s), 4);
    s.SetHeight(481);
    EXPECT_EQ(SetupModel::SizePresetOf(s), -1);
    SetupModel::ApplySizePreset(7, s);
    EXPECT_EQ(s.GetHeight(), 481);
}

} // namespace
