// The multi-selection tree: Ctrl and Shift rules of mouse and keyboard, the caret kept apart from the
// selection, collapsing, the owner's veto, colours and bold, node order and the object index.

#include "ui/controls/CQorMultiTree.h"

#include "scene/QorWorldNode.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A (A1, A2), B, C, D, E, F, all expanded.
class MultiTree : public testing::Test {
protected:
    void SetUp() override {
        tree.resize(240, 400);
        for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
            auto* item = new QTreeWidgetItem(&tree, QStringList{name});
            items[name] = item;
        }
        // The children need A to be in the map already. They are expanded below, because At relies
        // on a row being visible to find its place.
        for (const char* name : {"A1", "A2"})
            items[name] = new QTreeWidgetItem(items["A"], QStringList{name});
        tree.expandAll();
        tree.show();
        // Records the codes in the order they arrive and plays the owner: a pending change of the
        // item in vetoed is refused by setting the flag. Tests set vetoed just before the step
        // that should be refused.
        QObject::connect(&tree, &CQorMultiTree::Notify, [this](int code, QTreeWidgetItem* item, bool, bool* veto) {
            codes.push_back(code);
            if (code == CQorMultiTree::kSelectionChanging && item == vetoed && veto != nullptr)
                *veto = true;
        });
    }
    // The centre of the row in viewport coordinates. It works for visible rows; an item under a
    // collapsed parent has an empty rectangle.
    QPoint At(const char* name) { return tree.visualItemRect(items[name]).center(); }
    // Events go to the viewport, since that is the widget in which a Qt item view receives the
    // mouse.
    void Click(const char* name, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, mods, At(name));
    }
    // Joins the names in tree order from the top, not in the order of selection, with a space
    // after each. The space lets a search for "A " pass over "A1 ".
    std::string Selected() {
        std::string names;
        for (QTreeWidgetItem* item : tree.GetSelectedList())
            names += item->text(0).toStdString() + " ";
        return names;
    }
    std::string Caret() { return tree.GetCaret() != nullptr ? tree.GetCaret()->text(0).toStdString() : "-"; }

    CQorMultiTree tree;
    std::map<std::string, QTreeWidgetItem*> items;
    std::vector<int> codes;
    QTreeWidgetItem* vetoed = nullptr;
};

TEST_F(MultiTree, ShiftAndCtrlShiftClicksBuildRanges) {
    Click("B");
    EXPECT_EQ(Selected(), "B ");
    // The plain click on B set the start of the range, so Shift selects B to D and the caret moves
    // to the clicked end.
    Click("D", Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "B C D ");
    EXPECT_EQ(Caret(), "D");
    // Ctrl with Shift adds a run to what is selected already instead of replacing it.
    Click("F", Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "B C D E F ");
    EXPECT_EQ(Caret(), "F");
    // A range upwards through an expanded branch.
    Click("E");
    Click("A1", Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "A1 A2 B C D E ");
}

TEST_F(MultiTree, CtrlClickTogglesOnReleaseAndMovesTheCaret) {
    Click("B");
    Click("D", Qt::ControlModifier);
    EXPECT_EQ(Selected(), "B D ");
    // B is switched off yet becomes the caret, which shows that the caret need not be a selected
    // item.
    Click("B", Qt::ControlModifier);
    EXPECT_EQ(Selected(), "D ");
    EXPECT_EQ(Caret(), "B");
    EXPECT_FALSE(tree.IsItemSelected(items["B"]));
}

TEST_F(MultiTree, PlainPressOnASelectedItemKeepsTheOthersUntilRelease) {
    Click("B");
    Click("D", Qt::ShiftModifier);
    // The press lands on a selected row, so it may be the start of a drag of all three. Reducing
    // the selection to C has to wait for the release.
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, At("C"));
    EXPECT_EQ(Selected(), "B C D ");
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, At("C"));
    EXPECT_EQ(Selected(), "C ");
    EXPECT_EQ(codes.back(), CQorMultiTree::kClick);
}

TEST_F(MultiTree, ADragFromASelectedItemKeepsTheSelection) {
    tree.setDragEnabled(true);
    Click("B");
    Click("D", Qt::ShiftModifier);
    // Cleared so that the last code checked below belongs to the drag and not to the clicks before
    // it.
    codes.clear();
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, At("C"));
    // The move is 30 pixels each way from the press, well past Qt's default distance for starting
    // a drag. The left button must be given as held, or the move would not count as dragging.
    QMouseEvent move(QEvent::MouseMove, At("C") + QPoint(30, 30), tree.viewport()->mapToGlobal(At("C")), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &move);
    EXPECT_EQ(Selected(), "B C D ");
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), CQorMultiTree::kBeginDrag);
    // After a drag the release must not act as a click on C, which would have reduced the
    // selection to C alone.
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, At("C") + QPoint(30, 30));
    EXPECT_EQ(Selected(), "B C D ");
}

TEST_F(MultiTree, ClickOnEmptySpaceChangesNothing) {
    Click("B");
    // The eight rows end far above y 390, so this click meets no item.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(100, 390));
    EXPECT_EQ(Selected(), "B ");
    EXPECT_EQ(Caret(), "B");
}

TEST_F(MultiTree, CollapsingDeselectsTheHiddenChildrenAndDropsTheirCaret) {
    Click("A2");
    EXPECT_EQ(Caret(), "A2");
    tree.collapseItem(items["A"]);
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(Caret(), "-");
    // A selected parent keeps the caret where it was.
    tree.expandItem(items["A"]);
    Click("A");
    // Leaves A and A1 selected with the caret on A1. Collapsing then deselects A1, but the caret
    // stays on it although the row is hidden.
    Click("A1", Qt::ControlModifier);
    tree.collapseItem(items["A"]);
    EXPECT_EQ(Selected(), "A ");
    EXPECT_EQ(Caret(), "A1");
}

TEST_F(MultiTree, AVetoKeepsTheSelectedBit) {
    vetoed = items["C"];
    Click("B");
    // The veto concerns one row and does not stop the range: C is skipped and D beyond it is still
    // selected.
    Click("D", Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "B D ");
    // The result tells the caller whether the change went through: false when refused, true for E.
    EXPECT_FALSE(tree.SetItemSelected(items["C"], true));
    EXPECT_TRUE(tree.SetItemSelected(items["E"], true));
    EXPECT_EQ(Selected(), "B D E ");
}

TEST_F(MultiTree, ArrowKeys) {
    Click("B");
    QTest::keyClick(&tree, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "B C ");
    EXPECT_EQ(Caret(), "C");
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(Selected(), "D ");
    // Ctrl with an arrow moves the caret from D to C without touching the selection, unlike the
    // plain key before it.
    QTest::keyClick(&tree, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Selected(), "D ");
    EXPECT_EQ(Caret(), "C");
}

TEST_F(MultiTree, SelectionOperationsWalkVisibleItems) {
    tree.SelectAll(true);
    // Six top items and the two children of A, which count because A is expanded.
    EXPECT_EQ(tree.GetSelectedCount(), 8);
    tree.collapseItem(items["A"]);
    EXPECT_EQ(Selected(), "A B C D E F ");
    tree.SelectAll(false);
    EXPECT_EQ(tree.GetSelectedCount(), 0);
    EXPECT_EQ(Caret(), "-");
    // The ends may come in either order: E to C selects the same rows as C to E.
    tree.SelectRange(items["E"], items["C"], false);
    EXPECT_EQ(Selected(), "C D E ");
    // A is still collapsed, so its children are passed over along with the ignored F.
    tree.SelectAllIgnore(true, items["F"]);
    EXPECT_EQ(Selected(), "A B C D E ");
    tree.FocusItem(items["B"]);
    // Leaving multi-selection reduces the five selected rows to the one focused just before.
    EXPECT_EQ(tree.SetMultiSelect(false), true);
    EXPECT_EQ(Selected(), "B ");
}

// A range from a selection already made: the rows of the run selected, with "only" every other
// selected row deselected, each change heard in the order a walk from the top meets it; an edge out
// of sight runs the range to the last row.
TEST_F(MultiTree, ARangeChangesItsRowsAndTheSelectedOnesInTopDownOrder) {
    // first and last are the ends passed to SelectRange, and before is the selection it starts
    // from. heard lists the changes in order, + for selected and - for deselected; a row already
    // in the wanted state is not listed, such as E in the second case.
    struct Case {
        const char* name;
        std::vector<const char*> before;
        bool collapseA;
        const char* first;
        const char* last;
        bool only;
        const char* vetoedName;
        std::string selected;
        std::string heard;
    };
    const Case cases[] = {
        {"around the run", {"A", "F"}, false, "C", "D", true, nullptr, "C D ", "-A +C +D -F "},
        {"upwards, an edge selected", {"A1", "E"}, false, "E", "B", true, nullptr, "B C D E ", "-A1 +B +C +D "},
        {"kept without only", {"A", "F"}, false, "C", "D", false, nullptr, "A C D F ", "+C +D "},
        {"through an open branch", {"B", "E"}, false, "A", "C", true, nullptr, "A A1 A2 B C ", "+A +A1 +A2 +C -E "},
        {"an edge out of sight", {"B"}, true, "A1", "D", true, nullptr, "D E F ", "-B +D +E +F "},
        {"the other edge out of sight", {"F"}, true, "C", "A2", true, nullptr, "C D E F ", "+C +D +E "},
        {"no edge in sight", {"B", "C"}, true, "A1", "A2", true, nullptr, "", "-B -C "},
        {"a vetoed row stays", {"A", "F"}, false, "C", "D", true, "F", "C D F ", "-A +C +D "},
    };
    std::string heard;
    // A second listener beside the one from SetUp. It takes the code for a completed change, so a
    // refused one leaves no trace: the vetoed F never shows up as "-F".
    QObject::connect(&tree, &CQorMultiTree::Notify, [&heard](int code, QTreeWidgetItem* item, bool selecting, bool*) {
        if (code == CQorMultiTree::kSelectionChanged)
            heard += (selecting ? "+" : "-") + item->text(0).toStdString() + " ";
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The veto of the case before must be lifted first, or the clean-up and the new starting
        // selection could be refused too.
        vetoed = nullptr;
        tree.expandAll();
        if (c.collapseA)
            tree.collapseItem(items["A"]);
        tree.SelectAll(false);
        std::vector<QTreeWidgetItem*> before;
        for (const char* name : c.before)
            before.push_back(items[name]);
        tree.SetItemsSelected(before, true);
        // Forgets the changes made while setting up, so that heard holds those of SelectRange
        // alone.
        heard.clear();
        vetoed = c.vetoedName != nullptr ? items[c.vetoedName] : nullptr;
        tree.SelectRange(items[c.first], items[c.last], c.only);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(heard, c.heard);
    }
}

TEST_F(MultiTree, ARubberBandSelectsTheRowsItMeetsAndGivesTheOthersTheirStateFromBefore) {
    // B and D were selected before the band started; the band covers the rows of C and D.
    const QRect band(tree.visualItemRect(items["C"]).topLeft() + QPoint(150, 2),
                     tree.visualItemRect(items["D"]).bottomLeft() + QPoint(170, -2));
    // selected is the result under the band, and beforeLeft is how many items the before-list has
    // afterwards.
    struct Case {
        Qt::KeyboardModifiers keys;
        const char* selected;
        size_t beforeLeft;
    };
    const Case cases[] = {
        {Qt::NoModifier, "B C D ", 2},
        // Ctrl turns the rows selected before off.
        {Qt::ControlModifier, "B C ", 2},
        // Shift keeps D selected but takes it out of the before-list.
        {Qt::ShiftModifier, "B C D ", 1},
    };
    for (const Case& c : cases) {
        tree.SelectAll(false);
        tree.SetItemsSelected({items["B"], items["D"]}, true);
        std::vector<QTreeWidgetItem*> before = tree.GetSelectedList();
        // The before-list may be changed by this call. With Ctrl, C goes on and D off, while B
        // outside the band keeps its state, giving "B C ".
        tree.SelectItemsInRect(band, c.keys, before);
        EXPECT_EQ(Selected(), c.selected) << int(c.keys);
        EXPECT_EQ(before.size(), c.beforeLeft) << int(c.keys);
        // The band moved off every row: each item is back to what the before-list says.
        tree.SelectItemsInRect(QRect(-50, -50, 10, 10), c.keys, before);
        // C was not selected before and goes off again in each case. D comes back except after
        // Shift, which took it off the list, so just B is left.
        EXPECT_EQ(Selected(), c.beforeLeft == 2 ? "B D " : "B ") << int(c.keys);
    }
}

TEST_F(MultiTree, ColoursBoldAndTheObjectIndex) {
    // -1 stands for an item without a colour of its own, which is why it cannot be confused with
    // black, 0.
    EXPECT_EQ(tree.GetItemColor(items["B"]), -1);
    tree.SetItemObject(items["B"], 42, 0x0000FF);
    EXPECT_EQ(tree.GetItemColor(items["B"]), 0x0000FF);
    // The colour number holds red in its lowest byte, so 0x0000FF is pure red and not blue as it
    // would be in Qt's own order.
    EXPECT_EQ(items["B"]->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_EQ(CQorMultiTree::GetItemObject(items["B"]), 42u);
    tree.SetItemColor(items["C"], -1);
    EXPECT_EQ(items["C"]->foreground(0).color(), tree.palette().color(QPalette::WindowText));
    tree.SetItemBold(items["B"], true);
    EXPECT_TRUE(tree.IsItemBold(items["B"]));
    EXPECT_FALSE(tree.IsItemBold(items["C"]));

    tree.AddObjectName("Box", 7);
    EXPECT_EQ(tree.FindObjectByName("Box"), 7u);
    EXPECT_EQ(tree.GetObjectName(7).toStdString(), "Box");
    // 0 is the answer for an unknown name, so it cannot serve as the id of an object.
    EXPECT_EQ(tree.FindObjectByName("None"), 0u);
    tree.RemoveAllObjectNames();
    EXPECT_EQ(tree.FindObjectByName("Box"), 0u);
}

TEST_F(MultiTree, DoubleClickReachesTheOwnerAndOpensABranch) {
    std::vector<std::string> doubled;
    QObject::connect(&tree, &QTreeWidget::itemDoubleClicked,
                     [&](QTreeWidgetItem* item, int) { doubled.push_back(item->text(0).toStdString()); });
    // A leaf has nothing to open, so the owner's signal is the whole effect and A stays expanded.
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, At("C"));
    EXPECT_EQ(doubled, (std::vector<std::string>{"C"}));
    EXPECT_TRUE(items["A"]->isExpanded());
    // On a branch the signal arrives once and the branch also toggles, here from open to closed.
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, At("A"));
    EXPECT_EQ(doubled, (std::vector<std::string>{"C", "A"}));
    EXPECT_FALSE(items["A"]->isExpanded());
}

TEST(MultiTreeOrder, NodesByRankThenNameOthersKeepTheirPlace) {
    CQorMultiTree tree;
    auto* root = new QTreeWidgetItem(&tree, QStringList{"Root"});
    struct Child {
        const char* name;
        int rank;
    };
    for (const Child& c : {Child{"Lamp", 8}, Child{"b", 2}, Child{"Box", 2}, Child{"Curve", 1}}) {
        auto* item = new QTreeWidgetItem(root, QStringList{c.name});
        tree.SetItemObject(item, 1, 0, c.rank);
    }
    // Lower ranks come first and the name decides between equals. The comparison is by character
    // code, so "Box" precedes "b", since B is 66 and b is 98.
    tree.SortChildren(root);
    EXPECT_EQ(tree.GetItemColor(root->child(0)), 0);
    std::vector<std::string> order;
    for (int i = 0; i < root->childCount(); ++i)
        order.push_back(root->child(i)->text(0).toStdString());
    EXPECT_EQ(order, (std::vector<std::string>{"Curve", "Box", "b", "Lamp"}));
    // Now the ranks are ignored: Curve with rank 1 drops behind Box, and the lower-case b goes
    // last.
    tree.SortChildrenByText(root);
    order.clear();
    for (int i = 0; i < root->childCount(); ++i)
        order.push_back(root->child(i)->text(0).toStdString());
    EXPECT_EQ(order, (std::vector<std::string>{"Box", "Curve", "Lamp", "b"}));
}

TEST_F(MultiTree, ShiftClickKeepsTheAnchorForTheNextRange) {
    Click("A");
    Click("D", Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "A A1 A2 B C D ");
    EXPECT_EQ(Caret(), "D");
    // The anchor stayed on A: a second Shift+click ranges from there.
    Click("B", Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "A A1 A2 B ");
    Click("F", Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "A A1 A2 B C D E F ");
}

TEST_F(MultiTree, QtsOwnKeysSelectThroughTheOwnerAndItsVeto) {
    Click("C");
    codes.clear();
    // End extends the selection from C to the last row. The selecting code in the list shows that
    // the owner was asked for this key as well.
    QTest::keyClick(&tree, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "C D E F ");
    EXPECT_NE(std::find(codes.begin(), codes.end(), CQorMultiTree::kSelectionChanging), codes.end());
    vetoed = items["B"];
    QTest::keyClick(&tree, Qt::Key_Home, Qt::ShiftModifier);
    // B lies between C and the top and is refused, while A beyond it must still be reached.
    EXPECT_EQ(Selected().find("B "), std::string::npos);
    EXPECT_NE(Selected().find("A "), std::string::npos);
}

TEST_F(MultiTree, TheFirstOfSeveralNamesakesIsFoundAndEachObjectKeepsItsName) {
    tree.AddObjectName("Box", 7);
    tree.AddObjectName("Box", 9);
    // A second name for object 7 can be looked up and counted, but GetObjectName goes on returning
    // the first one, Box.
    tree.AddObjectName("Lamp", 7);
    EXPECT_EQ(tree.FindObjectByName("Box"), 7u);
    EXPECT_EQ(tree.CountObjectName("Box"), 2);
    EXPECT_EQ(tree.CountObjectName("Lamp"), 1);
    EXPECT_TRUE(tree.HasObjectName("Lamp"));
    EXPECT_EQ(tree.GetObjectName(7).toStdString(), "Box");
    EXPECT_EQ(tree.GetObjectName(9).toStdString(), "Box");
    tree.RemoveAllObjectNames();
    EXPECT_EQ(tree.CountObjectName("Box"), 0);
}

TEST(MultiTreeOrder, NodeTypeCodesSortInTheirRankOrder) {
    // The type codes in rank order, then one without a rank of its own.
    const int codes[] = {18, 3, 5, 6, 7, 8, 9, 2, 1, 4, 30};
    CQorMultiTree tree;
    auto* root = new QTreeWidgetItem(&tree, QStringList{"Root"});
    // Inserted from last to first, so the expected order cannot come out by leaving the children
    // as they were added.
    for (int i = 10; i >= 0; --i) {
        auto* item = new QTreeWidgetItem(root, QStringList{QString::number(codes[i])});
        tree.SetItemObject(item, 1, 0, QorWorldNode::GetSortRank(codes[i]));
    }
    tree.SortChildren(root);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(root->child(i)->text(0).toInt(), codes[i]) << i;
}

} // namespace
