// The scene tree on the Nodes page: what its rows show, the selection handed to the engine and
// mirrored back, drags that re-parent, and the context menu's rules and its chosen entry.

#include "SideBarTestSupport.h"

#include "ui/sidebar/CQorWorldTreeCtrl.h"
#include "command/QorMenuItem.h"
#include "ui/QorMenuBuilder.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/QorWorldTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <set>

namespace {

using sidebar_test::Sent;
using sidebar_test::SideBarFixture;

// Each test works on a whole side bar page, not on a bare tree, so selection, messages and the
// shown node can be checked together. The page is shown and fully expanded because clicks are
// aimed at the rectangles of visible rows.
class WorldTree : public SideBarFixture {
protected:
    WorldTree() {
        page = std::make_unique<CQorEditSideToolBarXForm>(global, engine.GetCommandTable());
        page->resize(300, 900);
        page->show();
        tree().expandAll();
    }
    // The tracker is static and outlives the fixture. A test's tracker may capture its local
    // variables, so it must not stay set for the next test.
    ~WorldTree() override { CQorWorldTreeCtrl::SetMenuTracker({}); }

    CQorWorldTreeCtrl& tree() { return *page->GetTree(); }
    // Looks the row up by node id on each call. Indexes do not survive a rebuild of the model, so
    // tests ask again instead of keeping one.
    QModelIndex Item(int32_t id) { return tree().ItemOfNode(id); }
    std::string Text(int32_t id) { return Item(id).data().toString().toStdString(); }
    // Needs a row that is on view: a node that has no row, or lies under a collapsed one, has no
    // rectangle to click in.
    QPoint At(int32_t id) { return tree().visualRect(Item(id)).center(); }
    void Click(int32_t id, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(tree().viewport(), Qt::LeftButton, mods, At(id));
    }
    // Item views receive mouse input through their viewport, so both the target and the
    // coordinates are the viewport's.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, tree().viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(tree().viewport(), &event);
    }
    // A press on the item, a move far enough to start a drag, a move to the drop point, a release.
    void Drag(int32_t from, QPoint to) {
        const QPoint start = At(from);
        Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, start + QPoint(0, 3 * QApplication::startDragDistance()), Qt::NoButton,
              Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // The selection as the tree shows it, in the tree's own order; the engine's list is checked
    // apart from it because the two orders differ.
    std::vector<int32_t> TreeSelection() {
        std::vector<int32_t> ids;
        for (const QModelIndex& index : tree().GetSelectedList())
            ids.push_back(CQorWorldTreeCtrl::NodeIdOf(index));
        return ids;
    }
    // A point 3 pixels above the bottom of the viewport. It is free only while the rows do not
    // fill the page, which is why the page is made 900 high.
    QPoint Empty() { return QPoint(150, tree().viewport()->height() - 3); }

    std::unique_ptr<CQorEditSideToolBarXForm> page;
};

// A node with constraints is marked twice, by a star after its name and by its colour. A hidden
// node gets no row, though the node itself is still in the world.
TEST_F(WorldTree, RowsShowNamesConstraintsAndLeaveHiddenSubtreesOut) {
    const QModelIndex root = tree().GetRootItem();
    ASSERT_TRUE(root.isValid());
    EXPECT_EQ(CQorWorldTreeCtrl::NodeIdOf(root), global.GetWorld()->GetRoot()->GetId());
    EXPECT_EQ(tree().GetItemColor(root), 0);
    ASSERT_TRUE(Item(Id("Chained")).isValid());
    EXPECT_EQ(Text(Id("Chained")), "Chained*");
    EXPECT_EQ(tree().GetItemColor(Item(Id("Chained"))), 0x000080);
    // The tree's colour value holds red in its lowest byte, so 0x000080 has to reach Qt as red
    // 128, green 0, blue 0.
    EXPECT_EQ(Item(Id("Chained")).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 0, 0));
    EXPECT_EQ(Text(Id("Child1")), "Child1");
    EXPECT_EQ(tree().GetItemColor(Item(Id("Child1"))), 0);
    EXPECT_EQ(tree().model()->rowCount(Item(Id("Grp"))), 2);
    // ItemOfNode answers an invalid index for a node without a row.
    EXPECT_FALSE(Item(Id("Secret")).isValid());
    EXPECT_FALSE(Item(Id("Hidden1")).isValid());
    // Two nodes of one name each have their own row.
    ASSERT_TRUE(Item(firstBox).isValid());
    ASSERT_TRUE(Item(secondBox).isValid());
    EXPECT_NE(Item(firstBox), Item(secondBox));
    // The last constraint gone, the next rebuild shows the node plain.
    Node("Chained")->GetConstraints().RemoveAll();
    // The rows are made anew from the nodes, which is when the star and the colour are decided
    // again.
    tree().Rebuild();
    EXPECT_EQ(Text(Id("Chained")), "Chained");
    EXPECT_EQ(tree().GetItemColor(Item(Id("Chained"))), 0);
}

// The expanded state is kept on the node, not on the row. Collapsing and expanding write it at
// once, and a rebuild, which makes new rows, reads it back; without that each rebuild would lose
// what the user had opened or closed.
TEST_F(WorldTree, ExpandedFlagsAreWrittenAndRestoredByARebuild) {
    tree().collapse(Item(Id("Grp")));
    EXPECT_FALSE(Node("Grp")->IsExpanded());
    tree().Rebuild();
    EXPECT_FALSE(tree().isExpanded(Item(Id("Grp"))));
    tree().expand(Item(Id("Grp")));
    EXPECT_TRUE(Node("Grp")->IsExpanded());
    tree().Rebuild();
    EXPECT_TRUE(tree().isExpanded(Item(Id("Grp"))));
}

TEST_F(WorldTree, CtrlClicksAddTheNodesInVisibleOrder) {
    Click(Id("Chained"));
    Click(Id("Child1"), Qt::ControlModifier);
    // Child1 stands above Chained: added first, so the lower item ends first.
    EXPECT_EQ(Selection(), (std::vector<int32_t>{Id("Chained"), Id("Child1")}));
    // The tree lists its selection from top to bottom, whatever the order of the clicks. Handing
    // the nodes on in that order, each in front of the one before, gives the engine the reverse
    // list.
    EXPECT_EQ(TreeSelection(), (std::vector<int32_t>{Id("Child1"), Id("Chained")}));
}

// One click has several effects: the engine's selection, two messages, the focus and the status
// text. The order of the messages matters to the test: the side bar is told before the views.
TEST_F(WorldTree, AClickHandsTheSelectionOnAndTellsTheSideBarThenTheViews) {
    const int32_t mark = Mark();
    const int focused = focus.count;
    // Emptied so that a status text from the setup cannot pass for the one this click must cause.
    listener->messages.clear();
    Click(Id("Spot"));
    EXPECT_EQ(Selection(), (std::vector<int32_t>{Id("Spot")}));
    const std::vector<Sent> sent = MessagesSince(mark);
    const std::vector<Sent> expected = {{QOR_MESSAGE_UI_SIDE_BAR_UPDATE, "CQorWorldTreeCtrl"},
                                        {QOR_MESSAGE_UI_VIEW_UPDATE, "CQorWorldTreeCtrl"}};
    // Compares the whole list, so an extra message or a swapped pair fails as well.
    EXPECT_EQ(sent, expected);
    // Only asks that the focus was handed on, not how many times.
    EXPECT_GT(focus.count, focused);
    bool ready = false;
    for (const auto& message : listener->messages)
        ready = ready || (message.id == QOR_MESSAGE_STATUS_INFO && message.text == "Ready");
    EXPECT_TRUE(ready);
    // The page followed: the node is shown.
    EXPECT_EQ(page->GetNodeId(), Id("Spot"));
}

// The root row can be selected in the tree but is never handed to the engine: clicking it empties
// the engine's selection and the page then reports node -1. A click on empty space is different
// and leaves the selection as it was.
TEST_F(WorldTree, TheRootClearsTheEngineSelectionAndEmptySpaceChangesNothing) {
    Click(Id("Child1"));
    ASSERT_EQ(Selection().size(), 1u);
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, Empty());
    EXPECT_EQ(Selection(), (std::vector<int32_t>{Id("Child1")}));
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, tree().visualRect(tree().GetRootItem()).center());
    EXPECT_TRUE(Selection().empty());
    EXPECT_TRUE(tree().IsItemSelected(tree().GetRootItem()));
    EXPECT_EQ(page->GetNodeId(), -1);
}

TEST_F(WorldTree, SelectingTheSecondOfTwoNamesakesShowsItsOwnRow) {
    // Changes the engine's selection only. The tree takes it over when the side bar update
    // arrives, so the message sent next is needed.
    SelectOnly({secondBox});
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
    // Both boxes have the same name, so the row can only be found by id; a search by name could
    // just as well end at the first box.
    EXPECT_EQ(TreeSelection(), (std::vector<int32_t>{secondBox}));
    // The current row has to move along with the selection, or keyboard steps would start from
    // another row.
    EXPECT_EQ(tree().GetCaret(), Item(secondBox));
    // The next click on it selects that node, not its namesake.
    Click(secondBox);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{secondBox}));
}

// A double click is more than one mouse event, and each may pass the selection to the engine and
// back. The row must still be the second box's at the end, not that of the first one with the same
// name.
TEST_F(WorldTree, ADoubleClickOnANamesakeKeepsItsOwnRowSelected) {
    const int focused = focus.count;
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, At(secondBox));
    EXPECT_EQ(Selection(), (std::vector<int32_t>{secondBox}));
    EXPECT_TRUE(tree().IsItemSelected(Item(secondBox)));
    EXPECT_FALSE(tree().IsItemSelected(Item(firstBox)));
    EXPECT_GT(focus.count, focused);
}

// One drag and what it must send. The lines are the commands expected in the history; an empty
// list means that the drop is ignored.
struct DropCase {
    const char* name;
    const char* from;
    const char* to; // null: empty space; "self": the dragged row
    std::vector<std::string> lines;
    bool dragging; // whether the press turned into a drag of the tree
};

// The parent line gives its target by name. A drop on a name that two nodes share therefore sends
// nothing, as do drops on empty space and on the dragged row itself. A light's target does not
// even start a drag.
TEST_F(WorldTree, DropsSendExactlyTheirParentLine) {
    const DropCase cases[] = {
        {"OnAnotherNode", "Chained", "Grp", {"parent \"Grp\""}, true},
        {"OnEmptySpace", "Chained", nullptr, {}, true},
        {"OnItself", "Chained", "self", {}, true},
        {"OnANamesake", "Chained", "Box", {}, true},
        {"FromATarget", "Spot Target", "Grp", {}, false},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case really re-parents a node, so the rows are made and opened again before
        // each case measures its positions.
        tree().Rebuild();
        tree().expandAll();
        int32_t from = Id(c.from);
        // A name that is not found gives a negative id; the target is then reached through the
        // light that owns it.
        if (from < 0) { // the spot's target has the name its light gave it
            for (int i = 0; i < Node("Spot")->GetChildCount(); ++i)
                from = Node("Spot")->GetChild(i)->GetId();
        }
        ASSERT_TRUE(Item(from).isValid());
        QPoint to = Empty();
        if (c.to != nullptr)
            to = std::string(c.to) == "self" ? At(from) + QPoint(0, 1) : At(Id(c.to));
        // Taken before the press, so a line sent at any step of the drag is counted.
        const int32_t count = HistoryCount();
        const QPoint start = At(from);
        Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // The move is sideways, so the pointer stays at the height of the dragged row while it
        // goes well past the distance Qt asks for before a drag begins.
        Mouse(QEvent::MouseMove, start + QPoint(3 * QApplication::startDragDistance(), 0), Qt::NoButton,
              Qt::LeftButton);
        // The tree follows the drag through ordinary mouse events and does not block until the
        // drop, so its state can be read between them.
        EXPECT_EQ(tree().IsDragging(), c.dragging);
        // The dragged row's image follows the pointer, held 15 pixels above and left of its corner.
        ASSERT_EQ(tree().GetDragImage() != nullptr, c.dragging);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        if (c.dragging) {
            EXPECT_TRUE(tree().GetDragImage()->isVisible());
            EXPECT_EQ(tree().GetDragImage()->pos(), tree().viewport()->mapToGlobal(to) + QPoint(15, 15));
            EXPECT_EQ(tree().GetDragItem(), Item(from));
            // The row under the pointer is the drop target, drawn on the highlight's background.
            EXPECT_EQ(tree().GetDropTarget(), tree().indexAt(to));
            // Over empty space there is no target row, so no highlight may be drawn; over the
            // dragged row itself it still is.
            EXPECT_EQ(tree().GetDropTarget().data(Qt::BackgroundRole).isValid(), c.to != nullptr);
        }
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        // The release has to clear the drag, its image, the target and the highlight in every
        // case, also where no line is sent. Anything left over would show up in the next case.
        EXPECT_FALSE(tree().IsDragging());
        EXPECT_EQ(tree().GetDragImage(), nullptr);
        EXPECT_FALSE(tree().GetDropTarget().isValid());
        EXPECT_FALSE(tree().GetModel().GetHighlight().isValid());
        EXPECT_EQ(LinesSince(count), c.lines);
    }
    // Only the first case moved the node; the later drops have to leave it there.
    EXPECT_EQ(Node("Chained")->GetParent(), Node("Grp"));
}

// The node the menu is opened for and the selection at that time are separate inputs, since the
// rules look at both. The disabled set is exact: a command missing from it must be enabled.
struct MenuCase {
    const char* name;
    const char* node; // "root" for the root
    std::vector<const char*> selected;
    std::set<int32_t> disabled; // among 0x3000 .. 0x300A
    bool helper = false;
};

TEST_F(WorldTree, TheMenuRulesGreyTheNodeCommands) {
    const std::set<int32_t> all = {0x3000, 0x3001, 0x3002, 0x3003, 0x3004, 0x3005,
                                   0x3006, 0x3007, 0x3008, 0x3009, 0x300A};
    // Neighbouring cases show what each rule depends on. Child1 and Child2 differ only in 0x3004,
    // greyed for the one with no sibling after it. With both selected, 0x3004 is the only command
    // left; with nodes of different parents, or with three nodes, only 0x300A is.
    const MenuCase cases[] = {
        {"Root", "root", {}, {0x3000, 0x3001, 0x3003, 0x3004, 0x3008, 0x3009, 0x300A}},
        {"LeafWithANextSibling", "Child1", {"Child1"}, {0x3003}},
        {"LastLeaf", "Child2", {"Child2"}, {0x3003, 0x3004}},
        {"Target", "Default Camera.Target", {}, {0x3000, 0x3002, 0x3003, 0x3004, 0x3005, 0x3006, 0x3007}},
        {"GroupOfOneChildOutOfTheTree", "Secret", {}, {0x3001, 0x3004, 0x300A}},
        {"TwoSiblingsSelected",
         "Grp",
         {"Child1", "Child2"},
         {0x3000, 0x3001, 0x3002, 0x3003, 0x3005, 0x3006, 0x3007, 0x3008, 0x3009, 0x300A}},
        {"TwoOfOtherParents",
         "Child1",
         {"Child1", "Chained"},
         {0x3000, 0x3001, 0x3002, 0x3003, 0x3004, 0x3005, 0x3006, 0x3007, 0x3008, 0x3009}},
        {"ThreeSelected",
         "Child1",
         {"Child1", "Child2", "Chained"},
         {0x3000, 0x3001, 0x3002, 0x3003, 0x3004, 0x3005, 0x3006, 0x3007, 0x3008, 0x3009}},
        {"Helper", "Chained", {"Chained"}, all, true},
    };
    QorStructGlobal& editing = *global.GetEditingState();
    // The four sort flags belong to the commands 0x3010 to 0x3013 in order, so the first and the
    // third set must check 0x3010 and 0x3012.
    editing.treeSortFlags = {1, 0, 1, 0};
    QorMenuItem* menu = global.GetMenu(CQorWorldTreeCtrl::kMenuTree);
    ASSERT_NE(menu, nullptr);
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> ids;
        for (const char* name : c.selected)
            ids.push_back(Id(name));
        SelectOnly(ids);
        QorWorldNode* node = std::string(c.node) == "root" ? global.GetWorld()->GetRoot() : Node(c.node);
        ASSERT_NE(node, nullptr);
        // The kind is changed only while the menu is built and put back before the first check, so
        // a failing check cannot leave the world with a changed node.
        const int32_t kind = node->GetKind();
        if (c.helper)
            node->SetKind(QorWorldNode::kKindHelper);
        // Building the popup also writes the marks into the shared menu items, and those are what
        // is read below. The same items serve all cases, so each build must clear the marks of the
        // one before. The caller owns the popup.
        std::unique_ptr<QMenu> popup(tree().BuildMenu(*node));
        node->SetKind(kind);
        ASSERT_NE(popup, nullptr);
        std::set<int32_t> disabled;
        for (int32_t id = 0x3000; id <= 0x300A; ++id)
            if (menu->FindById(id)->HasFlag(QorMenuItem::kDisabled))
                disabled.insert(id);
        EXPECT_EQ(disabled, c.disabled);
        for (int32_t id = 0x3010; id <= 0x3013; ++id)
            EXPECT_EQ(menu->FindById(id)->HasFlag(QorMenuItem::kChecked), id == 0x3010 || id == 0x3012) << id;
        // The popup shows the marks.
        for (QAction* action : popup->findChildren<QAction*>()) {
            // Checks that a mark reaches the Qt action as well, with one command standing for the
            // rest.
            if (QorMenuBuilder::CommandIdOf(action) == 0x3000) {
                EXPECT_EQ(action->isEnabled(), c.disabled.count(0x3000) == 0);
            }
        }
    }
}

TEST_F(WorldTree, ChoosingAnEntryRecordsTheMenuEventAndRunsItsLine) {
    // The delete line names no node and works on the selection, so the node has to be selected
    // first.
    SelectOnly({Id("Child1")});
    const int32_t mark = Mark();
    const int32_t count = HistoryCount();
    const int focused = focus.count;
    tree().ActOnMenu(0x3000);
    EXPECT_EQ(LinesSince(count), (std::vector<std::string>{"delete"}));
    // The choice is recorded once as a menu event carrying the entry's text, besides the line it
    // runs.
    const std::vector<std::string> events = MenuEventsSince(mark);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("CQorEditView "), std::string::npos);
    EXPECT_NE(events[0].find(":Delete Selected Node(s)"), std::string::npos);
    EXPECT_EQ(Node("Child1"), nullptr);
    EXPECT_GT(focus.count, focused);
    // Nothing chosen: nothing at all.
    const int after = focus.count;
    // Command 0 stands for a menu closed without a choice. The history stays at one new line, the
    // delete from before, and the focus is not handed on.
    tree().ActOnMenu(0);
    EXPECT_EQ(HistoryCount(), count + 1);
    EXPECT_EQ(focus.count, after);
}

TEST_F(WorldTree, ARightClickShowsTheMenuOfTheNodeUnderThePress) {
    SelectOnly({Id("Child1")});
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
    int shown = 0;
    // The tracker takes the place of showing the popup, which would wait for a user. Its answer is
    // the chosen action, and null means that nothing was chosen.
    CQorWorldTreeCtrl::SetMenuTracker([&](QMenu&, const QPoint&) -> QAction* {
        ++shown;
        return nullptr;
    });
    const int32_t count = HistoryCount();
    const int focused = focus.count;
    // The press is on Child2 while Child1 is selected, so the menu must open without touching the
    // selection.
    QTest::mouseClick(tree().viewport(), Qt::RightButton, {}, At(Id("Child2")));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(HistoryCount(), count);
    EXPECT_EQ(focus.count, focused);
    // The right button does not change the selection.
    EXPECT_EQ(Selection(), (std::vector<int32_t>{Id("Child1")}));
    // Chosen: the entry's line runs.
    CQorWorldTreeCtrl::SetMenuTracker([](QMenu& menu, const QPoint&) -> QAction* {
        // The actions are searched among all children of the menu, so the entry is found also if
        // it sits in a submenu.
        for (QAction* action : menu.findChildren<QAction*>())
            if (QorMenuBuilder::CommandIdOf(action) == 0x3001)
                return action;
        return nullptr;
    });
    QTest::mouseClick(tree().viewport(), Qt::RightButton, {}, At(Id("Child2")));
    // The count was taken before the first right click, so this also shows that the menu closed
    // without a choice sent nothing.
    EXPECT_EQ(LinesSince(count), (std::vector<std::string>{"copy"}));
    // On empty space no menu.
    QTest::mouseClick(tree().viewport(), Qt::RightButton, {}, Empty());
    EXPECT_EQ(shown, 1);
}

} // namespace
