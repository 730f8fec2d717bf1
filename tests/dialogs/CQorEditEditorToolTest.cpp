// The settings dialogs of the twelve editing tools: the rows of each against its tool, the axis
// radio's "View", the spinners' reset values and focus, the clamped numbers, and which changes tell
// the views to redraw and under which sender.

#include "support/TestDisplay.h"
#include "commands/CommandsTestSupport.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/EditorToolPageHost.h"
#include "dialogs/ParameterDialogHost.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "dialogs/tools/CQorEditEditorTools.h"
#include "dialogs/tools/QorEditorToolDialogTemplates.h"
#include "raster/tools/QorEditorToolBend.h"
#include "raster/tools/QorEditorToolMagnet.h"
#include "raster/tools/QorEditorToolNoise.h"
#include "raster/tools/QorEditorToolPole.h"
#include "raster/tools/QorEditorToolTaper.h"
#include "raster/tools/QorEditorTools.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorSpinnerControl.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dialogs_test::Control;
using ToolRow = QorEditorToolDialogRow;

// Opens tool dialogs in a real page host and watches the event log. The tools belong to the shared
// program object, so a test can change a tool's field directly and compare it with what the dialog
// shows or writes.
class EditorToolDialogTest : public commands_test::CommandsFixture {
protected:
    // The tools are installed before the factory and the host, because the tests fetch them by
    // index from the program object. The host is activated because keyboard focus and the focus
    // checks need an active window.
    void SetUp() override {
        QorEditorTools::Install(global);
        QorEditPanelFactory::Install(&factory_);
        host_.show();
        ASSERT_TRUE(vantor_test::user::Activate(&host_));
    }
    // The dialog is dropped while its factory is still installed. The factory pointer is then
    // cleared, because it points at a member of this fixture and would dangle once the fixture is
    // destroyed.
    void TearDown() override {
        host_.Drop();
        QorEditPanelFactory::Install(nullptr);
    }

    QorEditorTool* Tool(int index) const { return global.GetEditorTool(index); }
    // Replaces the shown dialog with the one for the tool and yields null if it is of another
    // type. Events are processed before the log mark is taken, so whatever the opening itself logs
    // up to then is not counted by Updates().
    CQorEditEditorTool* Open(int index) {
        auto* dialog = dynamic_cast<CQorEditEditorTool*>(host_.ShowTool(Tool(index)));
        QApplication::processEvents();
        logMark_ = global.GetEventLog().GetCount();
        return dialog;
    }
    CQorEditEditorTool* Dialog() const { return dynamic_cast<CQorEditEditorTool*>(host_.Dialog()); }
    // Looks the control up in whichever dialog is shown at the moment, so a pointer fetched before
    // another Open() must not be kept. A dialog has to be open, since the result of Dialog() is
    // dereferenced.
    template <typename Widget> Widget* Get(int32_t id) const { return Control<Widget>(*Dialog(), id); }

    // Collects the senders of the view update messages logged since the last Open(), oldest first.
    // Reading does not move the mark, so repeated calls within one dialog are cumulative.
    std::vector<std::string> Updates() const {
        std::vector<std::string> senders;
        QorEventManager& log = global.GetEventLog();
        for (int i = logMark_; i < log.GetCount(); ++i) {
            const QorEvent event = log.GetEvent(i);
            if (event.GetType() == QOR_EVENT_MESSAGE && event.GetCode() == QOR_MESSAGE_UI_VIEW_UPDATE)
                senders.push_back(event.GetSource().ToStdString());
        }
        return senders;
    }
    // Typing alone leaves the number uncommitted; the Tab moves the focus away and that is what
    // makes the field commit. The old text is selected first so that the typed text replaces it
    // instead of being added to it.
    void TypeAndTab(int32_t id, const char* text) {
        auto* edit = Get<CQorNumericEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    void Click(int32_t id) {
        auto* button = Get<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        // Check boxes and radio buttons react to a press on their indicator or text, not on the
        // blank rest of the widget. A point 4 pixels from the left edge at half height lands on
        // the indicator however wide the layout makes the button.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        QApplication::processEvents();
    }
    // Setting the index from code does not raise Qt's activated signal, which stands for a choice
    // by the user, so it is emitted by hand after the index is set.
    void Choose(int32_t id, int index) {
        auto* list = Get<QComboBox>(id);
        ASSERT_NE(list, nullptr) << id;
        list->setCurrentIndex(index);
        emit list->activated(index);
        QApplication::processEvents();
    }
    void RightClick(int32_t spinner) {
        auto* control = Get<CQorSpinnerControl>(spinner);
        ASSERT_NE(control, nullptr) << spinner;
        QTest::mouseClick(control, Qt::RightButton, {}, QPoint(control->width() / 2, control->height() / 2));
        QApplication::processEvents();
    }

    // Declared before the host so that it is destroyed after it; members go in reverse order.
    QorQtEditPanelFactory factory_;
    dialogs_test::EditorToolPageHost host_;
    // The log position at the end of the last Open(); Updates() starts reading here.
    int logMark_ = 0;
};

// Walks the template table and the tools side by side. The counts must agree first, so that
// neither a tool without a template nor a template without a tool goes unnoticed.
TEST_F(EditorToolDialogTest, EveryToolOpensItsDialogWithItsFieldsInThePage) {
    size_t count = 0;
    QorEditorToolDialogTemplates::All(count);
    ASSERT_EQ(count, static_cast<size_t>(QorEditorTools::kCount));
    for (int i = 0; i < QorEditorTools::kCount; ++i) {
        QorEditorTool* tool = Tool(i);
        SCOPED_TRACE(tool->GetDialogClass());
        const QorEditorToolDialogTemplate* layout = QorEditorToolDialogTemplates::Find(tool->GetDialogClass());
        ASSERT_NE(layout, nullptr);
        CQorEditEditorTool* dialog = Open(i);
        ASSERT_NE(dialog, nullptr);
        EXPECT_STREQ(dialog->metaObject()->className(), layout->className);
        EXPECT_EQ(dialog->GetTool(), tool);
        EXPECT_EQ(dialog->parentWidget(), host_.Frame());
        // The dialog fills the frame less a margin of 4 pixels on each side: a frame of 200 by 100
        // gives a dialog at (4, 4) of 192 by 92.
        EXPECT_EQ(dialog->geometry(), host_.Frame()->rect().adjusted(4, 4, -4, -4));
        EXPECT_EQ(host_.Frame()->title().toStdString(), "Tools Settings - " + tool->GetName().ToStdString());
        for (const ToolRow& row : layout->rows) {
            if (row.kind == ToolRow::kNumber) {
                auto* edit = Get<CQorNumericEdit>(row.id);
                ASSERT_NE(edit, nullptr) << row.label;
                // The row's accessor gives a pointer into this very tool, so the text is compared
                // with the live field and not with a copied default.
                EXPECT_DOUBLE_EQ(edit->text().toDouble(), *row.number(*tool)) << row.label;
                auto* spinner = Get<CQorSpinnerControl>(row.spinner);
                ASSERT_NE(spinner, nullptr) << row.label;
                EXPECT_EQ(spinner->GetResetValue(), row.reset) << row.label;
            } else if (row.kind == ToolRow::kCheck) {
                ASSERT_NE(Get<QCheckBox>(row.id), nullptr) << row.label;
                EXPECT_EQ(Get<QCheckBox>(row.id)->isChecked(), *row.flag(*tool)) << row.label;
            } else if (row.kind == ToolRow::kCombo) {
                ASSERT_NE(Get<QComboBox>(row.id), nullptr) << row.label;
                EXPECT_EQ(Get<QComboBox>(row.id)->currentIndex(), *row.choice(*tool)) << row.label;
            }
        }
        // Filling the controls from the tool must not count as an edit, otherwise opening a
        // settings page would redraw the views.
        EXPECT_TRUE(Updates().empty());
    }
    host_.Drop();
    EXPECT_EQ(host_.Frame()->title(), QStringLiteral("Tools Settings"));
}

// The editors' Tools pages size their frame from the dialog's hint: without one the page is an
// empty strip.
TEST_F(EditorToolDialogTest, EveryDialogAsksForTheRoomOfAllItsControls) {
    for (int i = 0; i < QorEditorTools::kCount; ++i) {
        SCOPED_TRACE(Tool(i)->GetDialogClass());
        CQorEditEditorTool* dialog = Open(i);
        ASSERT_NE(dialog, nullptr);
        const QSize hint = dialog->sizeHint();
        const QSize controls = dialog->GetContent()->layout()->sizeHint();
        // Guards the comparison below: a layout without controls would have a tiny hint, and two
        // tiny heights could agree without proving anything.
        EXPECT_GT(controls.height(), 40);
        EXPECT_EQ(hint.height(), controls.height());
        EXPECT_GT(hint.width(), controls.width());
    }
}

// The "View" choice is stored as axis code 6, beside the plain axes such as 2 for button 1492. The
// test goes from click to tool and then from tool to button.
TEST_F(EditorToolDialogTest, TheViewButtonStandsForTheViewsAxisBothWays) {
    auto* bend = static_cast<QorEditorToolBend*>(Tool(QorEditorTools::kBend));
    Open(QorEditorTools::kBend);
    Click(1880);
    EXPECT_EQ(bend->axisCode, 6);
    EXPECT_EQ(Updates(), std::vector<std::string>{"CQorEditModifierBend"});
    Click(1492);
    EXPECT_EQ(bend->axisCode, 2);
    // A tool at the view's axis opens with "View" chosen.
    bend->axisCode = 6;
    // The code was set behind the dialog's back, so the dialog is opened again to make it read the
    // tool afresh.
    Open(QorEditorTools::kBend);
    EXPECT_TRUE(Get<QRadioButton>(1880)->isChecked());
    EXPECT_FALSE(Get<QRadioButton>(1491)->isChecked());
}

TEST_F(EditorToolDialogTest, ARightClickOnASpinnerWritesItsResetValue) {
    auto* bend = static_cast<QorEditorToolBend*>(Tool(QorEditorTools::kBend));
    // Both fields start away from their reset values, so that a right click that did nothing could
    // not pass.
    bend->lowerBound = -5.0;
    bend->direction = 45.0;
    Open(QorEditorTools::kBend);
    RightClick(2833);
    EXPECT_EQ(bend->lowerBound, -1.0);
    EXPECT_EQ(Get<CQorNumericEdit>(1495)->text(), QStringLiteral("-1"));
    RightClick(2830);
    EXPECT_EQ(bend->direction, 0.0);
    auto* noise = static_cast<QorEditorToolNoise*>(Tool(QorEditorTools::kNoise));
    noise->centre = 0.9;
    Open(QorEditorTools::kNoise);
    RightClick(2832);
    EXPECT_EQ(noise->centre, 0.5);
    // Opening the noise dialog moved the log mark, so the two resets in the bend dialog are not in
    // this list and one sender is left.
    EXPECT_EQ(Updates(), std::vector<std::string>{"CQorEditModifierNoise"});
}

// The number is held to its range on commit, and both the tool and the field take the held value:
// 150 becomes 100 for the rate, and -3 becomes 0 for the weight. The correction must not cause a
// second update.
TEST_F(EditorToolDialogTest, ANumberOutOfItsRangeIsClampedWhenTheFieldIsLeft) {
    Open(QorEditorTools::kBend);
    TypeAndTab(2835, "150");
    EXPECT_EQ(Tool(QorEditorTools::kBend)->rate, 100.0);
    EXPECT_EQ(Get<CQorNumericEdit>(2835)->text(), QStringLiteral("100"));
    EXPECT_EQ(Updates(), std::vector<std::string>{"CQorEditModifierBend"});
    TypeAndTab(1487, "-3");
    EXPECT_EQ(Tool(QorEditorTools::kBend)->weight, 0.0);
}

TEST_F(EditorToolDialogTest, AListChoiceIsStoredWithoutAViewUpdateAndTheRangeSendsOne) {
    auto* pole = static_cast<QorEditorToolPole*>(Tool(QorEditorTools::kPole));
    Open(QorEditorTools::kPole);
    const std::vector<std::string> falloffs{"None", "Root", "Linear", "Quadratic", "Cubic"};
    ASSERT_EQ(Get<QComboBox>(1057)->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Get<QComboBox>(1057)->itemText(i).toStdString(), falloffs[static_cast<size_t>(i)]);
    Choose(1057, 3);
    EXPECT_EQ(pole->falloff, 3);
    // The falloff has already reached the tool here, so the empty list shows that storing a list
    // choice is silent, not that it was missed.
    EXPECT_TRUE(Updates().empty());
    TypeAndTab(2837, "2.5");
    EXPECT_EQ(pole->range, 2.5);
    EXPECT_EQ(Updates(), std::vector<std::string>{"CQorEditModifierPole"});
    // A check box commits as a number does.
    Click(1720);
    EXPECT_FALSE(pole->yAxis);
    // The count runs on from the range edit above: one update for the range and one for the check
    // box.
    EXPECT_EQ(Updates().size(), 2u);
}

TEST_F(EditorToolDialogTest, TheButtonModeIsStoredAtOnceAndDrawsNothing) {
    auto* magnet = static_cast<QorEditorToolMagnet*>(Tool(QorEditorTools::kMagnet));
    Open(QorEditorTools::kMagnet);
    Click(1881);
    EXPECT_EQ(magnet->leftButtonMode, 1);
    Click(1880);
    EXPECT_EQ(magnet->leftButtonMode, 0);
    Choose(2838, 0);
    EXPECT_EQ(magnet->space, 0);
    // Covers the two mode clicks and the list choice together. The number typed next has to be the
    // first thing that sends an update.
    EXPECT_TRUE(Updates().empty());
    TypeAndTab(2837, "3");
    EXPECT_EQ(Updates(), std::vector<std::string>{"CQorEditModifierMagnet"});
}

// Repeats the mode buttons on the dialog that is silent throughout. The fields are read through
// the base tool type, since the button mode is reachable there.
TEST_F(EditorToolDialogTest, TheMultipurposeDialogNeverSendsAViewUpdate) {
    QorEditorTool* tool = Tool(QorEditorTools::kMultipurpose);
    Open(QorEditorTools::kMultipurpose);
    Click(1881);
    EXPECT_EQ(tool->leftButtonMode, 1);
    EXPECT_TRUE(Get<QRadioButton>(1881)->isChecked());
    Click(1880);
    EXPECT_EQ(tool->leftButtonMode, 0);
    EXPECT_TRUE(Updates().empty());
}

// Four flags are checked after three clicks, so the expected values rest on the tool's starting
// state as well as on the clicks. Each click commits separately, hence three updates.
TEST_F(EditorToolDialogTest, ChecksOfTheTaperAxisGroupWriteTheToolsFlags) {
    auto* taper = static_cast<QorEditorToolTaper*>(Tool(QorEditorTools::kTaper));
    Open(QorEditorTools::kTaper);
    Click(1714);
    Click(1510);
    Click(1493);
    EXPECT_FALSE(taper->primaryAxis1);
    EXPECT_TRUE(taper->primaryAxis2);
    EXPECT_TRUE(taper->symmetric);
    EXPECT_TRUE(taper->bounding);
    EXPECT_EQ(Updates().size(), 3u);
}

// Values set on the tool while its dialog shows older ones (as another editor or a word sets them)
// survive a click on another check box, an axis or a list: each click writes its own value only.
TEST_F(EditorToolDialogTest, AClickWritesItsOwnValueOnlyWhateverTheOtherControlsShow) {
    auto* taper = static_cast<QorEditorToolTaper*>(Tool(QorEditorTools::kTaper));
    Open(QorEditorTools::kTaper);
    const bool symmetric = taper->symmetric;
    const bool axis1 = taper->primaryAxis1;
    // The flags are flipped from whatever they were, so the test does not depend on the tool's
    // defaults. The open dialog still shows the old states, which a handler that wrote back all
    // its controls would restore.
    taper->symmetric = !symmetric;
    taper->primaryAxis1 = !axis1;
    Click(1493);
    EXPECT_EQ(taper->symmetric, !symmetric);
    EXPECT_EQ(taper->primaryAxis1, !axis1);
    auto* bend = static_cast<QorEditorToolBend*>(Tool(QorEditorTools::kBend));
    Open(QorEditorTools::kBend);
    const bool bounding = bend->bounding;
    bend->bounding = !bounding;
    Click(1492);
    EXPECT_EQ(bend->axisCode, 2);
    EXPECT_EQ(bend->bounding, !bounding);
    // The axis button was last clicked to 2 while the tool now holds 0. Clicking the check box
    // 1493 must not carry that 2 back into the tool.
    bend->axisCode = 0;
    Click(1493);
    EXPECT_EQ(bend->axisCode, 0);
    auto* pole = static_cast<QorEditorToolPole*>(Tool(QorEditorTools::kPole));
    Open(QorEditorTools::kPole);
    const bool yAxis = pole->yAxis;
    pole->yAxis = !yAxis;
    Choose(1057, 2);
    EXPECT_EQ(pole->falloff, 2);
    EXPECT_EQ(pole->yAxis, !yAxis);
}

TEST_F(EditorToolDialogTest, ASpinnerStepShowsTheValueAndTheFocusStaysInTheDialog) {
    QorEditorTool* tool = Tool(QorEditorTools::kSmooth);
    tool->weight = 0.5;
    CQorEditEditorTool* dialog = Open(QorEditorTools::kSmooth);
    // The focus is put on the view outside the dialog first, so that finding it inside the dialog
    // afterwards proves that the press on the spinner moved it.
    host_.View()->setFocus(Qt::OtherFocusReason);
    auto* spinner = Get<CQorSpinnerControl>(2828);
    // A press on the lower half steps down by the click step.
    const QPoint lower(spinner->width() / 2, spinner->height() - 2);
    QTest::mousePress(spinner, Qt::LeftButton, {}, lower);
    QTest::mouseRelease(spinner, Qt::LeftButton, {}, lower);
    QApplication::processEvents();
    // One click step of 0.1 down from 0.5. The comparison allows for rounding, since 0.1 has no
    // exact binary form.
    EXPECT_DOUBLE_EQ(tool->weight, 0.4);
    EXPECT_EQ(Get<CQorNumericEdit>(1487)->text(), QStringLiteral("0.4"));
    // Asks for at least one update and checks its sender, leaving open how many a press and
    // release may send.
    EXPECT_FALSE(Updates().empty());
    EXPECT_EQ(Updates().front(), "CQorEditModifierSmooth");
    EXPECT_FALSE(host_.View()->hasFocus());
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == dialog);
}

// Runs without the fixture, so no factory is installed here. Dialogs are found by the dialog's
// class name; "CQorEditModifierBend" is the sender name of the bend dialog's updates and must find
// no template.
TEST(EditorToolDialogFactory, AnUnknownClassOrNoToolMakesNoDialog) {
    QWidget parent;
    QorEditorToolBend bend;
    EXPECT_EQ(QorEditorToolDialogs::Create("CQorEditEditorToolNone", &bend, &parent), nullptr);
    EXPECT_EQ(QorEditorToolDialogs::Create("CQorEditEditorToolBend", nullptr, &parent), nullptr);
    EXPECT_EQ(QorEditorToolDialogTemplates::Find("CQorEditModifierBend"), nullptr);
    // Without a factory a tool has no dialog.
    EXPECT_EQ(bend.CreateDialog(&parent), nullptr);
}

} // namespace
