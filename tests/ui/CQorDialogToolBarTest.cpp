// The tool bar base: where sections and controls go in both directions, what a section button's
// click changes, and that Enter on a tool bar does nothing.

#include "ui/bars/CQorDialogToolBar.h"

#include "QtTestApp.h"
#include "scene/QorStructGlobal.h"
#include "ui/controls/CQorPushButton.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace {

// Stands in for the main frame's focus handling and only counts the requests, so a test can show
// that none was made.
class CountingViewFocus : public QorViewFocus {
public:
    bool IsExiting() const override { return false; }
    void FocusView(int32_t) override { ++count; }
    int count = 0;
};

// Two sections: the first holds a control 30 x 24, one 20 x 20 and a gap, the second one 16 x 16.
class ToolBarFixture : public testing::Test {
protected:
    // The bar must exist first, because Control() parents each widget to it. Each section gets the
    // address of a flag in the fixture and writes its expanded state there as 1 or 0.
    void Build(bool vertical) {
        bar = std::make_unique<CQorDialogToolBar>(vertical);
        first = new QorDialogToolBarSection(QStringLiteral("First"), true, &firstFlag);
        second = new QorDialogToolBarSection(QStringLiteral("Second"), true, &secondFlag);
        wide = Control(30, 24);
        narrow = Control(20, 20);
        last = Control(16, 16);
        first->AddControl(wide);
        first->AddControl(narrow);
        // A null control stands for a gap, which takes 4 pixels along the bar.
        first->AddControl(nullptr);
        second->AddControl(last);
        bar->AddSection(first);
        bar->AddSection(second);
    }
    QWidget* Control(int width, int height) {
        auto* control = new QWidget(bar.get());
        control->setFixedSize(width, height);
        return control;
    }
    // The position along the bar.
    int Along(const QWidget* widget) const { return bar->IsVertical() ? widget->y() : widget->x(); }

    std::unique_ptr<CQorDialogToolBar> bar;
    QorDialogToolBarSection* first = nullptr;
    QorDialogToolBarSection* second = nullptr;
    QWidget* wide = nullptr;
    QWidget* narrow = nullptr;
    QWidget* last = nullptr;
    uint8_t firstFlag = 1;
    uint8_t secondFlag = 1;
};

TEST_F(ToolBarFixture, VerticalPlacesSectionsAndCentresControlsInTheColumn) {
    Build(true);
    // Sections start 2 pixels in and the button sits 2 further, at 4. The first control follows 20
    // pixels after the section's start, at 22.
    EXPECT_EQ(first->GetButton()->geometry(), QRect(1, 4, 29, 14));
    // (26 - 30) / 2 + 3 rounds toward zero: 1; (26 - 20) / 2 + 3 = 6.
    EXPECT_EQ(wide->pos(), QPoint(1, 22));
    // Controls follow each other without spacing: 22 + 24 = 46.
    EXPECT_EQ(narrow->pos(), QPoint(6, 46));
    // The first section takes 20 + 24 + 20 + 4.
    EXPECT_EQ(second->GetButton()->pos(), QPoint(1, 2 + 68 + 2));
    // The second section starts at 2 + 68 = 70, so its control is at 70 + 20 = 90; across the bar,
    // (26 - 16) / 2 + 3 = 8.
    EXPECT_EQ(last->pos(), QPoint(8, 90));
    // The wide control reaches x = 31.
    EXPECT_EQ(bar->sizeHint(), QSize(33, 108));
    // No test code resizes the bar, so it must take its hinted size by itself when sections are
    // added.
    EXPECT_EQ(bar->size(), bar->sizeHint());
}

TEST_F(ToolBarFixture, HorizontalMirrorsTheLayout) {
    Build(false);
    EXPECT_EQ(first->GetButton()->geometry(), QRect(4, 0, 14, 26));
    // Across a horizontal bar the centring has no extra 3 pixels: (26 - 24) / 2 = 1, and for the
    // narrow control (26 - 20) / 2 = 3.
    EXPECT_EQ(wide->pos(), QPoint(22, 1));
    EXPECT_EQ(narrow->pos(), QPoint(52, 3));
    EXPECT_EQ(second->GetButton()->pos(), QPoint(2 + 20 + 30 + 20 + 4 + 2, 0));
    EXPECT_EQ(last->pos(), QPoint(96, 5));
    // The last control ends at 96 + 16 = 112, and 2 pixels of margin follow.
    EXPECT_EQ(bar->sizeHint(), QSize(114, 28));
}

// The parameter is passed to Build() as the vertical flag; Along() then lets one set of
// expectations serve both directions.
class EitherDirection : public ToolBarFixture, public testing::WithParamInterface<bool> {};

TEST_P(EitherDirection, ASectionButtonTogglesOnlyItsSection) {
    Build(GetParam());
    // The bar has to be shown, since isVisible() is false for every child of a hidden parent.
    bar->show();
    const int secondAt = Along(second->GetButton());
    QTest::mouseClick(first->GetButton(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(first->IsExpanded());
    EXPECT_EQ(firstFlag, 0);
    EXPECT_TRUE(second->IsExpanded());
    EXPECT_EQ(secondFlag, 1);
    // Collapsed, the first section takes 22.
    EXPECT_EQ(Along(second->GetButton()), 2 + 22 + 2);
    // The second button was at 72 in the vertical bar or 78 in the horizontal one, and is now at
    // 26.
    EXPECT_LT(Along(second->GetButton()), secondAt);
    EXPECT_FALSE(wide->isVisible());
    EXPECT_FALSE(narrow->isVisible());
    EXPECT_TRUE(last->isVisible());
    EXPECT_EQ(bar->size(), bar->sizeHint());

    QTest::mouseClick(first->GetButton(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(first->IsExpanded());
    EXPECT_EQ(firstFlag, 1);
    // Expanding again must restore the exact earlier position, so repeated toggling cannot make
    // the layout drift.
    EXPECT_EQ(Along(second->GetButton()), secondAt);
    EXPECT_TRUE(wide->isVisible());
}

INSTANTIATE_TEST_SUITE_P(VerticalThenHorizontal, EitherDirection, testing::Values(true, false));

TEST_F(ToolBarFixture, SectionButtonsCarryShowHideTooltips) {
    Build(true);
    EXPECT_EQ(first->GetButton()->toolTip(), QStringLiteral("Show/Hide First"));
    EXPECT_EQ(second->GetButton()->toolTip(), QStringLiteral("Show/Hide Second"));
    EXPECT_EQ(first->GetButton()->parentWidget(), bar.get());
}

TEST_F(ToolBarFixture, LookupsOutOfRangeGiveNothing) {
    Build(true);
    EXPECT_EQ(bar->GetSection(-1), nullptr);
    EXPECT_EQ(bar->GetSection(2), nullptr);
    EXPECT_EQ(bar->GetSection(1), second);
    EXPECT_EQ(first->GetControl(0), wide);
    EXPECT_EQ(first->GetControl(2), nullptr);
    // GetControl() gives null both for a gap and for an index out of range; IsGap() tells them
    // apart.
    EXPECT_TRUE(first->IsGap(2));
    EXPECT_EQ(first->GetControl(3), nullptr);
    // A control deleted under its section is passed over.
    delete narrow;
    EXPECT_EQ(first->GetControl(1), nullptr);
    // A deleted control must not turn into a gap, or it would still take 4 pixels.
    EXPECT_FALSE(first->IsGap(1));
    bar->RecalcLayout();
    // The deleted control's 20 pixels are gone while the real gap's 4 remain, so the button moves
    // from 72 to 52.
    EXPECT_EQ(second->GetButton()->y(), 2 + 20 + 24 + 4 + 2);
}

TEST_F(ToolBarFixture, RemovedSectionsLeaveTheLayout) {
    Build(true);
    // The section is removed below with false, which leaves it to the caller, so it needs an owner
    // here.
    std::unique_ptr<QorDialogToolBarSection> kept(first);
    bar->RemoveSection(first, false);
    EXPECT_EQ(bar->GetSectionCount(), 1);
    EXPECT_EQ(second->GetButton()->pos(), QPoint(1, 4));
    EXPECT_EQ(kept->GetButton()->parentWidget(), nullptr);
    bar->RemoveAllSections(true);
    EXPECT_EQ(bar->GetSectionCount(), 0);
    // Without sections only the two 2-pixel margins remain along the bar, and the width falls back
    // from 33 to 32.
    EXPECT_EQ(bar->sizeHint(), QSize(32, 4));
}

TEST_F(ToolBarFixture, EnterOnTheBarDoesNothing) {
    QorStructGlobal editing;
    CountingViewFocus focus;
    editing.SetViewFocus(&focus);
    QorStructGlobal::SetGlobal(&editing);
    Build(true);
    bar->show();
    QTest::keyClick(bar.get(), Qt::Key_Return);
    QTest::keyClick(bar.get(), Qt::Key_Enter);
    EXPECT_EQ(focus.count, 0);
    EXPECT_TRUE(bar->isVisible());
    // A rejected dialog also has result 0, so the visibility check above is what rules out a
    // close.
    EXPECT_EQ(bar->result(), 0);
    // The global pointer refers to a local object and must be cleared before that object goes out
    // of scope.
    QorStructGlobal::SetGlobal(nullptr);
}

} // namespace
