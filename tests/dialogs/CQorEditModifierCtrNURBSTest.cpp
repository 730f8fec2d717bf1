// The NURBS primitive dialogs: their degree steppers (read-only fields stepped by "-" and "+"
// within 1 to 16, one undo record a click), control-point counts and the sweep boxes they switch.

#include "dialogs/ParameterDialogTestSupport.h"

#include "constructors/QorModifierCtrNURBSCone.h"
#include "constructors/QorModifierCtrNURBSTorus.h"
#include "scene/QorStructGlobal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using dialogs_test::Control;
using dialogs_test::ParameterDialogFixture;

// Each helper looks its control up again in the dialog that is open at the time of the call, so
// none keeps a pointer from a dialog that has been replaced or dropped.
class NURBSDialogTest : public ParameterDialogFixture {
protected:
    QLineEdit* Degree(int32_t id) const { return Control<QLineEdit>(*Dialog(), id); }
    // Sends a real mouse click, then drains the event queue, so that work the click has queued is
    // done before the caller reads a field or a count.
    void Step(int32_t button) {
        QTest::mouseClick(Control<QPushButton>(*Dialog(), button), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Matches by the label's buddy, not by position or id. A field that is no label's buddy gives
    // an empty string, so a missing link fails the comparison of captions.
    QString LabelOf(const QWidget* field) const {
        for (const QLabel* label : Dialog()->findChildren<QLabel*>())
            if (label->buddy() == field)
                return label->text();
        return {};
    }
};

// The ids have a meaning only together with engineClass: 2123 is a field in both the plane's and
// the cube's dialog, and 2177 recurs in three classes.
struct DegreeRow {
    const char* engineClass;
    int32_t field;
    const char* label;
    int32_t minus;
    int32_t plus;
    int defaultDegree;
};

TEST_F(NURBSDialogTest, DegreeRowsShowTheirLabelsButtonsAndDefaults) {
    const DegreeRow rows[] = {
        {"QorModifierCtrNURBSPlane", 2123, "Width Degree", 2125, 1463, 1},
        {"QorModifierCtrNURBSPlane", 2124, "Depth Degree", 1464, 1449, 1},
        {"QorModifierCtrNURBSCube", 2123, "Width Degree", 2125, 1463, 1},
        {"QorModifierCtrNURBSCube", 2177, "Height Degree", 2180, 2181, 1},
        {"QorModifierCtrNURBSCube", 2124, "Depth Degree", 1464, 1449, 1},
        {"QorModifierCtrNURBSCone", 2176, "Radius Degree", 2178, 2179, 3},
        {"QorModifierCtrNURBSCone", 2177, "Height Degree", 2180, 2181, 1},
        {"QorModifierCtrNURBSCylinder", 2176, "Radius Degree", 2178, 2179, 3},
        {"QorModifierCtrNURBSCylinder", 2177, "Height Degree", 2180, 2181, 1},
        {"QorModifierCtrNURBSSphere", 2161, "Vertical Degree", 2163, 2164, 3},
        {"QorModifierCtrNURBSSphere", 2162, "Horizontal Degree", 2165, 2166, 3},
        {"QorModifierCtrNURBSTorus", 2195, "Major Radius Degree", 2197, 2198, 3},
        {"QorModifierCtrNURBSTorus", 2196, "Minor Radius Degree", 2199, 2200, 3},
    };
    for (const DegreeRow& row : rows) {
        SCOPED_TRACE(std::string(row.engineClass) + " " + row.label);
        // A dialog that fails to open ends the whole test, since the lines below dereference it;
        // the trace names the row at fault.
        ASSERT_NE(Open(row.engineClass), nullptr);
        QLineEdit* field = Degree(row.field);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_EQ(field->text(), QString::number(row.defaultDegree));
        EXPECT_EQ(LabelOf(field), QString(row.label));
        EXPECT_EQ(Control<QPushButton>(*Dialog(), row.minus)->text(), QString("-"));
        EXPECT_EQ(Control<QPushButton>(*Dialog(), row.plus)->text(), QString("+"));
        // Each click is one step and one record, shown at once.
        Step(row.plus);
        // Plus comes before minus because many rows start at the lower limit: 1 goes to 2 and back
        // to 1, two records. Minus first would do nothing at 1 and leave a single record.
        EXPECT_EQ(field->text(), QString::number(row.defaultDegree + 1));
        Step(row.minus);
        EXPECT_EQ(field->text(), QString::number(row.defaultDegree));
        // The same 2 is expected in every row, so the counts have to start again for each dialog
        // instead of running on from the row before.
        EXPECT_EQ(Records(), 2);
        EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), 2);
        host_.Drop();
    }
}

TEST_F(NURBSDialogTest, FourPlusClicksOnTheConeHeightDegreeMakeFourRecords) {
    Open("QorModifierCtrNURBSCone");
    // The cast is unchecked and holds only because the dialog was opened for this very class.
    auto* cone = static_cast<QorModifierCtrNURBSCone*>(Dialog()->GetObject());
    EXPECT_EQ(Degree(2176)->text(), QString("3"));
    EXPECT_EQ(Degree(2177)->text(), QString("1"));
    for (int i = 0; i < 4; ++i)
        Step(2181);
    // The height degree starts at 1, so four steps give 1 + 4 = 5.
    EXPECT_EQ(cone->heightDegree, 5);
    EXPECT_EQ(Degree(2177)->text(), QString("5"));
    EXPECT_EQ(Records(), 4);
    EXPECT_EQ(Evaluations(), 4);
    EXPECT_EQ(NewestRecordText(), "Transformation Change - " + cone->GetName().ToStdString());
    // One undo takes back one click, from 5 to 4. Had the clicks been merged into one record, the
    // degree would fall to 1.
    global.GetHistory().Undo();
    EXPECT_EQ(cone->heightDegree, 4);
}

TEST_F(NURBSDialogTest, StepsStopAtOneAndSixteenWithoutARecord) {
    Open("QorModifierCtrNURBSCone");
    auto* cone = static_cast<QorModifierCtrNURBSCone*>(Dialog()->GetObject());
    // From 1, fifteen clicks reach 16 and the last five have to do nothing.
    for (int i = 0; i < 20; ++i)
        Step(2181);
    EXPECT_EQ(cone->heightDegree, 16);
    // Counting starts afresh here, leaving out the fifteen steps that did record; the zeros at the
    // end then cover the click at each limit.
    Mark();
    Step(2181);
    EXPECT_EQ(cone->heightDegree, 16);
    EXPECT_EQ(Degree(2177)->text(), QString("16"));
    // Written straight to the constructor, so reaching the lower limit adds nothing to the counts;
    // the refresh brings the dialog up to date before the click on minus.
    cone->radiusDegree = 1;
    Dialog()->Refresh(true);
    Step(2178);
    EXPECT_EQ(cone->radiusDegree, 1);
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Evaluations(), 0);
    EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), 0);
}

TEST_F(NURBSDialogTest, TheEditLockStopsAStepBeforeItRecords) {
    Open("QorModifierCtrNURBSCone");
    auto* cone = static_cast<QorModifierCtrNURBSCone*>(Dialog()->GetObject());
    global.GetEditingState()->SetEditFocus(true, false);
    Step(2179);
    // The focus is given back before the checks, so the shared editing state is not left locked.
    global.GetEditingState()->SetEditFocus(false, false);
    EXPECT_EQ(cone->radiusDegree, 3);
    EXPECT_EQ(Records(), 0);
    // The refused click must not use up the armed undo, as it has no record to show for it.
    EXPECT_TRUE(cone->IsUndoArmed());
}

TEST_F(NURBSDialogTest, ADegreeChangedElsewhereShowsAtTheNextRefresh) {
    Open("QorModifierCtrNURBSCone");
    auto* cone = static_cast<QorModifierCtrNURBSCone*>(Dialog()->GetObject());
    cone->radiusDegree = 7;
    Dialog()->Refresh(true);
    EXPECT_EQ(Degree(2176)->text(), QString("7"));
    // The step goes on from the refreshed 7 to 8; a dialog still counting from the 3 it opened
    // with would write 4.
    Step(2179);
    EXPECT_EQ(cone->radiusDegree, 8);
}

TEST_F(NURBSDialogTest, TypingOneControlPointCommitsTwo) {
    Open("QorModifierCtrNURBSCone");
    // The entry is raised to the minimum of 2, not refused: the field shows the corrected number
    // and the commit makes one record.
    TypeAndTab(2172, "1");
    EXPECT_EQ(Value("Radius Control Points"), 2.0);
    EXPECT_EQ(Edit(2172)->text(), QString("2"));
    EXPECT_EQ(Records(), 1);
}

TEST_F(NURBSDialogTest, EachTorusSweepEnableSwitchesOnlyItsOwnControls) {
    Open("QorModifierCtrNURBSTorus");
    const std::vector<int32_t> major{2202, 2204, 2203, 2205};
    const std::vector<int32_t> minor{2207, 2208, 2186, 1786};
    // Counts the enabled controls instead of returning a yes or no, so a group switched only in
    // part shows as a number between 0 and 4.
    auto enabled = [this](const std::vector<int32_t>& ids) {
        int count = 0;
        for (int32_t id : ids)
            count += Control<QWidget>(*Dialog(), id)->isEnabled() ? 1 : 0;
        return count;
    };
    EXPECT_EQ(enabled(major), 0);
    EXPECT_EQ(enabled(minor), 0);
    // Both sweeps are turned on first; only then can turning the major one off show that the minor
    // one keeps its controls.
    QTest::mouseClick(Check(2201), Qt::LeftButton);
    QTest::mouseClick(Check(2206), Qt::LeftButton);
    EXPECT_EQ(enabled(major), 4);
    EXPECT_EQ(enabled(minor), 4);
    QTest::mouseClick(Check(2201), Qt::LeftButton);
    EXPECT_EQ(Value("Major Sweep Enable"), 0.0);
    EXPECT_EQ(enabled(major), 0);
    EXPECT_EQ(enabled(minor), 4);
    // The box that switches the group has to stay usable, or the sweep could not be turned on
    // again.
    EXPECT_TRUE(Check(2201)->isEnabled());
    EXPECT_EQ(Records(), 3);
}

TEST_F(NURBSDialogTest, TheConeSweepFollowsItsEnableAtEveryRefresh) {
    Open("QorModifierCtrNURBSCone");
    EXPECT_FALSE(Edit(1005)->isEnabled());
    EXPECT_FALSE(Glider(1559)->isEnabled());
    // The variable is written past the dialog's check box, so the controls can learn of it only
    // through the refresh.
    Track("Enable Sweep")->WriteVariable(1.0);
    Dialog()->Refresh(true);
    EXPECT_TRUE(Edit(1005)->isEnabled());
    EXPECT_TRUE(Glider(1559)->isEnabled());
    // Committing another field must not put the sweep controls back to their disabled state.
    TypeAndTab(1240, "2");
    EXPECT_TRUE(Edit(1005)->isEnabled());
    EXPECT_TRUE(Check(1245)->isEnabled());
}

TEST_F(NURBSDialogTest, TheTeapotHasNothingToRecordOrSend) {
    Open("QorModifierCtrNURBSTeapot");
    EXPECT_TRUE(Dialog()->findChildren<QPushButton*>().isEmpty());
    EXPECT_TRUE(Dialog()->findChildren<QLineEdit*>().isEmpty());
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), 0);
    const QList<QLabel*> labels = Dialog()->findChildren<QLabel*>();
    // Stops here unless there is exactly one label, which keeps the index below in range.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QString("\"Enjoy some tea!\""));
}

} // namespace
