// The progress window: title and bar follow the fraction (clamped), Cancel only raises a flag.

#include "dialogs/debug/CQorEditProgressBar.h"

#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <limits>

namespace {

// One input with the two outputs it must give. The bar counts in thousandths, the title in whole
// percent.
struct FractionCase {
    double fraction;
    const char* title;
    int bar;
};

// The percentage is cut off, not rounded: 0.425 gives 42% with the bar at 425, and 0.999 still
// reads 99%, so 100% appears only for a whole.
TEST(CQorEditProgressBarTest, TitleAndBarFollowTheFractionClampedToOneWhole) {
    // Values outside 0 to 1 go to the nearer end. NaN compares false with any number, so it needs
    // handling of its own and must come out as 0.
    const FractionCase cases[] = {
        {0.0, "Export 0% Done", 0},
        {0.425, "Export 42% Done", 425},
        {0.999, "Export 99% Done", 999},
        {1.0, "Export 100% Done", 1000},
        {1.5, "Export 100% Done", 1000},
        {-0.2, "Export 0% Done", 0},
        {std::numeric_limits<double>::quiet_NaN(), "Export 0% Done", 0},
    };
    // One window serves the cases in turn, so the bar also has to go back down from 1000 to 0.
    CQorEditProgressBar dialog(QStringLiteral("Export"));
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.GetBar()->minimum(), 0);
    EXPECT_EQ(dialog.GetBar()->maximum(), 1000);
    for (const FractionCase& c : cases) {
        SCOPED_TRACE(c.title);
        dialog.SetFraction(c.fraction);
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
        EXPECT_EQ(dialog.GetBar()->value(), c.bar);
        EXPECT_GE(dialog.GetFraction(), 0.0);
        EXPECT_LE(dialog.GetFraction(), 1.0);
    }
}

TEST(CQorEditProgressBarTest, TextIsShownReadOnly) {
    CQorEditProgressBar dialog(QStringLiteral("Render"));
    dialog.SetText(QStringLiteral("Tracing photons"));
    EXPECT_EQ(dialog.GetMessageEdit()->text(), QStringLiteral("Tracing photons"));
    EXPECT_TRUE(dialog.GetMessageEdit()->isReadOnly());
}

// Cancel only leaves a request for the running work to find; closing the window is left to the
// caller.
TEST(CQorEditProgressBarTest, CancelSetsTheFlagAndKeepsTheWindowOpen) {
    CQorEditProgressBar dialog(QStringLiteral("Render"));
    dialog.show();
    ASSERT_TRUE(dialog.GetCancelButton()->isEnabled());
    EXPECT_FALSE(dialog.IsCancelRequested());
    QTest::mouseClick(dialog.GetCancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.IsCancelRequested());
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
}

TEST(CQorEditProgressBarTest, CancelIsDisabledWhenNotAllowed) {
    CQorEditProgressBar dialog(QStringLiteral("Render"));
    dialog.SetCancelAllowed(false);
    dialog.show();
    EXPECT_FALSE(dialog.GetCancelButton()->isEnabled());
    // A disabled button ignores the click, so the flag must stay down.
    QTest::mouseClick(dialog.GetCancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.IsCancelRequested());
    dialog.close();
}

} // namespace
