// The Transformations page: the selected node's stack with its enable boxes, the buttons that send
// exactly their "tr" lines, which buttons a row allows, and the parameter panel it hosts.

#include "SideBarTestSupport.h"

#include "scene/QorEditPanelFactory.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/sidebar/CQorEditSideToolBarModifiers.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

using ModifiersPanel = CQorEditSideToolBarModifiers;
using sidebar_test::Sent;
using sidebar_test::SideBarFixture;

// Makes an empty edit dialog for every modifier and counts them.
class CountingPanels : public QorEditPanelFactory {
public:
    void* CreateToolPanel(const char*, void*, void*) override { return nullptr; }
    void* CreateModifierPanel(const QorString&, QorModifier* modifier, void* parent) override {
        // Only ever goes up, so the tests compare it with a value read earlier and do not expect a
        // fixed total.
        ++made;
        auto* panel = new CQorEditDialog(static_cast<QWidget*>(parent));
        // The panel carries its modifier's name as its object name, which lets a test tell whose
        // panel the page is hosting.
        panel->setObjectName(QString::fromUtf8(modifier->GetName().GetBuffer(), modifier->GetName().GetLength()));
        // Kept as a QPointer: the entry turns null once the panel is destroyed, while the list
        // itself never shrinks.
        panels.push_back(panel);
        return static_cast<CQorEditDialog*>(panel);
    }
    int made = 0;
    std::vector<QPointer<CQorEditDialog>> panels;
};

// Builds a scene with a plane whose stack has three entries, its constructor at 0, a bend at 1 and
// a twist at 2, and a helper node. The page is made after that, with nothing selected, so each
// test decides through Show() what it displays.
class TransformationsPage : public SideBarFixture {
protected:
    TransformationsPage() {
        EXPECT_TRUE(Run("create polyPlane Plane").done);
        // The "trAdd" lines name no node and work on the selection, so the plane has to be
        // selected before them.
        SelectOnly({Id("Plane")});
        EXPECT_TRUE(Run("trAdd bend").done);
        EXPECT_TRUE(Run("trAdd twist").done);
        EXPECT_TRUE(Run("create polyCube Helper").done);
        // The helper is an ordinary cube whose kind is changed by hand. The page must judge by the
        // kind, not by whether the node has a stack.
        Node("Helper")->SetKind(QorWorldNode::kKindHelper);
        // Creating the cube may have changed the selection. It is emptied so that the page starts
        // without a node.
        global.GetSelection().Clear();
        page = std::make_unique<ModifiersPanel>(global);
        page->resize(300, 700);
        page->show();
    }
    ~TransformationsPage() override {
        // The page goes before the factory is uninstalled, and uninstalling keeps a factory made
        // in one test from being used by the next.
        page.reset();
        QorEditPanelFactory::Install(nullptr);
    }
    // Sets the selection and then sends the side-bar update over the bus, the message on which the
    // page reads the selection again.
    void Show(const std::vector<int32_t>& ids) {
        SelectOnly(ids);
        global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
    }
    QListWidget& list() { return *page->GetList(); }
    // Makes the row current and then lets waiting events run, so that whatever the page posted in
    // answer is finished before the test looks.
    void Choose(int row) {
        list().setCurrentRow(row);
        QApplication::processEvents();
    }
    QPushButton* Button(ModifiersPanel::Button button) { return page->GetButton(button); }
    // The names of the rows, bottom first as the stack holds them.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < list().count(); ++i)
            rows.push_back(list().item(i)->text().toStdString());
        return rows;
    }
    int ViewUpdatesSince(int32_t mark) {
        int count = 0;
        // The sender has to be the page itself; view updates caused by the commands or by others
        // do not count.
        for (const Sent& sent : MessagesSince(mark))
            count += sent == Sent{QOR_MESSAGE_UI_VIEW_UPDATE, ModifiersPanel::kClientName} ? 1 : 0;
        return count;
    }
    // True as soon as one control of the page can be used, so a single false answer covers the
    // list, the add controls, the name field and all the buttons.
    bool AnyControlEnabled() {
        bool any = list().isEnabled() || page->GetAddCombo()->isEnabled() || page->GetAddButton()->isEnabled() ||
                   page->GetNameEdit()->isEnabled();
        for (int i = 0; i < ModifiersPanel::kButtonCount; ++i)
            any = any || Button(static_cast<ModifiersPanel::Button>(i))->isEnabled();
        return any;
    }
    // The enable, remove, down and up buttons' states.
    std::vector<bool> MoveButtons() {
        return {Button(ModifiersPanel::kEnable)->isEnabled(), Button(ModifiersPanel::kRemove)->isEnabled(),
                Button(ModifiersPanel::kMoveDown)->isEnabled(), Button(ModifiersPanel::kMoveUp)->isEnabled()};
    }

    std::unique_ptr<ModifiersPanel> page;
};

TEST_F(TransformationsPage, ListsTheStackConstructorFirstWithItsEnableBoxes) {
    Show({Id("Plane")});
    // Three rows: the plane's constructor, then the bend and the twist added by the fixture.
    ASSERT_EQ(list().count(), 3);
    const QorModifierStack& stack = Node("Plane")->GetStack();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list().item(i)->text().toStdString(), stack.GetEntry(i)->modifier->GetName().ToStdString());
        EXPECT_EQ(list().item(i)->checkState(), Qt::Checked);
    }
    // The newest deformer was current in the stack, and stays so.
    EXPECT_EQ(page->GetCurrentIndex(), 2);
    EXPECT_EQ(page->GetCurrent(), stack.GetEntry(2)->modifier);
    // The page publishes its current modifier in the shared editing state, where code outside the
    // page finds it.
    EXPECT_EQ(global.GetEditingState()->GetEditingModifier(), page->GetCurrent());
    EXPECT_EQ(page->GetNameEdit()->text().toStdString(), stack.GetEntry(2)->modifier->GetName().ToStdString());
    EXPECT_TRUE(page->GetAddCombo()->isEnabled());
    EXPECT_GT(page->GetAddCombo()->count(), 0);
    EXPECT_EQ(page->GetAddCombo()->currentIndex(), 0);
}

TEST_F(TransformationsPage, EachButtonSendsExactlyItsLine) {
    // A button, a row on which it is enabled, and the one line it must send. Moving down is tried
    // from row 1 because row 2 is the last, and moving up from row 2 because only the constructor
    // lies before row 1.
    struct Case {
        ModifiersPanel::Button button;
        int row;
        const char* line;
    };
    const Case cases[] = {
        {ModifiersPanel::kEnable, 1, "trEnable -toggle"},
        {ModifiersPanel::kRemove, 2, "trRemove"},
        {ModifiersPanel::kCache, 1, "trCache -toggle"},
        {ModifiersPanel::kEndResult, 1, "trEndResult -toggle"},
        {ModifiersPanel::kCollapse, 2, "trCollapse"},
        {ModifiersPanel::kCollapseAll, 2, "trCollapseAll"},
        {ModifiersPanel::kMoveDown, 1, "trMoveDown"},
        {ModifiersPanel::kMoveUp, 2, "trMoveUp"},
        {ModifiersPanel::kKey, 1, "trKey"},
    };
    // The loop at the end undoes only while the number of entries differs from three. Toggles and
    // moves keep the three entries, so they are not taken back, and the cases after them run on
    // the stack they left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Show({Id("Plane")});
        Choose(c.row);
        // A disabled button ignores the click, which would show up further down as a missing line.
        // Stopping here names the real cause.
        ASSERT_TRUE(Button(c.button)->isEnabled());
        // Read after the row is chosen, so that a line sent by the choice itself could not be
        // mistaken for the button's.
        const int32_t before = HistoryCount();
        const int focused = focus.count;
        Click(Button(c.button));
        EXPECT_EQ(LinesSince(before), std::vector<std::string>{c.line});
        // After sending its line the button also has to give the focus away. At least one such
        // call is expected, not exactly one.
        EXPECT_GT(focus.count, focused);
        // Put the stack back for the next case.
        while (global.GetHistory().GetUndoCount() > 0 && Node("Plane")->GetStack().GetCount() != 3)
            ASSERT_TRUE(Run("undo").done);
    }
}

TEST_F(TransformationsPage, TheButtonsFollowTheCurrentRow) {
    Show({Id("Plane")});
    Choose(0);
    // The four values stand for enable, remove, down and up. The constructor allows none of them:
    // it stays on, stays in the stack and stays first.
    EXPECT_EQ(MoveButtons(), (std::vector<bool>{false, false, false, false}));
    Choose(1);
    // Row 1 cannot move up, since that would put it in the constructor's place.
    EXPECT_EQ(MoveButtons(), (std::vector<bool>{true, true, true, false}));
    Choose(2);
    // Row 2 is the last one, so here it is the move down that is missing.
    EXPECT_EQ(MoveButtons(), (std::vector<bool>{true, true, false, true}));
}

TEST_F(TransformationsPage, TheEnableButtonOnTheConstructorSendsNothing) {
    Show({Id("Plane")});
    Choose(0);
    const int32_t before = HistoryCount();
    // Disabled for the user; the handler holds the line back all the same.
    Button(ModifiersPanel::kEnable)->click();
    EXPECT_TRUE(LinesSince(before).empty());
}

TEST_F(TransformationsPage, UntickingTheConstructorTicksItAgainAndSendsNothing) {
    Show({Id("Plane")});
    Choose(0);
    const int32_t before = HistoryCount();
    // Changing the state from code makes the list emit the same change signal as a click on the
    // box, so the page's handler runs as it would for the user.
    list().item(0)->setCheckState(Qt::Unchecked);
    QApplication::processEvents();
    EXPECT_TRUE(LinesSince(before).empty());
    // The box shows the modifier's state again, and the modifier was never switched off.
    EXPECT_EQ(list().item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(Node("Plane")->GetStack().GetEntry(0)->modifier->IsEnabled());
}

TEST_F(TransformationsPage, TickingAnUnselectedRowSelectsItAndTogglesIt) {
    Show({Id("Plane")});
    // Row 2 is made current on purpose, so that the box ticked below belongs to another row.
    Choose(2);
    QorModifier* bend = Node("Plane")->GetStack().GetEntry(1)->modifier;
    const int32_t before = HistoryCount();
    list().item(1)->setCheckState(Qt::Unchecked);
    QApplication::processEvents();
    // The line names no modifier and works on the current one. The row therefore has to become
    // current before the line is sent, or the twist would be switched off in place of the bend.
    EXPECT_EQ(LinesSince(before), std::vector<std::string>{"trEnable -toggle"});
    EXPECT_FALSE(bend->IsEnabled());
    EXPECT_EQ(Node("Plane")->GetStack().GetCurrent(), bend);
    EXPECT_EQ(page->GetCurrentIndex(), 1);
    EXPECT_EQ(list().item(1)->checkState(), Qt::Unchecked);
    // The icon follows the current modifier, which is now the disabled bend.
    EXPECT_FALSE(page->ShowsEnabledIcon());
}

TEST_F(TransformationsPage, AddSendsTheWordOfTheChosenDeformer) {
    Show({Id("Plane")});
    QComboBox& combo = *page->GetAddCombo();
    // The combo shows the descriptor's name, "Twist", while the line carries the command's word,
    // "twist".
    const int twist = combo.findText(QStringLiteral("Twist"));
    ASSERT_GE(twist, 0);
    combo.setCurrentIndex(twist);
    const int32_t before = HistoryCount();
    Click(page->GetAddButton());
    EXPECT_EQ(LinesSince(before), std::vector<std::string>{"trAdd twist"});
    // The plane already has a twist. A second one is a separate entry, so three become four.
    EXPECT_EQ(Node("Plane")->GetStack().GetCount(), 4);
    // The new deformer is listed and current.
    EXPECT_EQ(list().count(), 4);
    // Index 3 is the end of the list: the new entry goes after all the others.
    EXPECT_EQ(page->GetCurrentIndex(), 3);
}

TEST_F(TransformationsPage, TheAddTableGivesEveryWordAndNothingForAStranger) {
    for (const ModifiersPanel::AddWord& row : ModifiersPanel::AddWords())
        EXPECT_EQ(ModifiersPanel::AddLine(QorString(row.descriptor)).ToStdString(), std::string("trAdd ") + row.word);
    // An unknown name leaves just the command and its trailing blank, with no word after it.
    EXPECT_EQ(ModifiersPanel::AddLine(QorString("Melt")).ToStdString(), "trAdd ");
    // The lookup is by descriptor name and heeds case. "Bend" would be found, but the command's
    // own word "bend" is not.
    EXPECT_EQ(ModifiersPanel::AddLine(QorString("bend")).ToStdString(), "trAdd ");
}

TEST_F(TransformationsPage, TheComboListsOnlyDeformers) {
    Show({Id("Plane")});
    const QComboBox& combo = *page->GetAddCombo();
    for (int i = 0; i < combo.count(); ++i) {
        // Each entry keeps the address of its descriptor as a plain number, so it has to be cast
        // back to exactly this type.
        const auto* descriptor = reinterpret_cast<const QorModifierDescriptor*>(combo.itemData(i).value<quintptr>());
        // Stops the test before the pointer is used, should an entry have been added without its
        // data.
        ASSERT_NE(descriptor, nullptr);
        EXPECT_FALSE(descriptor->IsConstructor()) << combo.itemText(i).toStdString();
    }
    EXPECT_GE(combo.findText(QStringLiteral("Bend")), 0);
}

TEST_F(TransformationsPage, RenameOnFocusOutSendsTheQuotedNameEvenUnchanged) {
    Show({Id("Plane")});
    Choose(1);
    QLineEdit& name = *page->GetNameEdit();
    const std::string old = name.text().toStdString();
    // The same name twice: the first pass really renames, the second leaves the text as it was and
    // must send its line all the same.
    for (const std::string& text : {std::string("Bent"), std::string("Bent")}) {
        name.setText(QString::fromStdString(text));
        const int32_t before = HistoryCount();
        const int focused = focus.count;
        // The event is made by hand and sent straight to the field, so the test does not depend on
        // the window system giving the window the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&name, &out);
        // The name travels between double quotes, and one loss of focus sends exactly one line.
        EXPECT_EQ(LinesSince(before), std::vector<std::string>{"trRename \"" + text + "\""});
        EXPECT_GT(focus.count, focused);
    }
    EXPECT_EQ(Node("Plane")->GetStack().GetEntry(1)->modifier->GetName().ToStdString(), "Bent");
    // Makes sure that the first pass was a real change: the modifier was not called "Bent" to
    // begin with.
    EXPECT_NE(old, "Bent");
}

TEST_F(TransformationsPage, CamerasAndLightsAreListedNamedAndKeyedOnly) {
    QorWorldNode* spot = Node("Spot");
    ASSERT_NE(spot, nullptr);
    Show({spot->GetId()});
    // With an empty list the loop below would check nothing and the test would pass for no reason.
    ASSERT_GT(list().count(), 0);
    EXPECT_TRUE(list().isEnabled());
    EXPECT_TRUE(page->GetNameEdit()->isEnabled());
    EXPECT_TRUE(Button(ModifiersPanel::kKey)->isEnabled());
    for (int row = 0; row < list().count(); ++row) {
        // Every row is tried, because the buttons are set anew whenever the current row changes.
        Choose(row);
        EXPECT_FALSE(page->GetAddCombo()->isEnabled());
        EXPECT_FALSE(page->GetAddButton()->isEnabled());
        EXPECT_FALSE(Button(ModifiersPanel::kCache)->isEnabled());
        EXPECT_FALSE(Button(ModifiersPanel::kCollapseAll)->isEnabled());
    }
}

TEST_F(TransformationsPage, ATargetShowsItsParentsStack) {
    QorWorldNode* spot = Node("Spot");
    ASSERT_NE(spot, nullptr);
    QorWorldNode* target = nullptr;
    // The spot's target is one of its children and is found by its target mode.
    for (int i = 0; i < spot->GetChildCount(); ++i)
        if (spot->GetChild(i)->GetTargetMode() == QorWorldNode::kTargetTarget)
            target = spot->GetChild(i);
    ASSERT_NE(target, nullptr);
    Show({target->GetId()});
    // Although the target is selected, the page reports its parent's id and holds the parent's own
    // stack, not a copy.
    EXPECT_EQ(page->GetNodeId(), spot->GetId());
    EXPECT_EQ(page->GetStack(), &spot->GetStack());
}

TEST_F(TransformationsPage, AHelperNoNodeOrTwoNodesEmptyThePage) {
    // A node of the wrong kind, nothing at all, and more than one node: three different reasons to
    // show nothing, all with the same result.
    const std::vector<std::vector<int32_t>> selections = {{Id("Helper")}, {}, {Id("Plane"), Id("Box")}};
    for (const std::vector<int32_t>& ids : selections) {
        SCOPED_TRACE(ids.size());
        // The plane is shown before each case, so the page has something to clear and an empty
        // page cannot be left over from the case before.
        Show({Id("Plane")});
        ASSERT_EQ(list().count(), 3);
        Show(ids);
        EXPECT_EQ(page->GetStack(), nullptr);
        EXPECT_EQ(list().count(), 0);
        EXPECT_EQ(page->GetAddCombo()->count(), 0);
        EXPECT_EQ(page->GetCurrent(), nullptr);
        // -1 means that no row is current, since 0 is already the constructor.
        EXPECT_EQ(page->GetCurrentIndex(), -1);
        EXPECT_TRUE(page->GetNameEdit()->text().isEmpty());
        EXPECT_FALSE(AnyControlEnabled());
        // With no modifier to follow, the icons go back to their resting state: enabled, and cache
        // on.
        EXPECT_TRUE(page->ShowsEnabledIcon());
        EXPECT_TRUE(page->ShowsCacheOnIcon());
    }
}

TEST_F(TransformationsPage, DeletingTheShownNodeEmptiesThePageAndAnotherChangesNothing) {
    Show({Id("Plane")});
    // Only the deletion's message: the side-bar update after a delete follows the selection.
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_WORLD_NODE_DELETED, 255, firstBox);
    // The id in the message is compared with the node shown, so the deletion of another node
    // leaves the page alone.
    EXPECT_EQ(page->GetNodeId(), Id("Plane"));
    EXPECT_EQ(list().count(), 3);
    const int32_t plane = Id("Plane");
    // The plane itself is still in the scene and still selected. The page has to let go of it on
    // the message alone.
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_WORLD_NODE_DELETED, 255, plane);
    EXPECT_EQ(page->GetStack(), nullptr);
    EXPECT_EQ(list().count(), 0);
    EXPECT_FALSE(AnyControlEnabled());
}

TEST_F(TransformationsPage, TheSameRowAgainMakesNoPanelAndNoViewUpdate) {
    CountingPanels panels;
    QorEditPanelFactory::Install(&panels);
    Show({Id("Plane")});
    Choose(1);
    // Read after the choice, since showing the node and choosing the row have already made panels.
    const int made = panels.made;
    const int32_t mark = Mark();
    // Selects the current row again in two ways, as an item and as the current row. Neither may
    // pass for a change.
    list().item(1)->setSelected(true);
    list().setCurrentRow(1);
    QApplication::processEvents();
    EXPECT_EQ(panels.made, made);
    EXPECT_EQ(ViewUpdatesSince(mark), 0);
}

TEST_F(TransformationsPage, ARowChangeReplacesThePanelWithOneNewPanel) {
    CountingPanels panels;
    QorEditPanelFactory::Install(&panels);
    Show({Id("Plane")});
    ASSERT_NE(page->GetPanel(), nullptr);
    // Watches the old panel without owning it, to learn later whether the page destroyed it.
    QPointer<QWidget> old = page->GetPanel();
    const int made = panels.made;
    const int32_t mark = Mark();
    Choose(1);
    // Exactly one more: the change of row must not build the panel twice, for instance once for
    // the selection and once for the current row.
    EXPECT_EQ(panels.made, made + 1);
    EXPECT_EQ(ViewUpdatesSince(mark), 1);
    // The old panel may be waiting for a deferred deletion, which takes place only when such
    // events are delivered.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(page->GetPanel(), nullptr);
    EXPECT_EQ(page->GetPanel()->objectName().toStdString(),
              Node("Plane")->GetStack().GetEntry(1)->modifier->GetName().ToStdString());
    // Inside the frame, inset on every side, following its size.
    const QRect frame = page->GetPanelFrame()->contentsRect();
    // The panel's geometry is in the frame's coordinates, so it can be compared with the contents
    // rectangle directly. If the contents start at x = 1, for example, the panel starts at x = 3.
    const QRect panel = page->GetPanel()->geometry();
    EXPECT_EQ(panel.left() - frame.left(), 2);
    EXPECT_EQ(frame.right() - panel.right(), 2);
    EXPECT_EQ(panel.top() - frame.top(), 2);
}

TEST_F(TransformationsPage, AModifierUpdateRefreshesThePanel) {
    struct Refreshing : QorEditPanelFactory {
        struct Panel : CQorEditDialog {
            using CQorEditDialog::CQorEditDialog;
            // Counts only the calls that ask for a redraw, so a refresh without one would leave
            // the counter at 0.
            void Refresh(bool redraw) override { refreshed += redraw ? 1 : 0; }
            int refreshed = 0;
        };
        void* CreateToolPanel(const char*, void*, void*) override { return nullptr; }
        void* CreateModifierPanel(const QorString&, QorModifier*, void* parent) override {
            last = new Panel(static_cast<QWidget*>(parent));
            // Turned into its base type before it becomes a void pointer. The page can cast it
            // back only to the type it was made from, and it knows nothing of this local class.
            return static_cast<CQorEditDialog*>(last);
        }
        Panel* last = nullptr;
    } panels;
    QorEditPanelFactory::Install(&panels);
    Show({Id("Plane")});
    ASSERT_NE(panels.last, nullptr);
    // The message carries no modifier; the page refreshes whatever panel it is hosting.
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_MODIFIER_UPDATE, 255, 0);
    EXPECT_EQ(panels.last->refreshed, 1);
}

TEST_F(TransformationsPage, ThePanelGoesWithThePage) {
    CountingPanels panels;
    QorEditPanelFactory::Install(&panels);
    Show({Id("Plane")});
    ASSERT_FALSE(panels.panels.empty());
    // The panel made last is the one the page is hosting at this point.
    QPointer<CQorEditDialog> panel = panels.panels.back();
    page.reset();
    // Covers a panel that is deleted later as well as one destroyed together with the page.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
}

TEST_F(TransformationsPage, TheCacheButtonShowsTheStacksFlag) {
    Show({Id("Plane")});
    // The starting value is read from the stack and not assumed, so the test holds whichever way
    // caching starts.
    const bool caching = Node("Plane")->GetStack().IsCachingResults();
    EXPECT_EQ(Button(ModifiersPanel::kCache)->isChecked(), caching);
    EXPECT_EQ(page->ShowsCacheOnIcon(), caching);
    Click(Button(ModifiersPanel::kCache));
    // One click changes the stack's flag, and the button and the icon follow it: all three have to
    // agree again afterwards.
    EXPECT_EQ(Node("Plane")->GetStack().IsCachingResults(), !caching);
    EXPECT_EQ(Button(ModifiersPanel::kCache)->isChecked(), !caching);
    EXPECT_EQ(page->ShowsCacheOnIcon(), !caching);
}

TEST_F(TransformationsPage, TheTooltipsAreTheButtonsOwn) {
    // The table of buttons is read with the enum's values as indexes, so its rows have to stay in
    // the order of the enum.
    for (int i = 0; i < ModifiersPanel::kButtonCount; ++i)
        EXPECT_EQ(Button(static_cast<ModifiersPanel::Button>(i))->toolTip().toStdString(),
                  ModifiersPanel::Buttons()[i].tooltip);
    // The text is compared letter by letter, so a change to this tooltip has to be made here as
    // well.
    EXPECT_EQ(ModifiersPanel::Buttons()[ModifiersPanel::kEndResult].tooltip,
              std::string("Toggle betwen showing the intermediate output and the end result."));
    EXPECT_EQ(page->GetAddButton()->toolTip().toStdString(), "Add a new transformation at the end of the list.");
}

} // namespace
