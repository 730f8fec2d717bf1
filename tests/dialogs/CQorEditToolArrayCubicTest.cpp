// The cubic array dialog: incremental and total forms kept in step by the apply step, the mode
// radios that only choose which form is typed, "Reset" back to every column incremental, and the
// counts after the user declines a very large array.

#include "SceneToolDialogTestSupport.h"

#include "dialogs/scenetools/CQorEditToolArrayCubic.h"
#include "scenetools/QorToolArrayCubic.h"

#include <memory>

namespace {

using namespace tooldialogs_test;

// Incremental radio, total radio, the X edits of both forms, per column of the first dimension.
struct ColumnControls {
    // Used only to tell the columns apart in failure messages.
    const char* name;
    int32_t incrementalRadio;
    int32_t totalRadio;
    int32_t stepEdit;
    int32_t totalEdit;
};
// In each row exactly one of the two edits is enabled, depending on which of the two radios is
// checked.
constexpr ColumnControls kFirstDimension[] = {
    {"translation", 2883, 1463, 2880, 1008},
    {"rotation", 1464, 1449, 2887, 1208},
    {"scale", 1465, 1466, 2893, 1211},
};
// Nine radios of each form, for three columns in three dimensions. The first three of each list
// are the ones in kFirstDimension.
constexpr int32_t kIncrementalRadios[] = {2883, 1464, 1465, 2919, 1469, 1470, 2947, 1473, 1474};
constexpr int32_t kTotalRadios[] = {1463, 1449, 1466, 1467, 1450, 1471, 1472, 1451, 1475};

// Typing into a field applies the array at once and refreshes the other form, so the tests type
// one value and read the field beside it as well as the tool.
class CubicDialogTest : public ToolDialogFixture {
protected:
    CubicDialogTest() {
        Select({box});
        tool = std::make_unique<QorToolArrayCubic>(Context());
        dialog = std::make_unique<CQorEditToolArrayCubic>(*tool);
    }
    void SetUp() override { Show(*dialog); }
    // Destroys the dialog before the tool it refers to, so that the history can be read once both
    // are gone.
    void Finish() {
        dialog.reset();
        tool.reset();
    }
    // Every column incremental: its radio checked and only its incremental fields typed in.
    void ExpectAllIncremental() {
        for (int32_t id : kIncrementalRadios)
            EXPECT_TRUE(Checked(*dialog, id)) << id;
        for (int32_t id : kTotalRadios)
            EXPECT_FALSE(Checked(*dialog, id)) << id;
        for (const ColumnControls& c : kFirstDimension) {
            EXPECT_TRUE(Enabled(*dialog, c.stepEdit)) << c.name;
            EXPECT_FALSE(Enabled(*dialog, c.totalEdit)) << c.name;
        }
        // Samples from outside the first dimension: two fields that must be disabled and two that
        // must be enabled.
        EXPECT_FALSE(Enabled(*dialog, 1016));
        EXPECT_FALSE(Enabled(*dialog, 2946));
        EXPECT_TRUE(Enabled(*dialog, 2928));
        EXPECT_TRUE(Enabled(*dialog, 2937));
    }

    std::unique_ptr<QorToolArrayCubic> tool;
    std::unique_ptr<CQorEditToolArrayCubic> dialog;
};

// Scale multiplies from step to step, so the total is a power of the increment and not a product.
// Both are percentages and must be divided by 100 first: 50 over 3 steps is 0.5^3 = 0.125, shown
// as 12.5.
TEST(CubicArrayScale, TotalAndIncrementInPercent) {
    struct Case {
        double increment;
        int32_t n;
        double total;
    };
    // Besides plain powers, the rows cover the edges: 100 stays 100 for any n, n = 1 returns the
    // value itself, and 0 stays 0 in both directions.
    const Case cases[] = {{50.0, 3, 12.5}, {100.0, 7, 100.0}, {200.0, 2, 400.0}, {80.0, 1, 80.0}, {0.0, 4, 0.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CQorEditToolArrayCubic::ScaleTotal(c.increment, c.n), c.total) << c.increment << "^" << c.n;
        // The way back takes the n-th root, which is not exact in floating point, so a small
        // tolerance is allowed here.
        EXPECT_NEAR(CQorEditToolArrayCubic::ScaleIncrement(c.total, c.n), c.increment, 1e-12)
            << c.total << "^1/" << c.n;
    }
}

TEST_F(CubicDialogTest, OpensIncrementalWithTheDefaults) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Cubic Array Tool"));
    ExpectAllIncremental();
    EXPECT_EQ(Shown(*dialog, 2880), QStringLiteral("1"));
    EXPECT_EQ(Shown(*dialog, 1008), QStringLiteral("1"));
    EXPECT_EQ(Shown(*dialog, 2900), QStringLiteral("1"));
    EXPECT_EQ(Shown(*dialog, 2928), QStringLiteral("1"));
    EXPECT_EQ(Shown(*dialog, 2893), QStringLiteral("100"));
    EXPECT_EQ(Shown(*dialog, CQorEditToolArrayCubic::kTotalCountId), QStringLiteral("1"));
    EXPECT_EQ(SentBy(CQorEditToolArrayCubic::kSenderName),
              (std::vector<int32_t>{QOR_MESSAGE_UI_VIEW_UPDATE, QOR_MESSAGE_UI_XFORM_UPDATE}));
    // The total count of 1 is the box itself, so nothing is copied yet, although the opening
    // messages are sent.
    EXPECT_EQ(tool->GetCopies().GetCount(), 0);
}

TEST_F(CubicDialogTest, TranslationTotalFollowsTheIncrementAndBack) {
    Type(*dialog, 2880, "2");
    Type(*dialog, 1468, "5");
    // The total is the increment times the count: 2 * 5 = 10.
    EXPECT_EQ(Shown(*dialog, 1008), QStringLiteral("10"));
    EXPECT_EQ(tool->GetCopies().GetCount(), 4);
    // Taken before the click, so that an apply caused by the radio would show up as a longer list.
    const size_t sent = SentBy(CQorEditToolArrayCubic::kSenderName).size();
    Click(*dialog, 1463);
    // The radio only chooses the form: nothing is applied.
    EXPECT_EQ(SentBy(CQorEditToolArrayCubic::kSenderName).size(), sent);
    EXPECT_TRUE(Checked(*dialog, 1463));
    EXPECT_FALSE(Checked(*dialog, 2883));
    EXPECT_TRUE(Enabled(*dialog, 1008));
    EXPECT_FALSE(Enabled(*dialog, 2880));
    EXPECT_TRUE(Enabled(*dialog, 2855));
    EXPECT_FALSE(Enabled(*dialog, 2884));
    Type(*dialog, 1008, "20");
    // Typing the total works backwards: 20 / 5 = 4 per step.
    EXPECT_EQ(Shown(*dialog, 2880), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(tool->translationStep[0][0], 4.0);
    // The box itself is index 0, so the last of five stands at 4 * 4 = 16 and not at the total of
    // 20.
    EXPECT_NEAR(Translation(Find("Box_4_0_0")).x, 16.0, 1e-9);
}

TEST_F(CubicDialogTest, ScaleTotalIsThePowerOfTheIncrement) {
    Type(*dialog, 2893, "50");
    Type(*dialog, 1468, "3");
    EXPECT_EQ(Shown(*dialog, 1211), QStringLiteral("12.5"));
    Click(*dialog, 1466);
    Type(*dialog, 1211, "100");
    // A total of 100 percent has the root 1 for any count, so the increment returns to 100.
    EXPECT_EQ(Shown(*dialog, 2893), QStringLiteral("100"));
}

TEST_F(CubicDialogTest, TotalCountIsTheProductOfTheCounts) {
    Type(*dialog, 1468, "3");
    Type(*dialog, 1851, "4");
    Type(*dialog, 1852, "2");
    EXPECT_EQ(Shown(*dialog, CQorEditToolArrayCubic::kTotalCountId), QStringLiteral("24"));
    // 3 * 4 * 2 = 24 places, one of which is the box itself.
    EXPECT_EQ(tool->GetCopies().GetCount(), 23);
    // A count beyond the range is clamped by the field.
    Type(*dialog, 1852, "0");
    EXPECT_EQ(Shown(*dialog, 1852), QStringLiteral("1"));
    // The cleared dimension counts as 1 and not 0, so the product is 3 * 4 * 1 = 12.
    EXPECT_EQ(Shown(*dialog, CQorEditToolArrayCubic::kTotalCountId), QStringLiteral("12"));
}

TEST_F(CubicDialogTest, ResetPutsEveryColumnBackToIncremental) {
    // Switches all three columns of the first dimension and two radios from the others, so Reset
    // has something to put back in each part.
    for (int32_t id : {1463, 1449, 1466, 1471, 1472})
        Click(*dialog, id);
    Type(*dialog, 1468, "4");
    Type(*dialog, 1008, "12");
    // 12 / 4 = 3 shows that the total form was really in use before Reset.
    ASSERT_EQ(Shown(*dialog, 2880), QStringLiteral("3"));
    Click(*dialog, CQorEditToolDialog::kResetId);
    ExpectAllIncremental();
    EXPECT_EQ(Shown(*dialog, 2880), QStringLiteral("1"));
    EXPECT_EQ(Shown(*dialog, 1008), QStringLiteral("1"));
    EXPECT_EQ(Shown(*dialog, 1468), QStringLiteral("1"));
    EXPECT_EQ(tool->GetCopies().GetCount(), 0);
}

TEST_F(CubicDialogTest, DecliningAVeryLargeArrayKeepsTheCountsItHas) {
    Type(*dialog, 1852, "2");
    // 2 * 100 = 200 places is still accepted without a question; the next count raises it to 2 *
    // 100 * 100 = 20000, which is 19999 copies.
    Type(*dialog, 1468, "100");
    ASSERT_EQ(tool->GetCopies().GetCount(), 199);
    const size_t asked = prompts.Messages().size();
    // Queued before typing, because the question comes up while the typed count is being applied.
    prompts.QueueAnswer(QorPromptAnswer::kNo);
    Type(*dialog, 1851, "100");
    ASSERT_EQ(prompts.Messages().size(), asked + 1);
    EXPECT_EQ(prompts.Messages().back().text, "This makes 19999 copies of the node. Continue?");
    // The refused count is taken back in the field as well as in the tool, so the two agree and
    // the 199 earlier copies stay.
    EXPECT_EQ(Shown(*dialog, 1851), QStringLiteral("1"));
    EXPECT_EQ(Shown(*dialog, CQorEditToolArrayCubic::kTotalCountId), QStringLiteral("200"));
    EXPECT_EQ(tool->GetCopies().GetCount(), 199);
    EXPECT_EQ(tool->count[1], 1);
}

TEST_F(CubicDialogTest, CancelRemovesTheArrayAndOkKeepsOneStep) {
    Type(*dialog, 1468, "3");
    // The name holds the index in each dimension, from 0, so a first count of 3 ends at Box_2_0_0.
    ASSERT_NE(Find("Box_2_0_0"), nullptr);
    Click(*dialog, CQorEditToolDialog::kCancelId);
    EXPECT_EQ(Find("Box_2_0_0"), nullptr);
    Finish();
    EXPECT_EQ(Undos(), 0);

    // A new tool and dialog on the selection that is still there, since Finish destroyed the first
    // pair.
    tool = std::make_unique<QorToolArrayCubic>(Context());
    dialog = std::make_unique<CQorEditToolArrayCubic>(*tool);
    Show(*dialog);
    Type(*dialog, 1851, "2");
    Click(*dialog, CQorEditToolDialog::kOkId);
    Finish();
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Array (Cubic)"});
    // 1851 is the count of the second dimension, so the one copy differs in the middle index.
    EXPECT_NE(Find("Box_0_1_0"), nullptr);
}

} // namespace
