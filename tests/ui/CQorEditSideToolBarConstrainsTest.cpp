// The Constrains page: the selected node's constraints in order, each step one undo record, the
// tick and the buttons that change them, and the filter rows each constraint allows.

#include "SideBarTestSupport.h"

#include "scene/QorConstrainLockXForm.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorEditPanelFactory.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/sidebar/CQorEditSideToolBarConstrains.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

using ConstrainsPanel = CQorEditSideToolBarConstrains;
using sidebar_test::Sent;
using sidebar_test::SideBarFixture;

// Makes an empty edit dialog for every constraint, counting them and their refreshes.
class CountingEditors : public QorEditPanelFactory {
public:
    // The inherited constructor passes the parent widget on, so an editor belongs to the widget
    // given to the factory and is destroyed with it if nothing deletes it sooner.
    class Editor : public CQorEditDialog {
    public:
        using CQorEditDialog::CQorEditDialog;
        // Only calls with redraw set are counted, so a count of 1 stands for one redrawing refresh
        // and says nothing about calls made with false.
        void Refresh(bool redraw) override { refreshed += redraw ? 1 : 0; }
        int refreshed = 0;
    };
    void* CreateToolPanel(const char*, void*, void*) override { return nullptr; }
    void* CreateConstrainPanel(const QorString&, QorConstrain*, void* parent) override {
        ++made;
        auto* editor = new Editor(static_cast<QWidget*>(parent));
        last = editor;
        // The result travels as a void pointer, which must be cast back to the same type it was
        // made from. The cast to CQorEditDialog fixes that type; returning the Editor pointer
        // directly would tie the receiver to this test class.
        return static_cast<CQorEditDialog*>(editor);
    }
    int made = 0;
    // A QPointer turns null when its editor is destroyed, so a test can copy it and later ask
    // whether the old editor is gone.
    QPointer<Editor> last;
};

// Every test starts with "Chained" holding two constraints and with a page that is built but has
// not yet been told to show a node. Tests call Show first, then act through the page's widgets,
// and read the result from the manager, the undo history and the messages on the bus.
class ConstrainsPage : public SideBarFixture {
protected:
    ConstrainsPage() {
        QorConstrainManager& constraints = Node("Chained")->GetConstraints();
        // "Chained" already has one constraint at index 0, so the appended one lands at index 1.
        // Both get fixed names because list rows and undo descriptions are compared as text.
        constraints.Append(QorConstrainLockXForm::Create(&constraints));
        constraints.GetAt(1)->SetName(QorString("Second"));
        constraints.GetAt(0)->SetName(QorString("First"));
        page = std::make_unique<ConstrainsPanel>(global);
        page->resize(300, 700);
        page->show();
    }
    // The page refills on the message, not through a direct call, so data changed beforehand, such
    // as filter flags, is picked up by the next Show.
    void Show(const std::vector<int32_t>& ids) {
        SelectOnly(ids);
        global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
    }
    QorConstrainManager& Manager() { return Node("Chained")->GetConstraints(); }
    QListWidget& list() { return *page->GetList(); }
    // Pending events are run after the row change, so anything the page has queued is done before
    // the test looks at it.
    void Choose(int row) {
        list().setCurrentRow(row);
        QApplication::processEvents();
    }
    QPushButton* Button(ConstrainsPanel::Button button) { return page->GetButton(button); }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < list().count(); ++i)
            rows.push_back(list().item(i)->text().toStdString());
        return rows;
    }
    // Position i holds the state of the button whose enum value is i, which works only while the
    // values run without gaps from 0 to kButtonCount - 1.
    std::vector<bool> Buttons() {
        std::vector<bool> states;
        for (int i = 0; i < ConstrainsPanel::kButtonCount; ++i)
            states.push_back(Button(static_cast<ConstrainsPanel::Button>(i))->isEnabled());
        return states;
    }
    // Both the id and the sender must match, so the same message sent by the test itself or by
    // another panel is left out of the count.
    int SentSince(int32_t mark, int32_t id) {
        int count = 0;
        for (const Sent& sent : MessagesSince(mark, false))
            count += sent == Sent{id, ConstrainsPanel::kClientName} ? 1 : 0;
        return count;
    }

    // The page is destroyed while the base fixture's global, which it was built with, still
    // exists. Removing the factory for every test keeps one installed by a single test from
    // reaching the next.
    ~ConstrainsPage() override {
        page.reset();
        QorEditPanelFactory::Install(nullptr);
    }

    std::unique_ptr<ConstrainsPanel> page;
};

TEST_F(ConstrainsPage, ListsTheConstraintsInOrderTheFirstCurrent) {
    Show({Id("Chained")});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(page->GetCurrentIndex(), 0);
    EXPECT_EQ(page->GetCurrent(), Manager().GetAt(0));
    // The page also publishes its current constraint in the shared editing state, so the two must
    // agree without any click on a row.
    EXPECT_EQ(global.GetEditingState()->GetEditingConstrain(), Manager().GetAt(0));
    EXPECT_EQ(page->GetNameEdit()->text().toStdString(), "First");
    EXPECT_GT(page->GetAddCombo()->count(), 0);
    EXPECT_EQ(page->GetAddCombo()->currentIndex(), 0);
}

TEST_F(ConstrainsPage, TheFirstConstraintCanBeDisabledAndRemovedOnlyUpIsDisabled) {
    Show({Id("Chained")});
    // Enable, remove, down, up, key.
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, false, true}));
    Choose(1);
    // With two constraints, row 1 is the last: down goes off and up comes on, the reverse of row
    // 0.
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, true, true}));
}

// One selected node is enough to have a manager to add to, so the add controls stay on even though
// its list is empty. With no single node they go off as well, as the next test shows.
TEST_F(ConstrainsPage, ANodeWithoutConstraintsLeavesOnlyAddUsable) {
    Show({firstBox});
    EXPECT_EQ(list().count(), 0);
    EXPECT_TRUE(page->GetAddCombo()->isEnabled());
    EXPECT_TRUE(page->GetAddButton()->isEnabled());
    EXPECT_FALSE(page->GetNameEdit()->isEnabled());
    // The round brackets matter: they ask for kButtonCount copies of false, where braces would
    // list the two values as elements.
    EXPECT_EQ(Buttons(), std::vector<bool>(ConstrainsPanel::kButtonCount, false));
    for (int axis = 0; axis < 9; ++axis)
        EXPECT_FALSE(page->GetFilter(axis)->isEnabled());
}

TEST_F(ConstrainsPage, NoNodeOrTwoNodesEmptyThePage) {
    for (const std::vector<int32_t>& ids : {std::vector<int32_t>{}, std::vector<int32_t>{Id("Chained"), firstBox}}) {
        // Each case starts from a filled page, otherwise the checks would also pass on a page that
        // had never shown anything.
        Show({Id("Chained")});
        Show(ids);
        EXPECT_EQ(page->GetManager(), nullptr);
        EXPECT_EQ(list().count(), 0);
        EXPECT_FALSE(list().isEnabled());
        EXPECT_FALSE(page->GetAddButton()->isEnabled());
        EXPECT_EQ(global.GetEditingState()->GetEditingConstrain(), nullptr);
    }
}

TEST_F(ConstrainsPage, ATickSwitchesTheConstraintWithOneUndoableRecord) {
    Show({Id("Chained")});
    QorConstrain* second = Manager().GetAt(1);
    const int64_t evaluations = Manager().GetEvaluationCount();
    const int32_t mark = Mark();
    const int32_t undos = UndoCount();
    // Changing the item's check state emits the same change signal as a user's tick. Row 0 is
    // current at this point, so the page has to act on the ticked row and not on the current one.
    list().item(1)->setCheckState(Qt::Unchecked);
    QApplication::processEvents();
    EXPECT_FALSE(second->IsEnabled());
    // The tick changes both the constraint and the current row, yet only the first may leave an
    // undo record.
    EXPECT_EQ(UndoCount(), undos + 1);
    EXPECT_EQ(NewestUndo(), "Constrain Disable - Second");
    // Switching a constraint off must make the manager evaluate again, or the node would keep the
    // effect of the disabled constraint.
    EXPECT_GT(Manager().GetEvaluationCount(), evaluations);
    EXPECT_EQ(SentSince(mark, QOR_MESSAGE_UI_VIEW_UPDATE), 1);
    // The ticked row became current, and the enable button shows its state.
    EXPECT_EQ(page->GetCurrent(), second);
    EXPECT_FALSE(page->ShowsEnabledIcon());

    list().item(1)->setCheckState(Qt::Checked);
    QApplication::processEvents();
    EXPECT_TRUE(second->IsEnabled());
    EXPECT_EQ(NewestUndo(), "Constrain Enable - Second");
    // Only the newest record, the enable, is taken back, so the constraint returns to the disabled
    // state left by the first tick.
    global.GetHistory().Undo();
    EXPECT_FALSE(second->IsEnabled());
}

TEST_F(ConstrainsPage, TheEnableButtonTogglesByTheRowsTick) {
    Show({Id("Chained")});
    QorConstrain* first = Manager().GetAt(0);
    // The same button serves both ways: with the row ticked a click disables, and the next click,
    // finding it unticked, enables. The row's tick and the constraint have to change together for
    // this to work.
    Click(Button(ConstrainsPanel::kEnable));
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_EQ(list().item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(NewestUndo(), "Constrain Disable - First");
    Click(Button(ConstrainsPanel::kEnable));
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_EQ(NewestUndo(), "Constrain Enable - First");
}

TEST_F(ConstrainsPage, AddKeepsTheCurrentRow) {
    Show({Id("Chained")});
    Choose(1);
    QorConstrain* current = page->GetCurrent();
    const int32_t mark = Mark();
    // The new constraint goes to the end, index 2, so row 1 keeps its place and must stay both
    // current and selected.
    Click(page->GetAddButton());
    ASSERT_EQ(Manager().GetCount(), 3);
    EXPECT_EQ(list().count(), 3);
    EXPECT_EQ(page->GetCurrent(), current);
    EXPECT_EQ(page->GetCurrentIndex(), 1);
    EXPECT_TRUE(list().item(1)->isSelected());
    // The expected text takes the name from the new constraint, so the test does not depend on
    // which type the combo box offers first.
    EXPECT_EQ(NewestUndo(), "Constrain Add - " + Manager().GetAt(2)->GetName().ToStdString());
    EXPECT_EQ(SentSince(mark, QOR_MESSAGE_UI_WORLD_TREE_UPDATE), 1);
    global.GetHistory().Undo();
    EXPECT_EQ(Manager().GetCount(), 2);
}

TEST_F(ConstrainsPage, RemovingTheLastConstraintTakesTheStarFromTheTree) {
    // The tree panel shares the same global, so it has to learn of the removals through the bus;
    // the test never refreshes it directly.
    CQorEditSideToolBarXForm nodes(global, engine.GetCommandTable());
    Show({Id("Chained")});
    // The search runs through all levels and wants the whole text, so a nested node is found and a
    // plain "Chained" does not count as starred.
    const auto starred = [&] {
        const QAbstractItemModel& rows = *nodes.GetTree()->model();
        return !rows.match(rows.index(0, 0), Qt::DisplayRole, QStringLiteral("Chained*"), 1,
                           Qt::MatchExactly | Qt::MatchRecursive)
                    .isEmpty();
    };
    EXPECT_TRUE(starred());
    const int32_t mark = Mark();
    Click(Button(ConstrainsPanel::kRemove));
    EXPECT_EQ(NewestUndo(), "Constrain Remove - First");
    EXPECT_EQ(Rows(), std::vector<std::string>{"Second"});
    EXPECT_TRUE(starred());
    // After the first removal "Second" moves up to row 0 and becomes current, so the same button
    // removes it without a new choice.
    Click(Button(ConstrainsPanel::kRemove));
    EXPECT_EQ(Manager().GetCount(), 0);
    EXPECT_FALSE(starred());
    // Each removal sends one message of each kind: two clicks give 2, and a doubled refresh would
    // give 4.
    EXPECT_EQ(SentSince(mark, QOR_MESSAGE_UI_WORLD_TREE_UPDATE), 2);
    EXPECT_EQ(SentSince(mark, QOR_MESSAGE_UI_VIEW_UPDATE), 2);
    EXPECT_EQ(SentSince(mark, QOR_MESSAGE_ANIMATION_UPDATE), 2);
    // The records come back in reverse order, "Second" first and then "First", which must return
    // to index 0 and not to the end.
    global.GetHistory().Undo();
    global.GetHistory().Undo();
    EXPECT_EQ(Manager().GetCount(), 2);
    EXPECT_EQ(Manager().GetAt(0)->GetName().ToStdString(), "First");
}

TEST_F(ConstrainsPage, MovesReorderTheListAndAreUndoable) {
    Show({Id("Chained")});
    Click(Button(ConstrainsPanel::kMoveDown));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(NewestUndo(), "Constrain Move Down - First");
    // The current row follows the moved constraint from 0 to 1. That is why the next click on up
    // moves "First" again and not "Second".
    EXPECT_EQ(page->GetCurrentIndex(), 1);
    Click(Button(ConstrainsPanel::kMoveUp));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(NewestUndo(), "Constrain Move Up - First");
    // Only the move up is undone, so the order is again the one after the move down, with "Second"
    // in front.
    global.GetHistory().Undo();
    EXPECT_EQ(Manager().GetAt(0)->GetName().ToStdString(), "Second");
}

TEST_F(ConstrainsPage, FilterRowsFollowTheConstraintAndStillShowTheFlags) {
    // The flags are set before Show, leaving rotate Y as the only one on, so every button's look
    // has a known value.
    for (int axis = 0; axis < 9; ++axis)
        Manager().GetAt(0)->SetAxisFilter(axis, axis == QorConstrain::kRotateY);
    Show({Id("Chained")});
    // The first one acts on translation only.
    ASSERT_FALSE(Manager().GetAt(0)->UsesRotateAxes());
    for (int axis = 0; axis < 9; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_EQ(page->GetFilter(axis)->isEnabled(), axis < 3);
        // Enabled and pressed are independent: axis 0 is enabled but not pressed, while rotate Y
        // is pressed but disabled.
        EXPECT_EQ(page->GetFilter(axis)->GetPressedLook(), axis == QorConstrain::kRotateY);
    }
    // The second constraint, the transform lock, uses all nine axes, so changing rows must enable
    // the filters again.
    Choose(1);
    for (int axis = 0; axis < 9; ++axis)
        EXPECT_TRUE(page->GetFilter(axis)->isEnabled());
}

TEST_F(ConstrainsPage, AFilterButtonTogglesItsFlagWithAnUndoRecord) {
    Show({Id("Chained")});
    QorConstrain* first = Manager().GetAt(0);
    // The starting flag is read, not assumed, so the test checks a toggle in either direction.
    const bool was = first->GetAxisFilter(QorConstrain::kTranslateY);
    ASSERT_EQ(page->GetFilter(QorConstrain::kTranslateY)->GetPressedLook(), was);
    Click(page->GetFilter(QorConstrain::kTranslateY));
    EXPECT_EQ(first->GetAxisFilter(QorConstrain::kTranslateY), !was);
    EXPECT_EQ(page->GetFilter(QorConstrain::kTranslateY)->GetPressedLook(), !was);
    // A neighbouring axis is checked to show that the click changed one flag and not the whole
    // group.
    EXPECT_EQ(first->GetAxisFilter(QorConstrain::kTranslateX), true);
    EXPECT_EQ(NewestUndo(), "Constrain Change Filter - First");
    global.GetHistory().Undo();
    EXPECT_EQ(first->GetAxisFilter(QorConstrain::kTranslateY), was);
}

TEST_F(ConstrainsPage, RenameKeepsTheRowsPlaceTickAndSelection) {
    Show({Id("Chained")});
    Choose(1);
    list().item(1)->setCheckState(Qt::Unchecked);
    QApplication::processEvents();
    page->GetNameEdit()->setText(QStringLiteral("Renamed"));
    const int focused = focus.count;
    // Setting the text does not commit the name; losing focus does. The event is sent directly, so
    // the rename is finished when sendEvent returns.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(page->GetNameEdit(), &out);
    EXPECT_EQ(NewestUndo(), "Constrain Change Name to Renamed");
    EXPECT_EQ(Manager().GetAt(1)->GetName().ToStdString(), "Renamed");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"First", "Renamed"}));
    EXPECT_EQ(list().item(1)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(list().item(1)->isSelected());
    EXPECT_GT(focus.count, focused);
    // The tick made earlier has its own record, so this undo takes back the name alone.
    global.GetHistory().Undo();
    EXPECT_EQ(Manager().GetAt(1)->GetName().ToStdString(), "Second");
}

TEST_F(ConstrainsPage, DeletingTheShownNodeEmptiesThePage) {
    Show({Id("Chained")});
    // Only the message is sent and no node is really deleted. The first id belongs to another node
    // and must leave the list alone; the second is the shown node.
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_WORLD_NODE_DELETED, 255, firstBox);
    EXPECT_EQ(list().count(), 2);
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_WORLD_NODE_DELETED, 255, Id("Chained"));
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(page->GetManager(), nullptr);
}

TEST_F(ConstrainsPage, ARowChangeReplacesTheEditorWithOneNewEditor) {
    CountingEditors editors;
    // The factory has to be in place before Show, because the first editor is made as soon as a
    // constraint becomes current.
    QorEditPanelFactory::Install(&editors);
    Show({Id("Chained")});
    ASSERT_EQ(editors.made, 1);
    // This copy keeps watching the first editor after the factory's own pointer has moved on to
    // the second.
    QPointer<CountingEditors::Editor> old = editors.last;
    EXPECT_EQ(page->GetEditor(), old.data());
    // An update message for the same constraint must refresh the existing editor, not build
    // another.
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_CONSTRAIN_UPDATE, 255, 0);
    EXPECT_EQ(old->refreshed, 1);
    Choose(1);
    EXPECT_EQ(editors.made, 2);
    // Qt holds back deletions requested with deleteLater until control returns to the event loop,
    // so they are delivered here explicitly before the old editor is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(page->GetEditor(), nullptr);
    EXPECT_EQ(page->GetEditor()->parentWidget()->objectName().toStdString(), "EditorFrame");
    // The same row again makes none.
    list().setCurrentRow(1);
    EXPECT_EQ(editors.made, 2);
}

TEST_F(ConstrainsPage, TheTooltipsAreTheButtonsOwn) {
    for (int i = 0; i < ConstrainsPanel::kButtonCount; ++i)
        EXPECT_EQ(Button(static_cast<ConstrainsPanel::Button>(i))->toolTip().toStdString(),
                  ConstrainsPanel::Buttons()[i].tooltip);
    // The nine filters are in groups of three, translation first and then rotation, so index 4 is
    // 3 + 1, the Y axis of rotation.
    EXPECT_EQ(page->GetFilter(4)->toolTip().toStdString(), "Enable/Disable Rotation Filter in Y Direction.");
    EXPECT_EQ(page->GetAddButton()->toolTip().toStdString(), "Add a new constrain at the end of the list.");
}

} // namespace
