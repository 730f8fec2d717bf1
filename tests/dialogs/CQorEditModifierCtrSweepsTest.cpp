// The dialogs of the constructors that sweep source curves (lathe, extrude, bevel, cookie-cutter):
// their curve lists, which follow the scene; the "Pick..." buttons and the view click that ends a
// pick; and the controls each choice switches.

#include "dialogs/SourceDialogTestSupport.h"

#include "constructors/QorModifierCtrBevelNURBS.h"
#include "constructors/QorModifierCtrExtrudePoly.h"
#include "constructors/QorModifierCtrLathePoly.h"
#include "constructors/QorModifierCtrSourced.h"
#include "core/QorDependency.h"
#include "scene/QorDependenciesManager.h"
#include "dialogs/constructors/CQorEditModifierCtrSourced.h"
#include "scene/QorStructGlobal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using dialogs_test::Control;
using dialogs_test::ParameterDialogFixture;

// Both accessors cast anew at each call, so they follow the dialog now open. The casts give null
// for a dialog or an object of another kind, and the tests use the result unchecked, so open a
// constructor with source curves first.
class SweepDialogTest : public dialogs_test::SourceDialogFixture {
protected:
    CQorEditModifierCtrSourced* Sourced() const { return dynamic_cast<CQorEditModifierCtrSourced*>(Dialog()); }
    QorModifierCtrSourced* Constructor() const { return dynamic_cast<QorModifierCtrSourced*>(Dialog()->GetObject()); }
};

TEST_F(SweepDialogTest, NewLathesShowTheirDefaults) {
    Open("QorModifierCtrLathePoly");
    EXPECT_TRUE(Control<QRadioButton>(*Dialog(), 1491)->isChecked());
    EXPECT_EQ(Edit(1990)->text(), QString("16"));
    EXPECT_TRUE(Control<QRadioButton>(*Dialog(), 2041)->isChecked());
    Open("QorModifierCtrLatheNURBS");
    // Field 1990 exists in both lathes' dialogs, so the change from 16 to 8 also shows that the
    // second Open has put its own dialog in place.
    EXPECT_EQ(Edit(1990)->text(), QString("8"));
    EXPECT_EQ(Control<QLineEdit>(*Dialog(), 2219)->text(), QString("3"));
    EXPECT_EQ(Control<QLineEdit>(*Dialog(), 2220)->text(), QString("3"));
}

TEST_F(SweepDialogTest, TheLatheSweepEnableSwitchesTheAnglesWithOneRecord) {
    Open("QorModifierCtrLathePoly");
    for (int32_t id : {1005, 1006, 1558, 1559})
        EXPECT_FALSE(Widget(id)->isEnabled()) << id;
    // One click switches four controls, yet only the enable value is a change to the constructor,
    // hence the single record below.
    Click(1245);
    for (int32_t id : {1005, 1006, 1558, 1559})
        EXPECT_TRUE(Widget(id)->isEnabled()) << id;
    EXPECT_EQ(Value("Enable Sweep"), 1.0);
    EXPECT_EQ(Records(), 1);
}

TEST_F(SweepDialogTest, ListsHoldTheVisibleCurvesInTheWorldsOrder) {
    // The names are not made in alphabetical order, two nodes share one name and one node is
    // deleted again, so a list that is sorted by name, merges equal names or goes stale differs
    // from what is expected.
    MakeCurves("Zed");
    MakeCurves("Alpha");
    QorWorldNode* first = MakeCurves("Twin");
    QorWorldNode* second = MakeCurves("Twin");
    MakeCurves("Gone");
    ASSERT_TRUE(Run("select Gone").done);
    ASSERT_TRUE(Run("delete").done);
    // Two separate nodes have to stand behind the shared name, or the loop over the twins would
    // prove nothing.
    ASSERT_NE(first, second);
    Open("QorModifierCtrLathePoly");
    const std::vector<std::string> entries = Entries(1460);
    EXPECT_EQ(entries, WorldCurves());
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "Twin"), 2);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "Gone"), 0);
    // The constructor's own node must not be offered as its source.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "QorModifierCtrLathePoly"), 0);
    // With no source set nothing is selected; the first curve is not taken by default.
    EXPECT_EQ(List(1460)->currentIndex(), -1);
    EXPECT_FALSE(List(1460)->isEditable());

    // Each entry of a shared name sets its own node.
    for (QorWorldNode* twin : {first, second}) {
        Mark();
        // The entry is found by the node id it carries as data, since the text "Twin" fits two
        // entries.
        Choose(1460, List(1460)->findData(twin->GetId()));
        EXPECT_EQ(Constructor()->GetSourceNodeId(0), twin->GetId());
        EXPECT_EQ(Sourced()->GetShownSource(0), twin->GetId());
        EXPECT_EQ(Records(), 1);
        EXPECT_EQ(Evaluations(), 1);
    }
    // The loop chose the first twin and then the second, so one undo brings back the first, not an
    // empty source.
    global.GetHistory().Undo();
    QApplication::processEvents();
    EXPECT_EQ(Constructor()->GetSourceNodeId(0), first->GetId());
    EXPECT_EQ(List(1460)->currentData().toInt(), first->GetId());
}

TEST_F(SweepDialogTest, ACurvesNodeAddedWhileOpenIsListedAtOnceWithoutAnEvaluation) {
    QorWorldNode* source = MakeCurves("Profile");
    Open("QorModifierCtrExtrudePoly");
    Choose(2006, List(2006)->findData(source->GetId()));
    // Marked after the choice, so the evaluation that choosing the source causes is not counted
    // against the new curve.
    Mark();
    MakeCurves("Later");
    EXPECT_EQ(Entries(2006), WorldCurves());
    EXPECT_EQ(Entries(2001), WorldCurves());
    // Refilling the list has to keep the selection by node id, as the new curve may shift the
    // positions.
    EXPECT_EQ(List(2006)->currentData().toInt(), source->GetId());
    // The second list had no selection before the refill and must not gain one from it.
    EXPECT_EQ(List(2001)->currentIndex(), -1);
    EXPECT_EQ(Evaluations(), 0);
}

TEST_F(SweepDialogTest, ADeletedSourceLeavesAnEmptySelectionAndOneEvaluation) {
    QorWorldNode* source = MakeCurves("Profile");
    MakeCurves("Other");
    Open("QorModifierCtrLathePoly");
    Choose(1460, List(1460)->findData(source->GetId()));
    Mark();
    ASSERT_TRUE(Run("select Profile").done);
    ASSERT_TRUE(Run("delete").done);
    QApplication::processEvents();
    // "Other" is still listed, so an index of -1 means that the selection was cleared and did not
    // slip to the next entry.
    EXPECT_EQ(List(1460)->currentIndex(), -1);
    EXPECT_EQ(List(1460)->findText("Profile"), -1);
    EXPECT_EQ(Sourced()->GetShownSource(0), -1);
    // The deletion as a whole costs one evaluation; the dialog must not add another while it
    // clears its list.
    EXPECT_EQ(Evaluations(), 1);
}

// The engine refuses a link that closes a loop, after dropping the old source: such a curve is not
// offered, so a choice cannot lose the source it replaces.
TEST_F(SweepDialogTest, ACurveThatDependsOnTheConstructorsNodeIsNotListed) {
    QorWorldNode* free = MakeCurves("Free");
    QorWorldNode* dependent = MakeCurves("Dependent");
    QorWorldNode* lathe = Node("QorModifierCtrLathePoly");
    // Dependent now hangs on the lathe, so choosing it as the lathe's source would close the loop
    // lathe, Dependent, lathe. The link is made before the dialog opens, so the first filling of
    // the list has to leave the curve out already.
    ASSERT_GE(dependent->GetDependencies().Link(std::make_unique<QorDependency>(lathe->GetId(), "Test", 0)), 0);
    Open("QorModifierCtrLathePoly");
    // The unrelated curve is checked too, because an empty list would also pass the test for the
    // missing one.
    EXPECT_GE(List(1460)->findData(free->GetId()), 0);
    EXPECT_EQ(List(1460)->findData(dependent->GetId()), -1);
}

// A source curve's own edit evaluates its dependants already: the dialog evaluates nothing more.
TEST_F(SweepDialogTest, AChangeOfTheSourceNodeItselfEvaluatesNothingMore) {
    QorWorldNode* source = MakeCurves("Profile");
    Open("QorModifierCtrLathePoly");
    Choose(1460, List(1460)->findData(source->GetId()));
    Mark();
    // The message is sent by hand and the curve itself is not touched, so an evaluation counted
    // below could come only from a receiver of the message.
    global.GetBus().Send("CQorEditView", QOR_MESSAGE_WORLD_NODE_CHANGED, 255, source->GetId());
    EXPECT_EQ(Evaluations(), 0);
    EXPECT_EQ(List(1460)->currentData().toInt(), source->GetId());
}

// One row ties a pick button to the request it arms and to the place where the picked curve must
// arrive: source is the constructor's source index, and list is the box that shows this source.
struct PickCase {
    const char* engineClass;
    int32_t button;
    int32_t mode;
    const char* prompt;
    int source;
    int32_t list;
};

// The polygon and NURBS forms of a constructor share prompts but not modes, such as 4112 and 4128
// for the two lathes, so the request tells them apart where the prompt cannot. The extrudes have
// two rows each, source 0 for the profile and 1 for the path.
const PickCase kPicks[] = {
    {"QorModifierCtrLathePoly", 1002, 4112, "Pick a curve you wish to lathe", 0, 1460},
    {"QorModifierCtrLatheNURBS", 1002, 4128, "Pick a curve you wish to lathe", 0, 1460},
    {"QorModifierCtrExtrudePoly", 2007, 4114, "Pick a profile curve you wish to extrude", 0, 2006},
    {"QorModifierCtrExtrudePoly", 2008, 4115, "Pick a path curve for extrude", 1, 2001},
    {"QorModifierCtrExtrudeNURBS", 2007, 4130, "Pick a profile curve you wish to extrude", 0, 2006},
    {"QorModifierCtrExtrudeNURBS", 2008, 4131, "Pick a path curve for extrude", 1, 2001},
    {"QorModifierCtrBevelPoly", 1002, 4118, "Pick a curve you wish to bevel", 0, 1460},
    {"QorModifierCtrBevelNURBS", 1002, 4134, "Pick a curve you wish to bevel", 0, 1460},
    {"QorModifierCtrCookiePoly", 1002, 4123, "Pick a curve you wish to cookie-cut", 0, 1460},
};

TEST_F(SweepDialogTest, PickButtonsArmThePickAndAViewClickOnACurveSetsTheSource) {
    QorWorldNode* curve = MakeCurves("Picked");
    auto input = MakeInput();
    // A reference to the shared state, so each check below sees what the button or the view click
    // has just written there.
    QorStructGlobal& editing = *global.GetEditingState();
    for (const PickCase& c : kPicks) {
        SCOPED_TRACE(std::string(c.engineClass) + " " + c.prompt);
        Open(c.engineClass);
        // The path's button works in the path styles only.
        if (c.source == 1)
            Click(1881);
        // Marked after the style click, which is a change of its own and would otherwise count as
        // a record of the pick.
        Mark();
        // Emptied just before the button is clicked, so the view update found below is the
        // button's own.
        recorder_.messages.clear();
        Click(c.button);
        EXPECT_EQ(editing.pickPending, 1);
        EXPECT_EQ(editing.pickRequest, c.mode);
        EXPECT_EQ(editing.pickPrompt.ToStdString(), c.prompt);
        EXPECT_EQ(recorder_.Count(QOR_MESSAGE_UI_VIEW_UPDATE, 1), 1);
        // The whole list of senders is compared, so a second update or one sent under another name
        // fails as well.
        EXPECT_EQ(Senders(QOR_MESSAGE_UI_VIEW_UPDATE), std::vector<std::string>{Dialog()->metaObject()->className()});
        // Arming a pick changes nothing in the constructor; the record comes only with the curve.
        EXPECT_EQ(Records(), 0);

        ClickView(*input, curve);
        EXPECT_EQ(editing.pickPending, 0);
        EXPECT_EQ(Constructor()->GetSourceNodeId(c.source), curve->GetId());
        EXPECT_EQ(List(c.list)->currentData().toInt(), curve->GetId());
        EXPECT_EQ(Records(), 1);
        EXPECT_EQ(Evaluations(), 1);
        // The next change in the dialog makes its own record.
        Click(1406);
        // One record for the pick and one for the click after it. If the pick left its record open
        // for later changes, the count would stay at 1.
        EXPECT_EQ(Records(), 2);
        host_.Drop();
    }
}

TEST_F(SweepDialogTest, AClickOnAnObjectOrOnNothingOnlyEndsThePick) {
    MakeCurves("Curve");
    auto input = MakeInput();
    QorStructGlobal& editing = *global.GetEditingState();
    Open("QorModifierCtrLathePoly");
    // The cast gives both entries one type, which the braced list needs, as a bare nullptr would
    // not match the node pointer. The null target stands for a click on empty space.
    for (QorWorldNode* target : {Node("QorModifierCtrCube"), static_cast<QorWorldNode*>(nullptr)}) {
        Mark();
        // The pick is armed again in each round, because the click of the round before has ended
        // it.
        Click(1002);
        ClickView(*input, target);
        EXPECT_EQ(editing.pickPending, 0);
        // The source was empty and stays so: the cube is not accepted as a curve, and no record or
        // evaluation follows.
        EXPECT_EQ(Constructor()->GetSourceNodeId(0), -1);
        EXPECT_EQ(List(1460)->currentIndex(), -1);
        EXPECT_EQ(Records(), 0);
        EXPECT_EQ(Evaluations(), 0);
    }
}

TEST_F(SweepDialogTest, ClosingTheDialogEndsThePickItArmed) {
    QorWorldNode* curve = MakeCurves("Curve");
    QorStructGlobal& editing = *global.GetEditingState();
    Open("QorModifierCtrLathePoly");
    Click(1002);
    // Without an armed pick, closing the dialog would have nothing to end and the checks below
    // would mean little.
    ASSERT_EQ(editing.pickPending, 1);
    // Arming has already sent a view update, so the list is emptied to count only the one sent on
    // closing.
    recorder_.messages.clear();
    host_.Drop();
    EXPECT_EQ(editing.pickPending, 0);
    EXPECT_EQ(recorder_.Count(QOR_MESSAGE_UI_VIEW_UPDATE, 1), 1);
    // The next lathe's dialog gets no pick from the click.
    Open("QorModifierCtrLatheNURBS");
    auto input = MakeInput();
    ClickView(*input, curve);
    // A pick left pending by the first dialog would have put the curve here.
    EXPECT_EQ(Constructor()->GetSourceNodeId(0), -1);
    EXPECT_EQ(Records(), 0);
}

TEST_F(SweepDialogTest, ExtrudeStylesSwitchThePathOrTheDistanceControls) {
    Open("QorModifierCtrExtrudePoly");
    // The groups move together: path and tangent controls are on in the path style, distance
    // controls in the other. A control added to the dialog belongs in the group whose style uses
    // it.
    const std::vector<int32_t> path{2001, 2008};
    const std::vector<int32_t> distance{2003, 2009, 2010, 2011, 2014, 2066, 2004, 2065};
    const std::vector<int32_t> tangent{2085, 2082, 2083, 2084};
    // True only if each control of the group is in the wanted state, so passing false asks for all
    // of them to be disabled, not merely for one. It stops at the first mismatch and does not tell
    // which id failed.
    auto all = [this](const std::vector<int32_t>& ids, bool on) {
        for (int32_t id : ids)
            if (Widget(id)->isEnabled() != on)
                return false;
        return true;
    };
    EXPECT_TRUE(all(path, false));
    EXPECT_TRUE(all(distance, true));
    EXPECT_TRUE(all(tangent, false));
    Click(2058);
    // The path source's mode is changed while the path controls are still off, so the two style
    // changes that follow can show whether it survives them.
    ASSERT_EQ(Constructor()->GetSource(1)->GetMode(), 1);
    Click(2002);
    EXPECT_EQ(static_cast<QorModifierCtrExtrudePoly*>(Constructor())->style, 2);
    EXPECT_TRUE(all(path, true));
    EXPECT_TRUE(all(distance, false));
    EXPECT_TRUE(all(tangent, true));
    Click(1880);
    EXPECT_TRUE(all(path, false));
    EXPECT_TRUE(all(distance, true));
    EXPECT_TRUE(all(tangent, false));
    // The path's parameterization keeps its own state.
    EXPECT_EQ(Constructor()->GetSource(1)->GetMode(), 1);
    EXPECT_TRUE(Control<QRadioButton>(*Dialog(), 2058)->isChecked());
    // These rows follow the path source's mode, not the style: in mode 1 the even ids are on and
    // the odd ones off, even though the path itself is not in use.
    EXPECT_TRUE(all({2060, 2062, 2064}, true));
    EXPECT_TRUE(all({2059, 2061, 2063}, false));
    // One record for each of the three clicks: the mode, the path style and the return to
    // distance.
    EXPECT_EQ(Records(), 3);
}

TEST_F(SweepDialogTest, ChordLengthOnTheProfileSwitchesOnlyTheProfileRows) {
    Open("QorModifierCtrExtrudeNURBS");
    Click(2050);
    EXPECT_EQ(Constructor()->GetSource(0)->GetMode(), 1);
    EXPECT_EQ(Constructor()->GetSource(1)->GetMode(), 0);
    for (int32_t id : {2051, 2053, 2055})
        EXPECT_FALSE(Widget(id)->isEnabled()) << id;
    // The last three ids belong to the path, which is still in mode 0; they stay on because each
    // source switches only its own rows.
    for (int32_t id : {2052, 2054, 2056, 2059, 2061, 2063})
        EXPECT_TRUE(Widget(id)->isEnabled()) << id;
    EXPECT_EQ(Records(), 1);
}

TEST_F(SweepDialogTest, EditPointsAndTheTessellatorSwitchTheirRows) {
    // The cookie-cutter has to stay last in this list: its dialog is left open, and the checks
    // after the loop go on with it.
    for (const char* engineClass :
         {"QorModifierCtrBevelPoly", "QorModifierCtrBevelNURBS", "QorModifierCtrCookiePoly"}) {
        SCOPED_TRACE(engineClass);
        Open(engineClass);
        Click(2042);
        EXPECT_EQ(Constructor()->GetSource(0)->GetMode(), 1);
        for (int32_t id : {2048, 2044, 2046})
            EXPECT_FALSE(Widget(id)->isEnabled()) << id;
        for (int32_t id : {2047, 2045, 2043})
            EXPECT_TRUE(Widget(id)->isEnabled()) << id;
        // Going back checks one id of each group, enough to show that the rows swap both ways, and
        // makes the second record.
        Click(2041);
        EXPECT_TRUE(Widget(2044)->isEnabled());
        EXPECT_FALSE(Widget(2045)->isEnabled());
        EXPECT_EQ(Records(), 2);
    }
    // The cookie-cutter's tessellator settings apply only while it is used.
    for (int32_t id : {2000, 1999, 1998})
        EXPECT_FALSE(Widget(id)->isEnabled()) << id;
    Click(2118);
    for (int32_t id : {2000, 1999, 1998})
        EXPECT_TRUE(Widget(id)->isEnabled()) << id;
    // A second click on the same box turns it off again, so the rows must follow it in both
    // directions.
    Click(2118);
    for (int32_t id : {2000, 1999, 1998})
        EXPECT_FALSE(Widget(id)->isEnabled()) << id;
}

TEST_F(SweepDialogTest, BevelRadiosAndDegreesWriteTheConstructor) {
    Open("QorModifierCtrBevelNURBS");
    Click(1881);
    Click(2040);
    // Steps the profile degree up by one, to the 4 checked below.
    Click(2222);
    Click(2226);
    const auto* bevel = static_cast<const QorModifierCtrBevelNURBS*>(Dialog()->GetObject());
    EXPECT_EQ(bevel->profileShape, 2);
    EXPECT_EQ(bevel->surfacePosition, 2);
    EXPECT_EQ(bevel->profileDegree, 4);
    // The extrude degree stands at 1: its "-" does nothing.
    EXPECT_EQ(bevel->extrudeDegree, 1);
    EXPECT_EQ(Control<QLineEdit>(*Dialog(), 2219)->text(), QString("4"));
    EXPECT_EQ(Control<QLineEdit>(*Dialog(), 2225)->text(), QString("1"));
    // Four clicks but three records, since the step that was stopped at 1 leaves none.
    EXPECT_EQ(Records(), 3);
}

// The axis is read from the constructor at every refresh: a copy taken when the dialog was built
// would be written back over an undone change by the next commit.
TEST_F(SweepDialogTest, TheLatheAxisChangedByUndoStaysWhenAnotherFieldCommits) {
    Open("QorModifierCtrLathePoly");
    Click(1492);
    auto* lathe = static_cast<QorModifierCtrLathePoly*>(Dialog()->GetObject());
    ASSERT_EQ(lathe->axis, 2);
    global.GetHistory().Undo();
    QApplication::processEvents();
    // Fetched again from the dialog, so the checks do not rest on a pointer taken before the undo.
    lathe = static_cast<QorModifierCtrLathePoly*>(Dialog()->GetObject());
    ASSERT_EQ(lathe->axis, 1);
    TypeAndTab(1990, "20");
    // The commit of the segments must leave the axis at 1; a stale copy in the dialog would bring
    // back the 2 that was undone.
    EXPECT_EQ(lathe->axis, 1);
    EXPECT_EQ(Value("Sweep Segments"), 20.0);
}

} // namespace
