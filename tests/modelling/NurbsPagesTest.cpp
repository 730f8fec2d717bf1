// The NURBS editor's Select, Control Points, Display and Tools pages driven through their widgets:
// what each click changes in the editor's state and the surface, and which records it leaves.

#include "NurbsEditorFixture.h"

#include "core/QorMessageIds.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "modelling/nurbs/CQorEditEditorNURBSDisplay.h"
#include "modelling/nurbs/CQorEditEditorNURBSPoints.h"
#include "modelling/nurbs/CQorEditEditorNURBSTools.h"
#include "support/TestDisplay.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "support/UserInput.h"

#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace modelling_test;
namespace NSel = QorNurbsEditSelection;

// The base fixture has already opened the editor when this constructor runs, so the constructor
// can use its rollup. Pages that start closed would hide their widgets from the simulated clicks.
class NurbsPages : public NurbsEditor {
protected:
    NurbsPages() {
        // Every page open, as a user who works with them has them.
        for (int32_t page = 0; page < CQorEditEditorNURBS::kPageCount; ++page)
            editor->GetRollup()->ExpandPage(page, true, false, true);
        // Pending layout and show events must be handled first, since a click is aimed with the
        // widget's current height.
        QApplication::processEvents();
    }
    // The click lands 6 pixels from the left edge, at mid height, where a radio button has its
    // indicator; the middle of a wide one may lie outside the part that reacts. A disabled widget
    // fails the test here, because Qt would otherwise drop the click silently.
    void Click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(6, widget->height() / 2));
    }
    std::string ToolsTitle() const {
        return editor->GetRollup()->GetPage(CQorEditEditorNURBS::kPageTools)->title.toStdString();
    }
    // The pages are fetched from the editor on each call and not stored, because a test that
    // closes and opens the window would be left with references to the old pages.
    CQorEditEditorNURBSSelect& Select() { return *editor->GetSelectPage(); }
    CQorEditEditorNURBSPoints& Points() { return *editor->GetPointsPage(); }
    CQorEditEditorNURBSDisplay& Display() { return *editor->GetDisplayPage(); }
};

// The caption and the count follow the mode, and the mode's button works as a toggle. The counts
// are of the form selected of total, for the kind of element the mode names.
TEST_F(NurbsPages, TheSelectionModeButtonsToggleAndShowTheirCounts) {
    using Page = CQorEditEditorNURBSSelect;
    EXPECT_EQ(Select().GetSelectedCaption().toStdString(), "Selected - Control Points");
    EXPECT_TRUE(Select().GetButton(Page::kControlPoints)->GetPressedLook());
    EXPECT_TRUE(Select().GetButton(Page::kLocal)->GetPressedLook());
    EXPECT_TRUE(Select().GetButton(Page::kSet)->GetPressedLook());
    EXPECT_EQ(Select().GetCountText().toStdString(), "0 of 15");

    Click(Select().GetButton(Page::kPatches));
    EXPECT_EQ(bridge->elementMode, NSel::kPatches);
    EXPECT_EQ(Select().GetSelectedCaption().toStdString(), "Selected - Patches");
    // One patch is already selected without a click, because opening the editor selects patch 0.
    EXPECT_EQ(Select().GetCountText().toStdString(), "1 of 2");
    EXPECT_FALSE(Select().GetButton(Page::kControlPoints)->GetPressedLook());

    // The mode's button again turns selection off.
    Click(Select().GetButton(Page::kControlPoints));
    // The first click returns from patches to control points, and the second, on what is now the
    // active button, turns the mode off.
    Click(Select().GetButton(Page::kControlPoints));
    EXPECT_EQ(bridge->elementMode, NSel::kNone);
    EXPECT_EQ(Select().GetSelectedCaption().toStdString(), "Selected - None");
    EXPECT_EQ(Select().GetCountText().toStdString(), "0 of 0");
    EXPECT_EQ(Select().GetSelectedCount() + Select().GetTotalCount(), 0);
    EXPECT_FALSE(Select().GetButton(Page::kControlPoints)->GetPressedLook());
    EXPECT_FALSE(Select().GetButton(Page::kPatches)->GetPressedLook());
    // All does nothing without a mode.
    const int undos = Undos();
    Click(Select().GetButton(Page::kAll));
    EXPECT_EQ(Undos(), undos);

    Click(Select().GetButton(Page::kControlPoints));
    Click(Select().GetButton(Page::kAll));
    EXPECT_EQ(Select().GetCountText().toStdString(), "15 of 15");
    EXPECT_TRUE(EndsWith(NewestUndo(), " - Select All Control Points"));
    // Inverting a complete selection leaves nothing selected, which takes the count from 15
    // straight to 0.
    Click(Select().GetButton(Page::kInvert));
    EXPECT_EQ(Select().GetCountText().toStdString(), "0 of 15");
}

// A coordinate button sends its status bar message only when the mode really changes, but
// refreshes the views and the selection count on every click. An operation button has no effect on
// what is drawn, so it sends its message without a view update.
TEST_F(NurbsPages, TheCoordinateAndOperationButtonsTellTheStatusToolBar) {
    using Page = CQorEditEditorNURBSSelect;
    Click(Select().GetButton(Page::kWorld));
    EXPECT_EQ(bridge->coordinateMode, 1);
    EXPECT_TRUE(Select().GetButton(Page::kWorld)->GetPressedLook());
    EXPECT_FALSE(Select().GetButton(Page::kLocal)->GetPressedLook());
    EXPECT_EQ(Count(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_WORLD), 1);

    // World again changes nothing but still brings the views up to date.
    listener->messages.clear();
    // The list was cleared just before, so the counts below belong to this second click alone.
    Click(Select().GetButton(Page::kWorld));
    EXPECT_EQ(bridge->coordinateMode, 1);
    EXPECT_EQ(Count(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_WORLD), 0);
    EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 1);
    EXPECT_EQ(Count(QOR_MESSAGE_MODELING_NURBS_SET_SELECT_COUNT), 1);

    listener->messages.clear();
    Click(Select().GetButton(Page::kToggle));
    EXPECT_EQ(bridge->selectionOperation, NSel::kToggle);
    EXPECT_TRUE(Select().GetButton(Page::kToggle)->GetPressedLook());
    EXPECT_FALSE(Select().GetButton(Page::kSet)->GetPressedLook());
    // An operation change redraws nothing.
    EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 0);
    EXPECT_EQ(Count(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_TOGGLE), 1);
}

TEST_F(NurbsPages, TheIndexStepsThroughThePointsOfTheSurface) {
    using Page = CQorEditEditorNURBSPoints;
    // None or several selected: every control is off.
    Preselect(NSel::kControlPoints, {3, 4});
    // The controls act on one point, so with two selected there is no index or weight to edit, and
    // the index reads 0. This 0 does not mean that point 0 is selected: the disabled controls make
    // the difference.
    for (int32_t id : {Page::kIndexDown, Page::kIndexUp, Page::kWeightDown, Page::kWeightUp})
        EXPECT_FALSE(Points().GetButton(id)->isEnabled()) << id;
    EXPECT_FALSE(Points().GetWeightField()->isEnabled());
    EXPECT_EQ(Points().GetIndex(), 0);

    Preselect(NSel::kControlPoints, {13});
    EXPECT_EQ(Points().GetIndexField()->text().toStdString(), "13");
    EXPECT_EQ(Points().GetWeight(), 1.0);
    int undos = Undos();
    Click(Points().GetButton(Page::kIndexUp));
    EXPECT_EQ(Selected(NSel::kControlPoints), (std::set<int32_t>{14}));
    EXPECT_EQ(Undos(), ++undos);
    EXPECT_TRUE(EndsWith(NewestUndo(), " - Update Point Index"));
    // Point 14 is the last of the 15, so stepping up does nothing and leaves no record. The button
    // is still enabled there, since Click would fail on a disabled one.
    Click(Points().GetButton(Page::kIndexUp));
    EXPECT_EQ(Undos(), undos);
    Click(Points().GetButton(Page::kIndexDown));
    EXPECT_EQ(Selected(NSel::kControlPoints), (std::set<int32_t>{13}));
    EXPECT_EQ(Points().GetIndex(), 13);
}

// From the initial weight of 1, three steps up give 2, 4 and 8, and one step down gives 4. Powers
// of two are exact in a double, so plain equality is enough. Undoing the last step must bring back
// 8, not the initial 1, because each click has its own record.
TEST_F(NurbsPages, WeightStepsHalveAndDoubleEachWithItsRecord) {
    using Page = CQorEditEditorNURBSPoints;
    Preselect(NSel::kControlPoints, {7});
    int undos = Undos();
    for (double expected : {2.0, 4.0, 8.0}) {
        Click(Points().GetButton(Page::kWeightUp));
        EXPECT_EQ(Surface()->GetControlPoint(7)->weight, expected);
        EXPECT_EQ(Undos(), ++undos);
        EXPECT_TRUE(EndsWith(NewestUndo(), " - Update Point Weight"));
    }
    EXPECT_EQ(Points().GetWeightField()->text().toDouble(), 8.0);
    Click(Points().GetButton(Page::kWeightDown));
    EXPECT_EQ(Surface()->GetControlPoint(7)->weight, 4.0);
    global.GetHistory().Undo();
    // The undo is called on the history directly and not through the editor, so the fixture has to
    // bring the editor up to date afterwards.
    RefreshAfterHistory();
    EXPECT_EQ(Surface()->GetControlPoint(7)->weight, 8.0);
}

TEST_F(NurbsPages, ATypedWeightCommitsWhenTheFieldIsLeftAndOnlyIfPositive) {
    Preselect(NSel::kControlPoints, {7});
    // Widgets get keyboard focus only in an active window. Without it the field could not gain or
    // lose focus, and the commit on leaving would not be tested.
    ASSERT_TRUE(vantor_test::user::Activate(editor.get()));
    CQorNumericEdit* field = Points().GetWeightField();
    const auto type = [&](const char* text) {
        field->setFocus(Qt::MouseFocusReason);
        // Selecting the old text makes the typed text replace it. Otherwise typing 3 would add to
        // the digits already there.
        field->selectAll();
        QTest::keyClicks(field, text);
        // Enter takes the focus to the page, which commits the field.
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    };
    int undos = Undos();
    type("3");
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(Surface()->GetControlPoint(7)->weight, 3.0);
    EXPECT_EQ(Undos(), ++undos);
    EXPECT_TRUE(EndsWith(NewestUndo(), " - Update Point Weight"));

    struct Refused {
        const char* text;
        const char* why;
    };
    // After each refused entry the weight and the undo count stay as they were, and the field
    // shows 3 again. Typing the current weight is refused too, as a record without a change would
    // cost the user an empty undo step.
    for (const Refused& r : {Refused{"0", "zero"}, Refused{"-2", "negative"}, Refused{"abc", "not a number"},
                             Refused{"3", "the same weight"}}) {
        type(r.text);
        EXPECT_EQ(Surface()->GetControlPoint(7)->weight, 3.0) << r.why;
        EXPECT_EQ(Undos(), undos) << r.why;
        EXPECT_EQ(field->text().toDouble(), 3.0) << r.why;
    }
}

// Samples depend on the quality but not on the switches, so a switch must leave the tessellation
// count alone and just redraw. The count is taken before the first click, after the work done on
// opening.
TEST_F(NurbsPages, QualityTessellatesAgainAndASwitchOnlyRedraws) {
    using Page = CQorEditEditorNURBSDisplay;
    EXPECT_TRUE(Display().GetQualityButton(1)->isChecked());
    EXPECT_TRUE(Display().GetSwitch(Page::kSelectedControlPoints)->IsChecked());
    EXPECT_FALSE(Display().GetSwitch(Page::kUnselectedControlPoints)->IsChecked());

    int64_t tessellations = editor->GetTessellationCount();
    listener->messages.clear();
    Click(Display().GetSwitch(Page::kSelectedWireframe));
    EXPECT_EQ(bridge->state.showWireframe[0], 1);
    EXPECT_EQ(editor->GetTessellationCount(), tessellations);
    EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 1);
    Click(Display().GetSwitch(Page::kTransparent));
    Click(Display().GetSwitch(Page::kUnselectedPatches));
    EXPECT_EQ(bridge->state.transparent, 1);
    EXPECT_EQ(bridge->state.showPatches[1], 0);
    EXPECT_EQ(editor->GetTessellationCount(), tessellations);

    Click(Display().GetQualityButton(2));
    EXPECT_EQ(bridge->state.displayQuality, 2);
    // One tessellation for each of the two patches, and no second pass over either of them.
    EXPECT_EQ(editor->GetTessellationCount(), tessellations + 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(Surface()->GetPatch(i)->GetLevel(), 8) << i;
    // Two intervals of 8 samples and the closing edge make 2 × 8 + 1 = 17 rows.
    EXPECT_EQ(Surface()->GetPatch(0)->GetRows(), 17);
    Click(Display().GetQualityButton(0));
    EXPECT_EQ(Surface()->GetPatch(0)->GetLevel(), 1);
    // No switch changes the surface's history.
    EXPECT_EQ(Undos(), 0);
    // The switches outlive the window.
    Close();
    Open();
    EXPECT_TRUE(editor->GetDisplayPage()->GetSwitch(Page::kSelectedWireframe)->IsChecked());
    EXPECT_TRUE(editor->GetDisplayPage()->GetQualityButton(0)->isChecked());
}

// The settings widget comes from the installed factory and sits in the page's frame. The page
// title gets the tool's name as a suffix when there are settings, and goes back to the bare title
// when there are none.
TEST_F(NurbsPages, TheToolsPageHostsTheToolsSettingsAndNamesIt) {
    QorQtEditPanelFactory factory;
    QorEditPanelFactory::Install(&factory);
    struct Case {
        int32_t mode;
        const char* title;
        bool settings;
    };
    // Mode 9 has no settings and comes after one that has, so the case also shows that the widget
    // and title suffix of Bend are removed.
    const Case cases[] = {
        {15, "Tools Settings - Bend", true},
        {9, "Tools Settings", false},
        {0, "Tools Settings - Multipurpose", true},
        {20, "Tools Settings - Twist", true},
    };
    for (const Case& c : cases) {
        QorStructGlobal::Global()->SetTool(c.mode);
        editor->OnMessage(QOR_MESSAGE_UI_VIEW_MODE_CHANGED, 0, 0);
        QApplication::processEvents();
        EXPECT_EQ(ToolsTitle(), c.title) << c.mode;
        QWidget* settings = editor->GetToolsPage()->GetSettings();
        EXPECT_EQ(settings != nullptr, c.settings) << c.mode;
        if (settings == nullptr)
            continue;
        EXPECT_EQ(settings->parentWidget(), editor->GetToolsPage()->GetFrame());
        EXPECT_TRUE(settings->isVisible());
        // The widget fills the frame with a margin of 4 pixels on each side. Geometry is relative
        // to the parent, so it can be compared with the frame's own rectangle.
        EXPECT_EQ(settings->geometry(), editor->GetToolsPage()->GetFrame()->rect().adjusted(4, 4, -4, -4)) << c.mode;
        // The page is as tall as the settings ask: none of them is cut off below.
        EXPECT_GE(settings->height(), settings->sizeHint().height()) << c.mode;
    }
    // The window is closed while the factory is still installed. The factory is a local object, so
    // its pointer must be taken out before the test returns or it would dangle.
    Close();
    QorEditPanelFactory::Install(nullptr);
}

// Settings created while the page is closed get their place without a visible page to measure.
// Opening it afterwards must still give them their full height, for the first tool and for each
// later change.
TEST_F(NurbsPages, SettingsPickedWhileTheToolsPageIsClosedShowWholeWhenItOpens) {
    QorQtEditPanelFactory factory;
    QorEditPanelFactory::Install(&factory);
    CQorRollupControl& rollup = *editor->GetRollup();
    for (const int32_t mode : {0, 15, 20}) {
        // The page is closed again in each round, so that every tool is chosen while its page is
        // hidden and not only the first one.
        rollup.ExpandPage(CQorEditEditorNURBS::kPageTools, false, false, true);
        QApplication::processEvents();
        QorStructGlobal::Global()->SetTool(mode);
        editor->OnMessage(QOR_MESSAGE_UI_VIEW_MODE_CHANGED, 0, 0);
        rollup.ExpandPage(CQorEditEditorNURBS::kPageTools, true, false, true);
        QApplication::processEvents();
        QWidget* settings = editor->GetToolsPage()->GetSettings();
        // The pointer is used in the following lines, so a missing widget has to end the test
        // here.
        ASSERT_NE(settings, nullptr) << mode;
        ASSERT_TRUE(settings->isVisible()) << mode;
        EXPECT_GE(settings->height(), settings->sizeHint().height()) << mode;
    }
    Close();
    QorEditPanelFactory::Install(nullptr);
}

} // namespace
