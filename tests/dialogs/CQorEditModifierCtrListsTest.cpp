// The dialogs of the constructors that keep other nodes: planar, loft, birail, Boolean and morph,
// with their tables of sources, and the editable resource and curves constructors' dialogs.

#include "dialogs/SourceDialogTestSupport.h"

#include "constructors/QorModifierCtrBirailNURBS.h"
#include "constructors/QorModifierCtrBoolean.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrLoftNURBS.h"
#include "constructors/QorModifierCtrPlanarPoly.h"
#include "constructors/QorModifierCtrSourceList.h"
#include "constructors/SourceTestSupport.h"
#include "core/QorDependency.h"
#include "dialogs/constructors/CQorEditModifierCtrSourceList.h"
#include "dialogs/framework/QorEditLock.h"
#include "scene/QorCurves.h"
#include "scene/QorDependenciesManager.h"
#include "scene/QorStructGlobal.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using dialogs_test::Control;

// Shared helpers for the list dialog tests. Each helper looks its control up by id in the dialog
// that is open at the moment of the call, so Open must run first, and a table or list is fetched
// afresh after a dialog has been rebuilt. Tests change sources through the widgets and then
// compare three views of the result: the table's text, the constructor's own sources, and the
// counts of records and evaluations.
class ListDialogTest : public dialogs_test::SourceDialogFixture {
protected:
    QTreeWidget* Table(int32_t id) const { return Control<QTreeWidget>(*Dialog(), id); }
    QLineEdit* Line(int32_t id) const { return Control<QLineEdit>(*Dialog(), id); }
    // The cast gives null when the dialog edits a constructor that keeps no source list. The tests
    // use the result unchecked, so call this only with a loft, birail or morph dialog open.
    QorModifierCtrSourceList* Sources() const { return dynamic_cast<QorModifierCtrSourceList*>(Dialog()->GetObject()); }
    CQorEditModifierCtrSourceList* ListDialog() const { return dynamic_cast<CQorEditModifierCtrSourceList*>(Dialog()); }

    // Pairs each header text with its width in column order, so one comparison covers the titles,
    // the widths, their order and the number of columns.
    std::vector<std::pair<std::string, int>> Columns(int32_t id) const {
        std::vector<std::pair<std::string, int>> columns;
        QTreeWidget* table = Table(id);
        for (int c = 0; c < table->columnCount(); ++c)
            columns.emplace_back(table->headerItem()->text(c).toStdString(), table->columnWidth(c));
        return columns;
    }
    // Collects the text as the table shows it, row by row from the top. Numbers come back
    // formatted, so a position of 0.25 is compared as "0.250".
    std::vector<std::vector<std::string>> Rows(int32_t id) const {
        std::vector<std::vector<std::string>> rows;
        QTreeWidget* table = Table(id);
        for (int r = 0; r < table->topLevelItemCount(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < table->columnCount(); ++c)
                row.push_back(table->topLevelItem(r)->text(c).toStdString());
            rows.push_back(row);
        }
        return rows;
    }
    // Gives -1 when no row is selected, the same value GetCurrent uses for no current source, so
    // the two can be compared directly.
    int SelectedRow(int32_t id) const {
        const QList<QTreeWidgetItem*> selected = Table(id)->selectedItems();
        return selected.isEmpty() ? -1 : Table(id)->indexOfTopLevelItem(selected.front());
    }
    // A click on the row, or below the rows for -1.
    void ClickRow(int32_t id, int row) {
        QTreeWidget* table = Table(id);
        // For -1 the click lands three pixels above the viewport's bottom edge. That is empty
        // space only while the rows do not fill the table, so tests that use it must keep to a few
        // rows.
        const QPoint at = row >= 0 ? table->visualItemRect(table->topLevelItem(row)).center()
                                   : QPoint(10, table->viewport()->height() - 3);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        // Work that was queued by the click runs here, before the caller looks at the dialog.
        QApplication::processEvents();
    }
    // Goes through the dialog's add list as a user would. The node must already be offered there,
    // because findData gives -1 for an id the list does not hold.
    void Add(int32_t list, QorWorldNode* node) { Choose(list, List(list)->findData(node->GetId())); }
    // A control that is missing fails the check for either state, so asking for disabled controls
    // also proves that they exist.
    bool AllEnabled(const std::vector<int32_t>& ids, bool on) const {
        for (int32_t id : ids)
            if (Widget(id) == nullptr || Widget(id)->isEnabled() != on)
                return false;
        return true;
    }
    // Types into a plain field and leaves it with Tab.
    void TypeInto(int32_t id, const char* text) {
        QLineEdit* field = Line(id);
        field->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // A Curves node holding one closed outline.
    QorWorldNode* MakeOutline(const std::string& name, const source_test::Polyline& outline) {
        QorWorldNode* node = MakeCurves(name);
        // The static cast is unchecked: it relies on MakeCurves putting the curves constructor in
        // stack entry 0.
        auto* curves = static_cast<QorModifierCtrCurves*>(node->GetStack().GetEntry(0)->modifier)->GetResource();
        curves->AddCurve(source_test::Line(outline));
        // The curve is added straight to the resource, so the stack is updated by hand before
        // anyone reads the node as a source.
        node->GetStack().Update();
        return node;
    }
    QorWorldNode* MakeSquare(const std::string& name) { return MakeOutline(name, source_test::Square(0, 0, 0)); }
};

// ---- Planar, editable resource and curves constructors ----

TEST_F(ListDialogTest, PlanarTessellatorSwitchesItsRowsAndTheCountFollowsEveryBuild) {
    QorWorldNode* square = MakeSquare("Square");
    Open("QorModifierCtrPlanarPoly");
    auto* planar = dynamic_cast<QorModifierCtrPlanarPoly*>(Dialog()->GetObject());
    Choose(1460, List(1460)->findData(square->GetId()));
    // The plain count is kept rather than written as a literal. The test needs only that it is
    // positive and that the other tessellator gives a different one.
    const int32_t plain = planar->GetTriangleCount();
    EXPECT_GT(plain, 0);
    EXPECT_EQ(Line(1007)->text().toInt(), plain);
    EXPECT_TRUE(Line(1007)->isReadOnly());
    EXPECT_TRUE(AllEnabled({2000, 1999, 1998}, false));
    // Sets the baseline for Records and Evaluations, so the choice of the source above is not
    // counted with the switch of the tessellator.
    Mark();
    Click(2118);
    EXPECT_TRUE(AllEnabled({2000, 1999, 1998}, true));
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Evaluations(), 1);
    EXPECT_NE(planar->GetTriangleCount(), plain);
    EXPECT_EQ(Line(1007)->text().toInt(), planar->GetTriangleCount());
    // Counts keep to their ranges.
    TypeAndTab(2044, "2000");
    // The typed 2000 is cut to 1024 both in the field's text and in the stored value, so the two
    // cannot drift apart.
    EXPECT_EQ(Edit(2044)->text(), QString("1024"));
    EXPECT_EQ(Value("Uniform Samples"), 1024.0);
}

TEST_F(ListDialogTest, PlanarPickOfAnotherSourceShowsTheNewCount) {
    QorWorldNode* small = MakeSquare("Small");
    QorWorldNode* large = MakeOutline("Round", source_test::Circle(0, 0, 2, 0));
    auto input = MakeInput();
    Open("QorModifierCtrPlanarPoly");
    // Edit points: the outlines' own corners, so a square and a round one differ.
    Click(2042);
    Choose(1460, List(1460)->findData(small->GetId()));
    auto* planar = dynamic_cast<QorModifierCtrPlanarPoly*>(Dialog()->GetObject());
    // Taken with the small square as the source, to be compared with the count after the pick.
    const int32_t before = planar->GetTriangleCount();
    // The button only arms the pick: the request and prompt are set in the editing state, and the
    // source changes when the view is clicked.
    Click(1002);
    QorStructGlobal& editing = *global.GetEditingState();
    EXPECT_EQ(editing.pickRequest, 4113);
    EXPECT_EQ(editing.pickPrompt.ToStdString(), "Pick a curve you wish to fill");
    ClickView(*input, large);
    EXPECT_EQ(planar->GetSourceNodeId(0), large->GetId());
    EXPECT_NE(planar->GetTriangleCount(), before);
    // The field must follow a source that was changed from the view, not just one chosen in the
    // dialog's own list.
    EXPECT_EQ(Line(1007)->text().toInt(), planar->GetTriangleCount());
}

TEST_F(ListDialogTest, CollapsedShowsItsHistoryInRecordingOrderAndCurvesOnlyPointsToTheEditor) {
    // The names are put on the constructor before its dialog opens, so the dialog has to read them
    // while it is being built.
    auto* collapsed = dynamic_cast<QorModifierCtrCollapsed*>(Modifier("QorModifierCtrCollapsed"));
    ASSERT_NE(collapsed, nullptr);
    for (const char* name : {"Lathe", "Bend", "Twist"})
        collapsed->AddCollapsedName(name);
    ASSERT_NE(Open("QorModifierCtrCollapsed"), nullptr);
    QTreeWidget* list = Table(1637);
    ASSERT_NE(list, nullptr);
    // The table is disabled because the history is there to be read and not edited.
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(Rows(1637), (std::vector<std::vector<std::string>>{{"Lathe"}, {"Bend"}, {"Twist"}}));

    ASSERT_NE(Open("QorModifierCtrCurves"), nullptr);
    const QList<QLabel*> labels = Dialog()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QString("Please use Curves Editor to edit curves"));
    // Together with the single label, these checks prove that the dialog has no field, button or
    // list through which curves could be edited.
    EXPECT_TRUE(Dialog()->findChildren<QLineEdit*>().isEmpty());
    EXPECT_TRUE(Dialog()->findChildren<QAbstractButton*>().isEmpty());
    EXPECT_TRUE(Dialog()->findChildren<QComboBox*>().isEmpty());
}

// ---- Lofts ----

TEST_F(ListDialogTest, LoftSectionsAddFromTheListRemoveAndRenumber) {
    // Both loft classes use the same three curves. Each class has its own node, so the sources of
    // the first pass do not show up in the second.
    std::vector<QorWorldNode*> curves{MakeCurves("A"), MakeCurves("B"), MakeCurves("C")};
    for (const char* engineClass : {"QorModifierCtrLoftPoly", "QorModifierCtrLoftNURBS"}) {
        SCOPED_TRACE(engineClass);
        Open(engineClass);
        EXPECT_EQ(Columns(2024),
                  (std::vector<std::pair<std::string, int>>{{"ID", 25}, {"Curve Name", 100}, {"Reversed", 65}}));
        EXPECT_FALSE(Table(2024)->rootIsDecorated());
        EXPECT_EQ(Table(2024)->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(List(2023)->itemText(0), QString(" (none) "));
        // With no current section, the controls that change, replace, reverse or remove one have
        // nothing to work on and stay disabled.
        EXPECT_TRUE(AllEnabled({1460, 1002, 2025, 1463}, false));
        for (size_t i = 0; i < curves.size(); ++i) {
            // Marking inside the loop makes the two counts below those of this one addition.
            // Marked once before the loop, they would grow to 3.
            Mark();
            Add(2023, curves[i]);
            EXPECT_EQ(Records(), 1);
            EXPECT_EQ(Evaluations(), 1);
            EXPECT_EQ(Table(2024)->topLevelItemCount(), static_cast<int>(i + 1));
            EXPECT_EQ(SelectedRow(2024), static_cast<int>(i));
            EXPECT_EQ(ListDialog()->GetCurrent(), static_cast<int>(i));
            // The add list falls back to " (none) " after each addition, while list 1460 shows the
            // curve of the section that has just become current.
            EXPECT_EQ(List(2023)->currentIndex(), 0);
            EXPECT_EQ(List(1460)->currentData().toInt(), curves[i]->GetId());
            EXPECT_TRUE(AllEnabled({1460, 1002, 2025, 1463}, true));
        }
        EXPECT_EQ(Rows(2024), (std::vector<std::vector<std::string>>{
                                  {"0", "A", " --- "}, {"1", "B", " --- "}, {"2", "C", " --- "}}));
        // " (none) " adds nothing.
        Mark();
        Choose(2023, 0);
        EXPECT_EQ(Sources()->GetSourceCount(), 3);
        EXPECT_EQ(Records(), 0);

        // Selecting a row is not an edit: it changes the current section but writes no record and
        // evaluates nothing. The Records count of 1 further down therefore belongs to the removal
        // alone.
        ClickRow(2024, 1);
        EXPECT_EQ(ListDialog()->GetCurrent(), 1);
        EXPECT_EQ(Records(), 0);
        EXPECT_EQ(Evaluations(), 0);
        Click(1463);
        // The IDs are row positions and not lasting names: with B at 1 removed, C moves from 2 to
        // 1. No neighbour becomes current, so the selection is cleared and the controls are
        // disabled again.
        EXPECT_EQ(Rows(2024), (std::vector<std::vector<std::string>>{{"0", "A", " --- "}, {"1", "C", " --- "}}));
        EXPECT_EQ(ListDialog()->GetCurrent(), -1);
        EXPECT_EQ(SelectedRow(2024), -1);
        EXPECT_TRUE(AllEnabled({1460, 1002, 2025, 1463}, false));
        EXPECT_EQ(Records(), 1);
        // The removed section's link went with it.
        EXPECT_EQ(Node(engineClass)->GetDependencies().GetOutgoingCount(), 2);
    }
}

TEST_F(ListDialogTest, LoftReverseToggleAndTheCurrentSectionSurviveARebuild) {
    QorWorldNode* a = MakeCurves("A");
    QorWorldNode* b = MakeCurves("B");
    Open("QorModifierCtrLoftPoly");
    Add(2023, a);
    Add(2023, b);
    // Adding B left row 1 current, so row 0 has to be clicked before the reverse button can act on
    // A.
    ClickRow(2024, 0);
    Mark();
    Click(2025);
    EXPECT_EQ(Rows(2024)[0][2], "REVERSED");
    EXPECT_TRUE(Sources()->GetSource(0)->GetCarriedFlag());
    EXPECT_EQ(Records(), 1);
    // The second click puts the flag back but is still an edit of its own, so the count goes to 2
    // and does not return to 0.
    Click(2025);
    EXPECT_EQ(Rows(2024)[0][2], " --- ");
    EXPECT_EQ(Records(), 2);
    // The section's curve is changed through its list, one record.
    Choose(1460, List(1460)->findData(b->GetId()));
    EXPECT_EQ(Rows(2024)[0][1], "B");
    EXPECT_EQ(Records(), 3);
    // Opening the dialog again builds it anew. Row 0 is still selected because the current section
    // is kept with the constructor and not in the widgets.
    Open("QorModifierCtrLoftPoly");
    EXPECT_EQ(SelectedRow(2024), 0);
    EXPECT_EQ(List(1460)->currentData().toInt(), b->GetId());
    // Undo shows the section's curve before the choice.
    global.GetHistory().Undo();
    QApplication::processEvents();
    EXPECT_EQ(Rows(2024)[0][1], "A");
}

// A name is no source: the table and lists show it at once, and nothing is evaluated for it.
TEST_F(ListDialogTest, ASectionRenamedElsewhereShowsItsNewNameWithoutAnEvaluation) {
    QorWorldNode* a = MakeCurves("A");
    Open("QorModifierCtrLoftPoly");
    Add(2023, a);
    Mark();
    a->SetName("Renamed");
    // The test announces the rename itself, with the node's id in the message. No events are
    // processed before the checks, so the dialog has to refresh during Send.
    global.GetBus().Send("CQorEditView", QOR_MESSAGE_WORLD_NODE_CHANGED, 255, a->GetId());
    EXPECT_EQ(Rows(2024)[0][1], "Renamed");
    EXPECT_GE(List(2023)->findText("Renamed"), 0);
    EXPECT_EQ(List(1460)->currentText(), QString("Renamed"));
    EXPECT_EQ(Evaluations(), 0);
}

TEST_F(ListDialogTest, LoftDegreesStopAtSixteenAndSegmentsAtTheirMaximum) {
    Open("QorModifierCtrLoftNURBS");
    auto* loft = dynamic_cast<QorModifierCtrLoftNURBS*>(Dialog()->GetObject());
    EXPECT_EQ(Line(1974)->text(), QString("3"));
    // The degree starts at 3, and 13 clicks bring it to 16, the highest value allowed.
    for (int i = 0; i < 13; ++i)
        Click(1667);
    EXPECT_EQ(loft->curvesDegree, 16);
    EXPECT_EQ(Line(1974)->text(), QString("16"));
    Mark();
    // One click more at the limit must neither change the degree nor write a record, or undo would
    // gain a step that does nothing.
    Click(1667);
    EXPECT_EQ(loft->curvesDegree, 16);
    EXPECT_EQ(Records(), 0);
    // A typed count over the range is cut and not refused: 600 becomes 512.
    TypeAndTab(1989, "600");
    EXPECT_EQ(Value("Curve Segments"), 512.0);
}

// One row for each pick button: the constructor whose dialog holds it, the control id to click,
// and the request number and prompt that the click must leave in the editing state.
struct ListPickCase {
    const char* engineClass;
    int32_t button;
    int32_t mode;
    const char* prompt;
};

// The buttons that replace the current source's node are disabled without one; the others arm
// their pick at once.
const ListPickCase kListPicks[] = {
    {"QorModifierCtrLoftNURBS", 1002, 4132, "Pick a curve"},
    {"QorModifierCtrLoftNURBS", 1464, 4133, "Pick a curve to add to loft"},
    {"QorModifierCtrLoftPoly", 1002, 4116, "Pick a curve"},
    {"QorModifierCtrLoftPoly", 1464, 4117, "Pick a curve to add to loft"},
    {"QorModifierCtrBirailNURBS", 2104, 4135, "Pick a primary rail curve"},
    {"QorModifierCtrBirailNURBS", 2105, 4136, "Pick a secondary rail curve"},
    {"QorModifierCtrBirailNURBS", 1002, 4137, "Pick a profile curve"},
    {"QorModifierCtrBirailNURBS", 1464, 4138, "Pick a profile curve to add to birail"},
    {"QorModifierCtrBirailPoly", 2104, 4119, "Pick a primary rail curve"},
    {"QorModifierCtrBirailPoly", 2105, 4120, "Pick a secondary rail curve"},
    {"QorModifierCtrBirailPoly", 1002, 4121, "Pick a profile curve"},
    {"QorModifierCtrBirailPoly", 1464, 4122, "Pick a profile curve to add to birail"},
    {"QorModifierCtrBoolean", 1002, 4228, "Pick a primary boolean object"},
    {"QorModifierCtrBoolean", 3000, 4229, "Pick a secondary boolean object"},
    {"QorModifierCtrMorphObjects", 2361, 4224, "Pick a morph source object"},
    {"QorModifierCtrMorphObjects", 2360, 4225, "Pick a morph source object to add"},
    {"QorModifierCtrMorphCurves", 2361, 4226, "Pick a morph source curves"},
    {"QorModifierCtrMorphCurves", 2360, 4227, "Pick a morph source curves to add"},
};

TEST_F(ListDialogTest, PickButtonsArmTheirModeAndTheViewClickCompletesIt) {
    // First is the source to be replaced and Picked is the node clicked in the view. They must
    // differ, or a pick that did nothing would pass.
    QorWorldNode* first = MakeCurves("First");
    QorWorldNode* picked = MakeCurves("Picked");
    QorWorldNode* object = Node("QorModifierCtrCube");
    auto input = MakeInput();
    QorStructGlobal& editing = *global.GetEditingState();
    for (const ListPickCase& c : kListPicks) {
        SCOPED_TRACE(std::string(c.engineClass) + " " + c.prompt);
        const std::string engineClass = c.engineClass;
        // Booleans and object morphs take object nodes, the others take curves, so the target has
        // to suit the constructor.
        const bool objects = engineClass == "QorModifierCtrBoolean" || engineClass == "QorModifierCtrMorphObjects";
        QorWorldNode* target = objects ? object : picked;
        Open(c.engineClass);
        // Null for the Boolean dialog, which has operands and no list of sources. Button 1002
        // picks operand A there and replaces the current source elsewhere, so the id alone does
        // not tell whether a source is needed first.
        auto* list = dynamic_cast<CQorEditModifierCtrSourceList*>(Dialog());
        const bool replace = c.button == 1002 && list != nullptr;
        const bool morphReplace = c.button == 2361;
        if (replace || morphReplace) {
            EXPECT_FALSE(Widget(c.button)->isEnabled());
            // A source to replace, current.
            const int32_t add = morphReplace ? 2365 : 2023;
            Add(add, objects ? Node("QorModifierCtrSphere") : first);
            EXPECT_TRUE(Widget(c.button)->isEnabled());
        }
        // Marked after the source to replace was added, so that its record is not counted with the
        // pick's.
        Mark();
        Click(c.button);
        EXPECT_EQ(editing.pickPending, 1);
        EXPECT_EQ(editing.pickRequest, c.mode);
        EXPECT_EQ(editing.pickPrompt.ToStdString(), c.prompt);
        // Arming a pick changes no data. The single record appears only after the click in the
        // view.
        EXPECT_EQ(Records(), 0);
        ClickView(*input, target);
        EXPECT_EQ(editing.pickPending, 0);
        EXPECT_EQ(Records(), 1);
        // The node the pick set: an operand, a rail, or the current source's (added or replaced).
        int32_t set = -1;
        if (auto* boolean = dynamic_cast<QorModifierCtrBoolean*>(Dialog()->GetObject()))
            set = boolean->GetSourceNodeId(c.button == 1002 ? QorModifierCtrBoolean::kOperandA
                                                            : QorModifierCtrBoolean::kOperandB);
        else if (c.button == 2104 || c.button == 2105)
            set = Sources()->GetSourceNodeId(*Sources()->GetFixed(c.button == 2104 ? 0 : 1));
        else if (list->GetCurrentSource() != nullptr)
            set = Sources()->GetSourceNodeId(*list->GetCurrentSource());
        EXPECT_EQ(set, target->GetId());
        // The rails are fixed sources outside the table, so the two rail buttons have no row to
        // compare.
        if (list != nullptr && c.button != 2104 && c.button != 2105) {
            const int32_t table = engineClass.find("Morph") != std::string::npos ? 2366 : 2024;
            // Must be an ASSERT: a current index of -1 would turn into a huge number in the size_t
            // cast below and read outside the rows.
            ASSERT_GE(list->GetCurrent(), 0);
            EXPECT_EQ(SelectedRow(table), list->GetCurrent());
            EXPECT_EQ(Rows(table)[static_cast<size_t>(list->GetCurrent())][1], target->GetName().ToStdString());
        }
        host_.Drop();
        // Every source removed for the next case.
        if (auto* sources = dynamic_cast<QorModifierCtrSourceList*>(Modifier(c.engineClass))) {
            // Several cases share a constructor, and its sources outlive the dialog. The selected
            // index is reset with them, so the next case opens with no current source and its
            // replace button disabled.
            sources->RemoveAllSources();
            sources->selectedIndex = -1;
        }
    }
}

// ---- Birails ----

class BirailDialogTest : public ListDialogTest {
protected:
    // Two profiles on the birail, the second current.
    void OpenWithTwoProfiles(const char* engineClass) {
        a_ = MakeCurves("A");
        b_ = MakeCurves("B");
        Open(engineClass);
        Add(2023, a_);
        Add(2023, b_);
        // The position is set on the source behind the dialog's back. The second Open is what
        // brings 0.250 into the table, and it also shows that the current profile outlives the
        // dialog.
        Sources()->GetSource(1)->SetCarriedValue(0.25);
        Open(engineClass);
    }
    QSlider* Slider() const { return Control<QSlider>(*Dialog(), 2111); }
    // A drag of the slider's handle by the pointer to the position, in steps.
    void Drag(int to) {
        QSlider* slider = Slider();
        // QSlider keeps initStyleOption protected, so the option is filled by hand. initFrom
        // covers only general widget state; without the range, orientation and position the style
        // could not place the handle.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->value();
        option.sliderValue = slider->value();
        option.subControls = QStyle::SC_All;
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
        QPoint at = handle.center();
        dialogs_test::SendMouse(*slider, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        // The distance the handle's centre can travel is the groove less one handle width. With a
        // groove of 110 starting at 0 and a handle of 10, the span is 100, and position 50 has its
        // centre at 5 + 50 = 55. The division by 100 presumes a slider that runs from 0 to 100.
        const int span = groove.width() - handle.width();
        const int target = groove.left() + handle.width() / 2 + span * to / 100;
        for (int step = 1; step <= 4; ++step) {
            // Each step goes a further quarter of the way from the starting centre, and the fourth
            // lands exactly on the target. From 5 to 55 the pointer passes 17, 30 and 42, so the
            // slider gets several changes within one drag.
            at.setX(handle.center().x() + (target - handle.center().x()) * step / 4);
            dialogs_test::SendMouse(*slider, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at);
        }
        dialogs_test::SendMouse(*slider, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        QApplication::processEvents();
    }
    QorWorldNode* a_ = nullptr;
    QorWorldNode* b_ = nullptr;
};

TEST_F(BirailDialogTest, AClickOnARowShowsItsProfileAndBelowTheRowsShowsNone) {
    OpenWithTwoProfiles("QorModifierCtrBirailNURBS");
    EXPECT_EQ(Columns(2024), (std::vector<std::pair<std::string, int>>{
                                 {"ID", 23}, {"Curve Name", 80}, {"Value", 40}, {"Reversed", 65}}));
    EXPECT_EQ(Rows(2024), (std::vector<std::vector<std::string>>{{"0", "A", "0.000", " --- "},
                                                                 {"1", "B", "0.250", " --- "}}));
    // The current profile is the constructor's: the reopened dialog shows the last one added.
    EXPECT_EQ(SelectedRow(2024), 1);
    // With no current profile the slider returns to 0 and the curve list has no entry chosen, so
    // nothing of profile B stays visible in the disabled controls.
    ClickRow(2024, -1);
    EXPECT_EQ(ListDialog()->GetCurrent(), -1);
    EXPECT_TRUE(AllEnabled({1460, 1002, 2025, 1463, 2111, 2110}, false));
    EXPECT_EQ(Slider()->value(), 0);
    EXPECT_EQ(List(1460)->currentIndex(), -1);
    Mark();
    ClickRow(2024, 1);
    EXPECT_TRUE(AllEnabled({1460, 1002, 2025, 1463, 2111, 2110}, true));
    // The slider works in hundredths of the position, so 0.25 is shown as 25.
    EXPECT_EQ(Slider()->value(), 25);
    EXPECT_DOUBLE_EQ(Edit(2110)->text().toDouble(), 0.25);
    EXPECT_EQ(List(1460)->currentData().toInt(), b_->GetId());
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Evaluations(), 0);
}

TEST_F(BirailDialogTest, ATypedPositionIsClampedToTheRails) {
    OpenWithTwoProfiles("QorModifierCtrBirailPoly");
    ClickRow(2024, 0);
    Mark();
    TypeAndTab(2110, "1.7");
    // 1.7 lies beyond the end of the rails and is stored as 1.0. The table and slider show the
    // clamped value and not the typed one, and the whole correction is one record.
    EXPECT_EQ(Sources()->GetSource(0)->GetCarriedValue(), 1.0);
    EXPECT_EQ(Rows(2024)[0][2], "1.000");
    EXPECT_EQ(Slider()->value(), 100);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Evaluations(), 1);
}

TEST_F(BirailDialogTest, ThePositionEditRespectsTheEditLock) {
    OpenWithTwoProfiles("QorModifierCtrBirailPoly");
    Mark();
    {
        // The lock lasts only for the inner block, so it covers the typing and is released before
        // the checks. The second profile is current here, and its 0.25 must survive the typed 0.5.
        QorEditLock lock;
        TypeAndTab(2110, "0.5");
    }
    EXPECT_EQ(Sources()->GetSource(1)->GetCarriedValue(), 0.25);
    EXPECT_EQ(Records(), 0);
}

TEST_F(BirailDialogTest, ASliderDragIsOneStepThatUndoTakesBack) {
    OpenWithTwoProfiles("QorModifierCtrBirailNURBS");
    ClickRow(2024, 0);
    ASSERT_EQ(Slider()->value(), 0);
    Mark();
    Drag(50);
    const double position = Sources()->GetSource(0)->GetCarriedValue();
    // The bound is loose on purpose: where a drag to 50 ends depends on the style's handle size
    // and on whole pixels. The next line ties the stored position to whatever value the slider
    // reached.
    EXPECT_GT(position, 0.3);
    EXPECT_DOUBLE_EQ(position, Slider()->value() / 100.0);
    EXPECT_EQ(Rows(2024)[0][2], QString::number(position, 'f', 3).toStdString());
    EXPECT_EQ(Records(), 1);
    // The surface follows the drag with more than one evaluation, yet the whole drag is a single
    // record, so one undo returns to the position before the press.
    EXPECT_GT(Evaluations(), 1);
    global.GetHistory().Undo();
    QApplication::processEvents();
    EXPECT_EQ(Sources()->GetSource(0)->GetCarriedValue(), 0.0);
    EXPECT_EQ(Slider()->value(), 0);
    // A keyboard step is a step of its own.
    Mark();
    Slider()->setFocus();
    QTest::keyClick(Slider(), Qt::Key_Right);
    // Two key presses move the slider by 1 each, to 0.02, and leave two records. Keyboard steps
    // are not merged as the moves of a drag are.
    QTest::keyClick(Slider(), Qt::Key_Right);
    EXPECT_EQ(Sources()->GetSource(0)->GetCarriedValue(), 0.02);
    EXPECT_EQ(Records(), 2);
}

TEST_F(BirailDialogTest, AddRemoveAndReverseProfiles) {
    OpenWithTwoProfiles("QorModifierCtrBirailPoly");
    QorWorldNode* c = MakeCurves("C");
    Mark();
    Add(2023, c);
    EXPECT_EQ(Rows(2024).back(), (std::vector<std::string>{"2", "C", "0.000", " --- "}));
    EXPECT_EQ(SelectedRow(2024), 2);
    EXPECT_EQ(List(2023)->currentText(), QString(" (none) "));
    EXPECT_EQ(Records(), 1);
    // Choosing " (none) " adds no profile, so the count stays at the 1 from adding C.
    Choose(2023, 0);
    EXPECT_EQ(Records(), 1);
    // The new profile became current when it was added, so the reverse button acts on C in row 2
    // without a click on its row.
    Click(2025);
    EXPECT_EQ(Rows(2024)[2][3], "REVERSED");
    EXPECT_EQ(Records(), 2);
    ClickRow(2024, 0);
    Click(1463);
    // Values and flags move with their profiles: B keeps 0.250 and C stays reversed, while the IDs
    // start from 0 again.
    EXPECT_EQ(Rows(2024), (std::vector<std::vector<std::string>>{{"0", "B", "0.250", " --- "},
                                                                 {"1", "C", "0.000", "REVERSED"}}));
    EXPECT_EQ(ListDialog()->GetCurrent(), -1);
    EXPECT_FALSE(Widget(1002)->isEnabled());
    EXPECT_EQ(Records(), 3);
}

TEST_F(BirailDialogTest, RailsAreChosenFromTheirListsWithOneRecordEach) {
    QorWorldNode* left = MakeCurves("Left");
    QorWorldNode* right = MakeCurves("Right");
    Open("QorModifierCtrBirailNURBS");
    // List 2103 sets fixed source 0 and list 2102 fixed source 1. The rails are kept apart from
    // the profiles and have no rows in the table.
    Choose(2103, List(2103)->findData(left->GetId()));
    Choose(2102, List(2102)->findData(right->GetId()));
    EXPECT_EQ(Sources()->GetSourceNodeId(*Sources()->GetFixed(0)), left->GetId());
    EXPECT_EQ(Sources()->GetSourceNodeId(*Sources()->GetFixed(1)), right->GetId());
    EXPECT_EQ(Records(), 2);
    // A rail deleted elsewhere leaves its list without a choice and evaluates once.
    Mark();
    // The deletion runs through commands and not through the dialog, which has to notice by itself
    // that its source is gone.
    ASSERT_TRUE(Run("select Left").done);
    ASSERT_TRUE(Run("delete").done);
    QApplication::processEvents();
    EXPECT_EQ(List(2103)->currentIndex(), -1);
    EXPECT_EQ(Evaluations(), 1);
}

// ---- Boolean ----

TEST_F(ListDialogTest, BooleanListsOfferObjectNodesButNotItsOwnOrThoseThatUseIt) {
    ASSERT_TRUE(Run("create boolean User").done);
    QorWorldNode* user = Node("User");
    QorWorldNode* boolean = Node("QorModifierCtrBoolean");
    // The second Boolean takes this one as its operand A: offering it here would close a loop.
    static_cast<QorModifierCtrBoolean*>(user->GetStack().GetEntry(0)->modifier)
        ->SetSourceNode(QorModifierCtrBoolean::kOperandA, boolean->GetId());
    Open("QorModifierCtrBoolean");
    for (int32_t id : {2973, 2983}) {
        SCOPED_TRACE(id);
        const std::vector<std::string> entries = Entries(id);
        // An ASSERT, because front and the sorted range below need at least one entry.
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.front(), " (none) ");
        EXPECT_EQ(List(id)->itemData(0).toInt(), -1);
        EXPECT_EQ(List(id)->currentIndex(), 0);
        // The order is checked from the second entry on, as " (none) " keeps the first place
        // whatever its text.
        EXPECT_TRUE(std::is_sorted(entries.begin() + 1, entries.end()));
        EXPECT_EQ(List(id)->findText("QorModifierCtrBoolean"), -1);
        EXPECT_EQ(List(id)->findText("User"), -1);
        // Shows that the filter lets usable objects through. Without it, a list with nothing but "
        // (none) " would pass the checks for absent names.
        EXPECT_GE(List(id)->findText("QorModifierCtrCube"), 0);
        // Curves nodes are not operands.
        EXPECT_EQ(List(id)->findText("QorModifierCtrCurves"), -1);
    }
}

TEST_F(ListDialogTest, BooleanOperationsAndOutputModes) {
    Open("QorModifierCtrBoolean");
    auto* boolean = dynamic_cast<QorModifierCtrBoolean*>(Dialog()->GetObject());
    const std::vector<std::pair<int32_t, const char*>> operations{
        {1880, "Union (ADD)"},      {1881, "Intersection (AND)"}, {2974, "Subtraction (A-B)"},
        {2975, "Subtraction (B-A)"}, {2989, "Inside Surface A"},   {2990, "Inside Surface B"},
        {2978, "Outside Surface A"}, {2979, "Outside Surface B"}};
    for (const auto& [id, text] : operations)
        EXPECT_EQ(Control<QRadioButton>(*Dialog(), id)->text(), QString(text));
    EXPECT_TRUE(Control<QRadioButton>(*Dialog(), 1881)->isChecked());
    const std::vector<std::pair<int32_t, const char*>> outputs{{2991, "Leave Seperated"},
                                                               {2992, "Join (Vertices Seperated)"},
                                                               {2993, "Join (Weld Vertices)"},
                                                               {2994, "Join (Combine Vertices)"}};
    for (const auto& [id, text] : outputs)
        EXPECT_EQ(Control<QRadioButton>(*Dialog(), id)->text(), QString(text));
    Click(2993);
    // The join mode is the button's place in the output list above: 2993 is the third, so its
    // value is 2.
    EXPECT_EQ(boolean->joinMode, 2);
    Mark();
    Click(2989);
    EXPECT_EQ(boolean->operation, 4);
    // An inside or outside surface has nothing to join, so choosing one resets the output to the
    // first mode and disables the other three. Both changes share one record, so undo cannot
    // separate them.
    EXPECT_EQ(boolean->joinMode, 0);
    EXPECT_TRUE(Control<QRadioButton>(*Dialog(), 2991)->isChecked());
    EXPECT_TRUE(AllEnabled({2992, 2993, 2994}, false));
    EXPECT_EQ(Records(), 1);
    Click(1880);
    EXPECT_EQ(boolean->operation, 0);
    // Going back to a union makes the join modes available again.
    EXPECT_TRUE(AllEnabled({2992, 2993, 2994}, true));
}

TEST_F(ListDialogTest, BooleanOperandChoiceUndoesAndRebuildRecordsNothing) {
    Open("QorModifierCtrBoolean");
    auto* boolean = dynamic_cast<QorModifierCtrBoolean*>(Dialog()->GetObject());
    QorWorldNode* cube = Node("QorModifierCtrCube");
    QorWorldNode* sphere = Node("QorModifierCtrSphere");
    // The cube is chosen before Mark so that the undo below has an earlier operand to return to,
    // rather than an empty one.
    Choose(2973, List(2973)->findData(cube->GetId()));
    Mark();
    Choose(2973, List(2973)->findData(sphere->GetId()));
    EXPECT_EQ(boolean->GetSourceNodeId(QorModifierCtrBoolean::kOperandA), sphere->GetId());
    EXPECT_EQ(Records(), 1);
    global.GetHistory().Undo();
    QApplication::processEvents();
    EXPECT_EQ(boolean->GetSourceNodeId(QorModifierCtrBoolean::kOperandA), cube->GetId());
    EXPECT_EQ(List(2973)->currentData().toInt(), cube->GetId());
    // " (none) " unlinks.
    Choose(2973, 0);
    EXPECT_EQ(boolean->GetSourceNodeId(QorModifierCtrBoolean::kOperandA), -1);
    Mark();
    Click(2999);
    // The button evaluates once even though nothing was edited, and for the same reason it adds no
    // undo step.
    EXPECT_EQ(Evaluations(), 1);
    EXPECT_EQ(Records(), 0);
}

TEST_F(ListDialogTest, BooleanOperandDeletedElsewhereShowsNoneAndEvaluatesOnce) {
    Open("QorModifierCtrBoolean");
    Choose(2983, List(2983)->findData(Node("QorModifierCtrTorus")->GetId()));
    Mark();
    ASSERT_TRUE(Run("select QorModifierCtrTorus").done);
    ASSERT_TRUE(Run("delete").done);
    QApplication::processEvents();
    // This list has a " (none) " entry to fall back to, so it ends at index 0, where a birail's
    // rail list ends at -1.
    EXPECT_EQ(List(2983)->currentIndex(), 0);
    EXPECT_EQ(List(2983)->findText("QorModifierCtrTorus"), -1);
    EXPECT_EQ(Evaluations(), 1);
}

TEST_F(ListDialogTest, BooleanThresholdGliderMovesTheFieldNotTheSurfaces) {
    Open("QorModifierCtrBoolean");
    CQorGliderControl* glider = Glider(3001);
    ASSERT_NE(glider, nullptr);
    // The press starts two pixels below the glider's top edge, in its upper half.
    const QPoint upper(glider->width() / 2, 2);
    dialogs_test::SendMouse(*glider, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, upper);
    // Eight moves of one pixel carry the pointer from 1 to -6, past the top edge, so the drag must
    // go on while the pointer is outside the control.
    for (int y = 1; y >= -6; --y)
        dialogs_test::SendMouse(*glider, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(upper.x(), y));
    dialogs_test::SendMouse(*glider, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(upper.x(), -6));
    QApplication::processEvents();
    EXPECT_GT(Value("Optimize Threshold"), 0.01);
    EXPECT_DOUBLE_EQ(Edit(2996)->text().toDouble(), Value("Optimize Threshold"));
    EXPECT_EQ(Records(), 1);
    // The threshold takes effect without an evaluation: the drag stores the new value as one
    // record and leaves the surfaces alone.
    EXPECT_EQ(Evaluations(), 0);
}

// ---- Morphs ----

TEST_F(ListDialogTest, MorphSourcesAddStepAndRemove) {
    std::vector<QorWorldNode*> curves{MakeCurves("Start"), MakeCurves("End")};
    Open("QorModifierCtrMorphCurves");
    EXPECT_EQ(Columns(2366),
              (std::vector<std::pair<std::string, int>>{{"ID", 30}, {"Curves Name", 100}, {"Value", 50}}));
    // The controls that work on the current source. They are checked as a group whenever a source
    // becomes current or stops being so.
    const std::vector<int32_t> current{2364, 2361, 1444, 2363, 2362, 1449};
    EXPECT_TRUE(AllEnabled(current, false));
    for (size_t i = 0; i < curves.size(); ++i) {
        Add(2365, curves[i]);
        EXPECT_EQ(Rows(2366).back(), (std::vector<std::string>{std::to_string(i), curves[i]->GetName().ToStdString(),
                                                               "0.000"}));
        EXPECT_EQ(SelectedRow(2366), static_cast<int>(i));
        EXPECT_EQ(List(2365)->currentText(), QString(" (none) "));
        EXPECT_TRUE(AllEnabled(current, true));
    }
    // The lists of morph curves leave out the own node.
    EXPECT_EQ(List(2365)->findText("QorModifierCtrMorphCurves"), -1);
    // The pointer is kept through the steps below, so none of them may remove this source. It is
    // not read again once row 0 is removed.
    QorCurveSource* source = Sources()->GetSource(1);
    // Written straight to the source, so it makes no record and leaves the next click as the first
    // one counted. From 999 that click reaches the limit of 1000.
    source->SetCarriedValue(999.0);
    Mark();
    Click(1449);
    EXPECT_EQ(source->GetCarriedValue(), 1000.0);
    EXPECT_EQ(Rows(2366)[1][2], "1000.000");
    EXPECT_EQ(Records(), 1);
    Click(1449);
    EXPECT_EQ(source->GetCarriedValue(), 1000.0);
    source->SetCarriedValue(0.5);
    Click(2362);
    EXPECT_EQ(source->GetCarriedValue(), 0.5);
    // Still 1: the second click at 1000 and the click on 2362 at 0.5 both leave the value alone
    // and record nothing. The 0.5 is kept as it is and not cut to a limit.
    EXPECT_EQ(Records(), 1);
    // A typed value is committed when the field is left, clamped like the buttons keep it.
    TypeAndTab(2363, "4.5");
    EXPECT_EQ(source->GetCarriedValue(), 4.5);
    EXPECT_EQ(Records(), 2);
    // A typed value over the limit is cut to 1000. It differs from the 4.5 before it, so it counts
    // as a record.
    TypeAndTab(2363, "5000");
    EXPECT_EQ(source->GetCarriedValue(), 1000.0);
    EXPECT_EQ(Records(), 3);
    ClickRow(2366, -1);
    EXPECT_TRUE(AllEnabled(current, false));
    EXPECT_DOUBLE_EQ(Edit(2363)->text().toDouble(), 0.0);
    ClickRow(2366, 0);
    Click(1444);
    // End moves up to ID 0 and keeps its value of 1000.000.
    EXPECT_EQ(Rows(2366), (std::vector<std::vector<std::string>>{{"0", "End", "1000.000"}}));
    EXPECT_EQ(Records(), 4);
}

TEST_F(ListDialogTest, MorphFollowsSourcesDeletedElsewhere) {
    QorWorldNode* sphere = Node("QorModifierCtrSphere");
    Open("QorModifierCtrMorphObjects");
    EXPECT_EQ(Columns(2366)[1].first, "Object Name");
    Add(2365, sphere);
    Add(2365, Node("QorModifierCtrCone"));
    // The node itself is left out because it cannot be its own morph source, and curves are left
    // out because this constructor morphs objects.
    EXPECT_EQ(List(2365)->findText("QorModifierCtrMorphObjects"), -1);
    EXPECT_EQ(List(2365)->findText("QorModifierCtrCurves"), -1);
    Mark();
    ASSERT_TRUE(Run("select QorModifierCtrTorus").done);
    ASSERT_TRUE(Run("delete").done);
    QApplication::processEvents();
    // The torus is in the scene but is not a source here, so its deletion must not cause an
    // evaluation.
    EXPECT_EQ(Evaluations(), 0);
    ASSERT_TRUE(Run("select QorModifierCtrSphere").done);
    ASSERT_TRUE(Run("delete").done);
    QApplication::processEvents();
    // The row stays after its object is deleted and shows an empty name. The cone therefore keeps
    // its place, unlike after a removal through the dialog.
    EXPECT_EQ(Rows(2366)[0][1], "");
    EXPECT_EQ(List(2365)->findText("QorModifierCtrSphere"), -1);
    EXPECT_EQ(List(2364)->findText("QorModifierCtrSphere"), -1);
    // Counted from the same Mark as the zero above, so the one evaluation belongs to the sphere's
    // deletion.
    EXPECT_EQ(Evaluations(), 1);
}

} // namespace
