// The preferences dialog's frame and its "General" and "Grids" pages, driven offscreen.

#include "core/QorConfigRecords.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "dialogs/PreferencesTestSupport.h"
#include "dialogs/preferences/CQorEditPreferencesGeneral.h"
#include "dialogs/preferences/CQorEditPreferencesGrid.h"
#include "commands/QorWindowWords.h"
#include "dialogs/preferences/QorPreferenceRows.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/CQorSpinnerControl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QTabBar>

#include <cmath>

namespace {

using preferences_test::kSpinnerDown;
using preferences_test::kSpinnerUp;
using preferences_test::Mouse;
using preferences_test::PreferencesFixture;
using preferences_test::TypeAndLeave;
using Tabs = CQorPreferencesTabCtrl;
namespace Rows = QorPreferenceRows;

// Sends one press straight to the widget, with no release. The event is delivered before the call
// returns and does not depend on which widget has the focus, so a test can pick the receiver
// itself.
void Key(QWidget& target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
}

// Clicks the spinner's half (or right-clicks for the reset) and lets go, one gesture.
void Spin(CQorSpinnerControl& spinner, QPoint half, Qt::MouseButton button = Qt::LeftButton) {
    // The press names its button twice, as the cause and as held. The release names it as the
    // cause only, since by then no button is held any more.
    Mouse(spinner, QEvent::MouseButtonPress, button, half, button);
    Mouse(spinner, QEvent::MouseButtonRelease, button, half, Qt::NoButton);
}

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class CQorEditPreferencesTest : public PreferencesFixture {};

TEST_F(CQorEditPreferencesTest, OpensOnGeneralWithTheSixTabsInOrder) {
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Preferences");
    QTabWidget& tabs = *dialog->GetTabs();
    const QStringList expected = {"General", "UI Colors", "Grids", "Image Maps Paths", "Keyboard Shortcuts", "Menus"};
    // Fatal on a mismatch, because the loop below indexes the expected list by the tab's number.
    ASSERT_EQ(tabs.count(), expected.size());
    for (int i = 0; i < tabs.count(); ++i)
        EXPECT_EQ(tabs.tabText(i), expected[i]);
    EXPECT_EQ(tabs.currentIndex(), Tabs::kGeneral);
    EXPECT_NE(dynamic_cast<CQorEditPreferencesGeneral*>(tabs.currentWidget()), nullptr);
    // The page keeps an active flag of its own beside the tab control's current index; both must
    // agree right after opening.
    EXPECT_TRUE(dialog->GetTabs()->GetPage(Tabs::kGeneral)->IsActive());
}

// Clicks the tab that is already in front, then another one. The first click must not hide or
// deactivate the page; the second moves the shown index, the active flag and the visibility
// together.
TEST_F(CQorEditPreferencesTest, ClickingTheShownTabChangesNothing) {
    auto dialog = Open();
    QTabBar* bar = dialog->GetTabs()->tabBar();
    // The tab's rectangle is in the bar's own coordinates, which is what a click sent to the bar
    // needs.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(Tabs::kGeneral).center());
    EXPECT_EQ(dialog->GetTabs()->GetShownIndex(), Tabs::kGeneral);
    EXPECT_TRUE(dialog->GetTabs()->GetPage(Tabs::kGeneral)->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(Tabs::kGrids).center());
    EXPECT_EQ(dialog->GetTabs()->GetShownIndex(), Tabs::kGrids);
    EXPECT_TRUE(dialog->GetTabs()->GetPage(Tabs::kGrids)->IsActive());
    EXPECT_FALSE(dialog->GetTabs()->GetPage(Tabs::kGeneral)->IsActive());
    EXPECT_FALSE(dialog->GetTabs()->GetPage(Tabs::kGeneral)->isVisible());
    // Changing pages is no reason to save: neither click may have written the file.
    EXPECT_FALSE(ConfigWritten());
}

// Enter acts by where it lands. On the tab row it saves and refreshes; inside a field it only
// commits that field, as the next test shows.
TEST_F(CQorEditPreferencesTest, EnterOnTheTabRowWritesRefreshesAndStaysOpen) {
    auto dialog = Open();
    global.GetPreferences()->jpegQuality = 55;
    Key(*dialog->GetTabs()->tabBar(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(ConfigWritten());
    // Exactly one refresh, and it carries the keyboard page's name although the General page is in
    // front.
    EXPECT_EQ(RefreshSenders(), std::vector<std::string>{"CQorEditPreferencesKeyboard"});
}

TEST_F(CQorEditPreferencesTest, EnterInAFieldCommitsOnlyThatField) {
    auto dialog = Open();
    auto& page = PageOf<CQorEditPreferencesGeneral>(*dialog, Tabs::kGeneral);
    CQorNumericEdit& edit = *page.GetEdit(Rows::kJpegQuality);
    edit.setFocus();
    // Without the focus here, the later check that the field has lost it would prove nothing.
    ASSERT_TRUE(edit.hasFocus());
    // Selects the old text so that the typed digits replace it instead of being added to it.
    edit.selectAll();
    QTest::keyClicks(&edit, "42");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(ConfigWritten());
    EXPECT_TRUE(RefreshSenders().empty());
    EXPECT_FALSE(edit.hasFocus());
    // Committing hands the focus to the page, so the field is really left while the dialog stays
    // open and no file is written.
    EXPECT_TRUE(page.hasFocus());
    // The value reaches the record in memory at once, even though nothing has been saved yet.
    EXPECT_EQ(global.GetPreferences()->jpegQuality, 42);
}

// Escape is no cancel in this dialog: the edit made before it is kept and saved, although the
// dialog's result is Rejected.
TEST_F(CQorEditPreferencesTest, EscapeWritesTheFileAndCloses) {
    auto dialog = Open();
    auto& page = PageOf<CQorEditPreferencesGeneral>(*dialog, Tabs::kGeneral);
    TypeAndLeave(*page.GetEdit(Rows::kJpegQuality), "61");
    // The key goes to the edit and not to the dialog, so this also checks that a field does not
    // keep Escape for itself.
    Key(*page.GetEdit(Rows::kJpegQuality), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    ASSERT_TRUE(ConfigWritten());

    *global.GetPreferences() = QorStructPreferences{};
    // The record was just put back to its defaults, so the 61 found after loading can only have
    // come from the file.
    global.LoadConfig();
    EXPECT_EQ(global.GetPreferences()->jpegQuality, 61);
}

TEST_F(CQorEditPreferencesTest, TheCloseBoxWritesTheFileAndCloses) {
    auto dialog = Open();
    // Written straight into the record, past the controls. Closing has to save the record as it
    // stands, whichever page is in front.
    global.GetViewGrid()->perspectiveSize = 7.5;
    EXPECT_TRUE(dialog->close());
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(ConfigWritten());
    *global.GetViewGrid() = QorStructGrid{};
    // As with Escape, the record is reset before the load so that a value left in memory cannot
    // pass for a saved one.
    global.LoadConfig();
    EXPECT_EQ(global.GetViewGrid()->perspectiveSize, 7.5);
}

// Changes fields on two pages and in three records, leaves through reject and reads the file back.
// A field that is edited but not saved, or saved but not loaded, shows up as its default value.
TEST_F(CQorEditPreferencesTest, EveryPageChangeSurvivesAReloadOfTheFile) {
    auto dialog = Open();
    auto& general = PageOf<CQorEditPreferencesGeneral>(*dialog, Tabs::kGeneral);
    // The Grids page is edited without being brought to the front; its edits must store their
    // values all the same.
    auto& grids = PageOf<CQorEditPreferencesGrid>(*dialog, Tabs::kGrids);
    TypeAndLeave(*general.GetEdit(Rows::kUndoDepth), "12");
    TypeAndLeave(*general.GetEdit(Rows::kSceneSize), "25000");
    // Check box 1 is the one bound to selectWithLeftButton. The click turns it on, hence the 1
    // expected after the reload.
    general.GetCheck(1)->click();
    TypeAndLeave(*grids.GetViewEdit(0), "2.5");
    TypeAndLeave(*grids.GetAnimationEdit(Rows::kLinesThickness), "4");
    dialog->reject();
    // The dialog is destroyed before the records are overwritten, so its controls have no part in
    // what is read afterwards.
    dialog.reset();

    *global.GetPreferences() = QorStructPreferences{};
    *global.GetViewGrid() = QorStructGrid{};
    *global.GetAnimationGrid() = QorStructGrid{};
    global.LoadConfig();
    EXPECT_EQ(global.GetPreferences()->undoDepth, 12);
    EXPECT_EQ(global.GetPreferences()->maxSceneSize, 25000.0);
    EXPECT_EQ(global.GetPreferences()->selectWithLeftButton, 1);
    EXPECT_EQ(global.GetViewGrid()->primaryDensity, 2.5);
    EXPECT_EQ(global.GetAnimationGrid()->lineThickness, 4.0);
    // Typing 12 had already given the history that depth. After the reload it must still match the
    // record.
    EXPECT_EQ(global.GetHistory().GetDepth(), 12);
}

// --- General ---

// Typing past either end of a row's range stores the end; a right click on its spinner the reset.
TEST_F(CQorEditPreferencesTest, GeneralRowsKeepTheirRangesAndResets) {
    auto dialog = Open();
    auto& page = PageOf<CQorEditPreferencesGeneral>(*dialog, Tabs::kGeneral);
    struct Expected {
        double minimum, maximum, drag, click, reset;
    };
    // The ranges are written out here instead of being read from the row table, so a change to the
    // table has to be made here too. The columns are minimum, maximum, drag step, click step and
    // reset; the first row runs from 4 to 32, drags by 0.1, clicks by 1 and resets to 8.
    const Expected expected[] = {{4, 32, 0.1, 1, 8},
                                 {1, 10, 0.1, 1, 5},
                                 {0, 100, 0.1, 1, 80},
                                 {0, 10000, 0.1, 0.1, 0.1},
                                 {1, 32, 0.1, 0.1, 12},
                                 {0, 1, 0.001, 0.001, 0.001},
                                 {1000, 1000000, 100, 100, 10000}};
    // Rows are matched by index alone. A row added to one table but not to the other stops the
    // test before wrong pairs are compared.
    ASSERT_EQ(std::size(expected), std::size(Rows::kGeneral));
    QorStructPreferences& record = *global.GetPreferences();
    // Reads a row's field from the live record as a double. The accessor returns an untyped
    // pointer, so the row's value type must choose the cast: an int32_t read as a double would
    // give a meaningless number.
    auto value = [&](int row) {
        void* field = Rows::kGeneral[row].field(record);
        return Rows::kGeneral[row].valueType == Rows::kInt ? double(*static_cast<int32_t*>(field))
                                                           : *static_cast<double*>(field);
    };
    for (int row = 0; row < CQorEditPreferencesGeneral::kRowCount; ++row) {
        SCOPED_TRACE(Rows::kGeneral[row].label);
        const Expected& e = expected[row];
        EXPECT_EQ(page.GetSpinner(row)->GetDragStep(), e.drag);
        EXPECT_EQ(page.GetSpinner(row)->GetClickStep(), e.click);
        EXPECT_EQ(page.GetSpinner(row)->GetResetValue(), e.reset);
        // The reset is the record's factory value.
        QorStructPreferences defaults;
        // Ties three sources together: the table above, the spinner's reset value and a newly
        // constructed record. A default changed in only one of them fails here.
        EXPECT_EQ(e.reset, Rows::kGeneral[row].valueType == Rows::kInt
                               ? double(*static_cast<int32_t*>(Rows::kGeneral[row].field(defaults)))
                               : *static_cast<double*>(Rows::kGeneral[row].field(defaults)));

        // Integer rows are typed without decimals and the others with three, which is enough to
        // write out limits and steps as fine as 0.001.
        const int decimals = Rows::kGeneral[row].valueType == Rows::kInt ? 0 : 3;
        // Twice the maximum plus one lies above each of these ranges, even the one that ends at 1:
        // 32 gives 65, 1 gives 3. The stored value must stop at the maximum.
        TypeAndLeave(*page.GetEdit(row), QString::number(e.maximum * 2 + 1, 'f', decimals));
        EXPECT_EQ(value(row), e.maximum);
        // One below the minimum: 4 gives 3, and 0 gives -1, so the ranges that start at zero are
        // tested with a negative number.
        TypeAndLeave(*page.GetEdit(row), QString::number(e.minimum - 1, 'f', decimals));
        EXPECT_EQ(value(row), e.minimum);
        // The row stands at its minimum here, and no reset in the table equals its minimum, so the
        // right click has to move the value for the check to pass.
        Spin(*page.GetSpinner(row), kSpinnerUp, Qt::RightButton);
        EXPECT_NEAR(value(row), e.reset, 1e-9);
        // The text must read back as exactly the stored number; an edit that showed a rounded
        // value would differ from its record.
        EXPECT_EQ(page.GetEdit(row)->text().toDouble(), value(row));
    }
}

TEST_F(CQorEditPreferencesTest, RightClickOnTheDepthSpinnerGivesEightToTheHistory) {
    auto dialog = Open();
    auto& page = PageOf<CQorEditPreferencesGeneral>(*dialog, Tabs::kGeneral);
    // Moves the depth away from its default of 8 first, so that the reset has something to change.
    TypeAndLeave(*page.GetEdit(Rows::kUndoDepth), "20");
    EXPECT_EQ(global.GetHistory().GetDepth(), 20);
    // The right click is made on the lower half here and on the upper half in the range test. The
    // half does not matter for a reset.
    Spin(*page.GetSpinner(Rows::kUndoDepth), kSpinnerDown, Qt::RightButton);
    EXPECT_EQ(global.GetPreferences()->undoDepth, 8);
    EXPECT_EQ(global.GetHistory().GetDepth(), 8);
    EXPECT_EQ(page.GetEdit(Rows::kUndoDepth)->text(), "8");
}

// Lowering the depth deletes undo records; a spin down and back up in one sitting must not.
TEST_F(CQorEditPreferencesTest, SpinningTheDepthDownAndBackKeepsTheUndoRecords) {
    QorHistoryManager& history = global.GetHistory();
    // Starts from an empty history, so the count of six depends on the pushes below alone.
    history.Clear();
    for (int i = 0; i < 6; ++i)
        history.PushUndo(new QorHistoryRecord(1, QorString("Edit")));
    ASSERT_EQ(history.GetUndoCount(), 6);
    auto dialog = Open();
    auto& page = PageOf<CQorEditPreferencesGeneral>(*dialog, Tabs::kGeneral);
    CQorSpinnerControl& spinner = *page.GetSpinner(Rows::kUndoDepth);
    // The steps below count on this start: 8 becomes 7 at the press, and the three repeats give 6,
    // 5 and 4.
    ASSERT_EQ(global.GetPreferences()->undoDepth, 8);

    // One gesture: held on the lower half down to 4, then dragged back up.
    Mouse(spinner, QEvent::MouseButtonPress, Qt::LeftButton, kSpinnerDown, Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        spinner.RepeatStep();
    // While the button is held, the record and the text follow each step, but the history is not
    // told. Given a depth of 4 now, it would drop two of its six records.
    EXPECT_EQ(global.GetPreferences()->undoDepth, 4);
    EXPECT_EQ(page.GetEdit(Rows::kUndoDepth)->text(), "4");
    // Moves up one pixel at a time and stops once the depth is 8 again, so the test need not know
    // how many pixels make a step. The limit of 60 pixels ends the loop if dragging has no effect.
    for (int y = kSpinnerDown.y(); y >= kSpinnerDown.y() - 60 && global.GetPreferences()->undoDepth < 8; --y)
        Mouse(spinner, QEvent::MouseMove, Qt::NoButton, QPoint(kSpinnerDown.x(), y), Qt::LeftButton);
    Mouse(spinner, QEvent::MouseButtonRelease, Qt::LeftButton, kSpinnerDown, Qt::NoButton);
    EXPECT_EQ(global.GetPreferences()->undoDepth, 8);
    // Only the depth at the release counts: the history gets 8, and the six records are still
    // there.
    EXPECT_EQ(history.GetDepth(), 8);
    EXPECT_EQ(history.GetUndoCount(), 6);
}

// The counterpart of the test above: the same steps from 8 down to 4, but let go at the bottom, so
// the lower depth takes effect.
TEST_F(CQorEditPreferencesTest, ReleasingALowerDepthHandsItToTheHistory) {
    QorHistoryManager& history = global.GetHistory();
    history.Clear();
    for (int i = 0; i < 6; ++i)
        history.PushUndo(new QorHistoryRecord(1, QorString("Edit")));
    auto dialog = Open();
    auto& page = PageOf<CQorEditPreferencesGeneral>(*dialog, Tabs::kGeneral);
    CQorSpinnerControl& spinner = *page.GetSpinner(Rows::kUndoDepth);
    Mouse(spinner, QEvent::MouseButtonPress, Qt::LeftButton, kSpinnerDown, Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        spinner.RepeatStep();
    // Still six with the button down, though the field already stands at 4.
    EXPECT_EQ(history.GetUndoCount(), 6);
    Mouse(spinner, QEvent::MouseButtonRelease, Qt::LeftButton, kSpinnerDown, Qt::NoButton);
    EXPECT_EQ(history.GetDepth(), 4);
    // The release applies the depth, and two of the six undo records go.
    EXPECT_EQ(history.GetUndoCount(), 4);
}

TEST_F(CQorEditPreferencesTest, GeneralCheckBoxesCarryTheirCaptionsAndFields) {
    auto dialog = Open();
    auto& page = PageOf<CQorEditPreferencesGeneral>(*dialog, Tabs::kGeneral);
    QorStructPreferences& r = *global.GetPreferences();
    // Ties each caption to the record byte its box must change. The order is that of the page's
    // check box indexes, and the captions are compared letter by letter.
    const struct {
        const char* caption;
        uint8_t* field;
    } checks[] = {{"Enable ToolTips in Views", &r.viewTooltips},
                  {"Always Select with LMB", &r.selectWithLeftButton},
                  {"Enable Antialliasing (if supported)", &r.antialiasing},
                  {"Show Objects for Lights and Cameras", &r.showLightCameraObjects},
                  {"Use Alpha Transpareny for Helper Objects", &r.helperTransparency}};
    for (int i = 0; i < CQorEditPreferencesGeneral::kCheckCount; ++i) {
        SCOPED_TRACE(checks[i].caption);
        QCheckBox& check = *page.GetCheck(i);
        EXPECT_EQ(check.text(), checks[i].caption);
        // Read before the click, so the test works from whatever default the flag has.
        const uint8_t before = *checks[i].field;
        EXPECT_EQ(check.isChecked(), before != 0);
        preferences_test::ClickCheck(check);
        // The click must flip its own field and store a plain 0 or 1.
        EXPECT_EQ(*checks[i].field, before != 0 ? 0 : 1);
    }
    // The frames are looked up by title among the page's descendants, so their order and nesting
    // are free and further frames do no harm.
    QStringList frames;
    for (QGroupBox* box : page.findChildren<QGroupBox*>())
        frames << box->title();
    EXPECT_TRUE(frames.contains("D3D Preview Preferences - Need Vantor Restart"));
    EXPECT_TRUE(frames.contains("Rendering/Raytracing Preferences"));
}

// --- Grids ---

TEST_F(CQorEditPreferencesTest, UniformAnimationGridCopiesTheHorizontalValuesWhenAFieldIsLeft) {
    // Set before the dialog opens, since the locking of the vertical controls is checked right
    // after opening, with no click in between.
    global.GetAnimationGrid()->uniform = 1;
    auto dialog = Open();
    auto& page = PageOf<CQorEditPreferencesGrid>(*dialog, Tabs::kGrids);
    QorStructGrid& grid = *global.GetAnimationGrid();
    ASSERT_EQ(grid.uniform, 1);
    EXPECT_FALSE(page.GetAnimationEdit(Rows::kDensityVertical)->isEnabled());
    EXPECT_FALSE(page.GetAnimationSpinner(Rows::kDensityVertical)->isEnabled());
    EXPECT_FALSE(page.GetAnimationEdit(Rows::kSubdivisionsVertical)->isEnabled());
    EXPECT_FALSE(page.GetAnimationSpinner(Rows::kSubdivisionsVertical)->isEnabled());

    // Leaving the field is what triggers the copy. The 5 goes into both densities of the record
    // and into the locked vertical edit's text.
    TypeAndLeave(*page.GetAnimationEdit(Rows::kDensityHorizontal), "5");
    EXPECT_EQ(grid.primaryDensity, 5.0);
    EXPECT_EQ(grid.secondaryDensity, 5.0);
    EXPECT_EQ(page.GetAnimationEdit(Rows::kDensityVertical)->text().toDouble(), 5.0);
    // Being given a new value must not unlock the vertical edit.
    EXPECT_FALSE(page.GetAnimationEdit(Rows::kDensityVertical)->isEnabled());

    // The spinner takes the same route as typing: one click on the upper half leaves both
    // subdivisions at 11.
    Spin(*page.GetAnimationSpinner(Rows::kSubdivisionsHorizontal), kSpinnerUp);
    EXPECT_EQ(grid.primarySubdivisions, 11);
    EXPECT_EQ(grid.secondarySubdivisions, 11);
}

TEST_F(CQorEditPreferencesTest, ClearingUniformEnablesTheVerticalControlsAndKeepsTheirValues) {
    global.GetAnimationGrid()->uniform = 1;
    auto dialog = Open();
    auto& page = PageOf<CQorEditPreferencesGrid>(*dialog, Tabs::kGrids);
    // The dialog opens on General, so the Grids page is brought to the front before its check box
    // is clicked.
    dialog->GetTabs()->ShowPage(Tabs::kGrids);
    QorStructGrid& grid = *global.GetAnimationGrid();
    // Typed while uniform is still on, so the vertical density becomes 5 as well. That is the
    // value which must outlast the switch.
    TypeAndLeave(*page.GetAnimationEdit(Rows::kDensityHorizontal), "5");
    preferences_test::ClickCheck(*page.GetUniform());
    EXPECT_EQ(grid.uniform, 0);
    EXPECT_TRUE(page.GetAnimationEdit(Rows::kDensityVertical)->isEnabled());
    EXPECT_TRUE(page.GetAnimationSpinner(Rows::kSubdivisionsVertical)->isEnabled());
    // Clearing the switch keeps the copied value; the vertical density does not return to what it
    // was before the copy.
    EXPECT_EQ(grid.secondaryDensity, 5.0);

    // Apart now: the vertical value stays where it was.
    TypeAndLeave(*page.GetAnimationEdit(Rows::kDensityHorizontal), "7");
    EXPECT_EQ(grid.secondaryDensity, 5.0);
    // The other direction: a vertical edit leaves the horizontal 7 alone.
    TypeAndLeave(*page.GetAnimationEdit(Rows::kDensityVertical), "3");
    EXPECT_EQ(grid.secondaryDensity, 3.0);
    EXPECT_EQ(grid.primaryDensity, 7.0);
}

TEST_F(CQorEditPreferencesTest, ApplyTheChangesWritesTheFileAndRefreshesFromTheGridPage) {
    auto dialog = Open();
    auto& page = PageOf<CQorEditPreferencesGrid>(*dialog, Tabs::kGrids);
    dialog->GetTabs()->ShowPage(Tabs::kGrids);
    EXPECT_EQ(page.GetApply()->text(), "Apply the Changes");
    QTest::mouseClick(page.GetApply(), Qt::LeftButton);
    EXPECT_TRUE(ConfigWritten());
    // The refresh is sent in the grid page's name here, unlike Enter on the tab row, and it is
    // sent once.
    EXPECT_EQ(RefreshSenders(), std::vector<std::string>{"CQorEditPreferencesGrid"});
}

TEST_F(CQorEditPreferencesTest, GridSpinnersResetToTheRecordDefaults) {
    auto dialog = Open();
    auto& page = PageOf<CQorEditPreferencesGrid>(*dialog, Tabs::kGrids);
    const QorStructGrid defaults;
    // One check for both tables. The flag only selects which set of spinners is asked; the
    // expected value comes from the row's own field in a default record.
    auto check = [&](const Rows::Grid* rows, int count, bool animation) {
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            // The accessor needs a record it may change, so each row reads from a copy of the
            // constant defaults.
            QorStructGrid copy = defaults;
            void* field = rows[i].field(copy);
            const double expected =
                rows[i].valueType == Rows::kInt ? double(*static_cast<int32_t*>(field)) : *static_cast<double*>(field);
            CQorSpinnerControl* spinner = animation ? page.GetAnimationSpinner(i) : page.GetViewSpinner(i);
            EXPECT_EQ(spinner->GetResetValue(), expected);
        }
    };
    check(Rows::kViewGrid, CQorEditPreferencesGrid::kViewRowCount, false);
    check(Rows::kAnimationGrid, CQorEditPreferencesGrid::kAnimationRowCount, true);
    // Rows do not share one drag step: the axis thickness moves by 0.01, the fourth view row by
    // 0.1.
    EXPECT_EQ(page.GetAnimationSpinner(Rows::kAxisThickness)->GetDragStep(), 0.01);
    EXPECT_EQ(page.GetViewSpinner(3)->GetDragStep(), 0.1);
}

TEST_F(CQorEditPreferencesTest, WordIsSetupPreferences) {
    const QorWindowWords::Entry* entry = QorWindowWords::Find(CQorEditPreferences::kWordId);
    // Fatal when the word is not registered, since the entry is read through this pointer next.
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->word, "setuppreferences");
    EXPECT_STREQ(entry->caption, "Preferences");
}

} // namespace
