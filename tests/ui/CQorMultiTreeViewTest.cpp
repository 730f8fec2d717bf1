// The multi-selection view over an item model against the multi-selection tree it stands beside:
// the same mouse and key gestures, sent to each window as a user sends them, on the same rows
// leave the same selection, caret and open branches, and the owner hears the same clicks and
// double clicks. Then the calls the animation editor makes, held to the same results.

#include "ui/controls/CQorMultiTree.h"
#include "ui/controls/CQorMultiTreeView.h"

#include "QtTestApp.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardItemModel>

#include <map>
#include <string>
#include <vector>

namespace {

namespace user = vantor_test::user;

enum class Gesture { Click, DoubleClick, Key, ClickEmpty, Drag };

// Only Gesture is required; the defaults let a case name just what its gesture reads. Run ignores
// the modifiers for DoubleClick and Drag, takes row and button as unset for ClickEmpty, and
// expects a null row for Key.
struct Step {
    Gesture gesture;
    const char* row = nullptr;
    Qt::KeyboardModifiers modifiers = {};
    Qt::MouseButton button = Qt::LeftButton;
    Qt::Key key = Qt::Key_unknown;
};

Step Click(const char* row, Qt::KeyboardModifiers modifiers = {}) {
    return {Gesture::Click, row, modifiers};
}
Step RightClick(const char* row, Qt::KeyboardModifiers modifiers = {}) {
    return {Gesture::Click, row, modifiers, Qt::RightButton};
}
Step DoubleClick(const char* row) {
    return {Gesture::DoubleClick, row};
}
// From the row's centre to 40 pixels below it, past the drag distance.
Step Drag(const char* row, Qt::MouseButton button = Qt::LeftButton) {
    return {Gesture::Drag, row, {}, button};
}
// A key has no row of its own, so it acts on whatever selection and caret the steps before it
// left.
Step Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    return {Gesture::Key, nullptr, modifiers, Qt::LeftButton, key};
}

// A (A1, A2), B, C, D, E, F, all expanded, in both.
class MultiTreeView : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
            auto* item = new QTreeWidgetItem(&tree, QStringList{name});
            items[name] = item;
            auto* row = new QStandardItem(name);
            // QStandardItem is editable by default while QTreeWidgetItem is not. Left editable, a
            // double click could open an editor in the view alone.
            row->setEditable(false);
            model.appendRow(row);
            rows[name] = row;
        }
        // The children come in a second pass because they hang on the "A" entries, which the first
        // loop must have made already.
        for (const char* name : {"A1", "A2"}) {
            items[name] = new QTreeWidgetItem(items["A"], QStringList{name});
            auto* row = new QStandardItem(name);
            row->setEditable(false);
            rows["A"]->appendRow(row);
            rows[name] = row;
        }
        view.setModel(&model);
        // The rows are in place before expandAll, and both widgets get one size so that fixed
        // points, such as the one ClickEmpty uses, mean the same in each.
        for (QTreeView* each : std::initializer_list<QTreeView*>{&tree, &view}) {
            each->expandAll();
            each->resize(240, 400);
            each->show();
        }
        // The tree's signal is filtered to the clicks and drag starts, since only those are
        // compared. An entry is the code and the row's text, so equal logs need equal code numbers
        // in both controls as well as equal order.
        QObject::connect(&tree, &CQorMultiTree::Notify, [this](int code, QTreeWidgetItem* item, bool, bool*) {
            if (code == CQorMultiTree::kClick || code == CQorMultiTree::kRightClick ||
                code == CQorMultiTree::kBeginDrag || code == CQorMultiTree::kBeginRightDrag)
                treeHeard.push_back(std::to_string(code) + " " + item->text(0).toStdString());
        });
        QObject::connect(&tree, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem* item, int) {
            treeHeard.push_back("double " + item->text(0).toStdString());
        });
        // Nothing is filtered here: every code the view sends goes into its log, so one that the
        // tree's handler drops would make the logs differ.
        QObject::connect(&view, &CQorMultiTreeView::Notify, [this](int code, const QModelIndex& index) {
            viewHeard.push_back(std::to_string(code) + " " + index.data().toString().toStdString());
        });
        QObject::connect(&view, &QAbstractItemView::doubleClicked, [this](const QModelIndex& index) {
            viewHeard.push_back("double " + index.data().toString().toStdString());
        });
    }

    // The name is printed with the step's index when the two widgets disagree.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Each case from no selection and every branch open, step by step on both.
    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            for (QTreeView* each : std::initializer_list<QTreeView*>{&tree, &view}) {
                each->expandAll();
                each->selectionModel()->clearSelection();
                // clearSelection leaves the current index alone, so the caret is reset separately.
                // NoUpdate keeps that reset from touching the selection.
                each->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            }
            // The logs are emptied after the reset, so nothing announced by the reset itself
            // counts towards the case.
            treeHeard.clear();
            viewHeard.clear();
            for (size_t i = 0; i < c.steps.size(); ++i) {
                // Both widgets take the same step before they are compared, so the first failing
                // index is the step where they part.
                Run(tree, c.steps[i]);
                Run(view, c.steps[i]);
                EXPECT_EQ(ViewState(), TreeState()) << c.name << ", step " << i;
            }
            // Two empty logs would compare equal and prove nothing, so every case has to include
            // at least one gesture that is heard.
            EXPECT_FALSE(treeHeard.empty()) << c.name;
            EXPECT_EQ(viewHeard, treeHeard) << c.name;
        }
    }

    // The name must be one that SetUp made: operator[] on the map would add a null item for any
    // other.
    QModelIndex Index(const char* name) { return model.indexFromItem(rows[name]); }

    // Finds the point to aim at, then sends the gesture to the viewport, or to the widget itself
    // for a key. The address of the widget tells which lookup applies, by tree item or by model
    // index. The row is measured on each call because earlier steps may have closed or opened a
    // branch and moved it.
    void Run(QTreeView& on, const Step& step) {
        const QPoint at = step.row == nullptr ? QPoint()
                          : &on == &tree      ? tree.visualItemRect(items[step.row]).center()
                                              : view.visualRect(Index(step.row)).center();
        switch (step.gesture) {
        case Gesture::Click:
            user::Click(on.viewport(), step.button, step.modifiers, at);
            break;
        case Gesture::DoubleClick:
            // A user's double click begins with an ordinary click, so both controls handle that
            // one first and then the double click.
            user::Click(on.viewport(), Qt::LeftButton, {}, at);
            user::DoubleClick(on.viewport(), Qt::LeftButton, {}, at);
            break;
        case Gesture::Drag:
            user::Drag(on.viewport(), at, at + QPoint(0, 40), step.button);
            break;
        case Gesture::ClickEmpty:
            user::Click(on.viewport(), Qt::LeftButton, {}, QPoint(100, 390));
            break;
        case Gesture::Key:
            // The tree and the view are separate top-level windows, and only one is active at a
            // time. Each has to be activated and given the focus again before its key. A failed
            // assertion leaves only Run, not the case.
            ASSERT_TRUE(user::Activate(&on));
            on.setFocus();
            user::Key(&on, step.key, step.modifiers);
            break;
        }
        // Events the gesture queued are delivered before the other widget takes its turn or the
        // state is read.
        QApplication::processEvents();
    }

    // Puts selection, caret and branch into one string, so that one comparison covers all three.
    // With only B selected and current it reads "B | caret B | A open"; with nothing selected and
    // no caret, "| caret - | A open". Rows appear in the order GetSelectedList returns them, so
    // that order is compared too. A is the only row with children, hence the only branch named.
    std::string TreeState() {
        std::string state;
        for (QTreeWidgetItem* item : tree.GetSelectedList())
            state += item->text(0).toStdString() + " ";
        state += "| caret " + (tree.GetCaret() != nullptr ? tree.GetCaret()->text(0).toStdString() : "-");
        state += items["A"]->isExpanded() ? " | A open" : " | A closed";
        return state;
    }
    // Must keep the exact format of TreeState, spaces included, because the two strings are
    // compared as they are.
    std::string ViewState() {
        std::string state;
        for (const QModelIndex& index : view.GetSelectedList())
            state += index.data().toString().toStdString() + " ";
        state += "| caret " + (view.GetCaret().isValid() ? view.GetCaret().data().toString().toStdString() : "-");
        state += view.isExpanded(Index("A")) ? " | A open" : " | A closed";
        return state;
    }

    CQorMultiTree tree;
    // Declared before the view, so the view is destroyed first and never outlives its model.
    QStandardItemModel model;
    CQorMultiTreeView view;
    // Look-up by row text only: the items belong to the tree and the standard items to the model.
    std::map<std::string, QTreeWidgetItem*> items;
    std::map<std::string, QStandardItem*> rows;
    std::vector<std::string> treeHeard;
    std::vector<std::string> viewHeard;
};

TEST_F(MultiTreeView, GesturesLeaveWhatTheTreeLeaves) {
    // No expected selection is written down. The tree is the reference, so a case shows that the
    // two agree, not that a particular result is right. Each step starts from what the one before
    // it left.
    const std::vector<Case> cases = {
        {"shift and ctrl+shift ranges",
         {Click("B"), Click("D", Qt::ShiftModifier), Click("F", Qt::ControlModifier | Qt::ShiftModifier), Click("E"),
          Click("A1", Qt::ShiftModifier)}},
        {"ctrl toggles and moves the caret",
         {Click("B"), Click("D", Qt::ControlModifier), Click("B", Qt::ControlModifier)}},
        {"the anchor kept for the next range",
         {Click("A"), Click("D", Qt::ShiftModifier), Click("B", Qt::ShiftModifier),
          Click("F", Qt::ControlModifier | Qt::ShiftModifier)}},
        {"empty space", {Click("B"), {Gesture::ClickEmpty}}},
        {"right clicks", {Click("B"), Click("D", Qt::ShiftModifier), RightClick("C"), RightClick("E")}},
        {"arrow keys",
         {Click("B"), Key(Qt::Key_Down, Qt::ShiftModifier), Key(Qt::Key_Down), Key(Qt::Key_Up, Qt::ControlModifier),
          Key(Qt::Key_Up, Qt::ShiftModifier)}},
        {"Qt's own keys", {Click("C"), Key(Qt::Key_End, Qt::ShiftModifier), Key(Qt::Key_Home, Qt::ShiftModifier)}},
        {"a branch closed and opened by keys",
         {Click("A2"), Key(Qt::Key_Left), Key(Qt::Key_Left), Key(Qt::Key_Right), Key(Qt::Key_Right)}},
        {"a closing branch takes the selection inside it",
         {Click("A"), Click("A1", Qt::ControlModifier), Click("E", Qt::ControlModifier), DoubleClick("A")}},
        {"double clicks", {DoubleClick("C"), DoubleClick("A"), DoubleClick("A")}},
    };
    RunCases(cases);
}

// With drags enabled, a press that moves past the drag distance is announced as the start of a drag
// (left or right button); the selection stays as the press left it. Without, no start is heard.
TEST_F(MultiTreeView, ADragStartIsHeardAsTheTreeHearsIt) {
    tree.setDragEnabled(true);
    view.setDragEnabled(true);
    RunCases({
        {"from a selected row", {Click("B"), Click("D", Qt::ShiftModifier), Drag("C")}},
        {"from a row not selected", {Click("B"), Drag("E")}},
        {"with the right button", {Click("B"), Drag("A1", Qt::RightButton)}},
    });
    // RunCases resets branches, selection, caret and logs but not this setting, so drags are
    // turned off on both before the last run.
    tree.setDragEnabled(false);
    view.setDragEnabled(false);
    RunCases({{"drags off", {Click("B"), Drag("E"), Click("C")}}});
}

// What the editor calls: rows selected and the caret set after a fill, everything deselected, a
// range, and the look of a row as its model gives it.
TEST_F(MultiTreeView, CallsLeaveWhatTheTreeLeaves) {
    tree.SetItemsSelected({items["B"], items["A1"]}, true);
    view.SetItemsSelected({Index("B"), Index("A1")}, true);
    tree.FocusItem(items["B"]);
    view.FocusItem(Index("B"));
    EXPECT_EQ(ViewState(), TreeState());
    EXPECT_TRUE(view.IsItemSelected(Index("A1")));
    EXPECT_FALSE(view.IsItemSelected(Index("A2")));
    // B was named first and holds the caret, yet A1 is expected: first means topmost in the tree,
    // not first selected.
    EXPECT_EQ(view.GetFirstSelectedItem(), Index("A1"));

    // The ends are given bottom first, E before C. The next range runs from a child row, A2, to a
    // top-level one.
    tree.SelectRange(items["E"], items["C"], false);
    view.SelectRange(Index("E"), Index("C"), false);
    EXPECT_EQ(ViewState(), TreeState());
    tree.SelectRange(items["A2"], items["C"], true);
    view.SelectRange(Index("A2"), Index("C"), true);
    EXPECT_EQ(ViewState(), TreeState());

    tree.SelectAll(false);
    view.SelectAll(false);
    EXPECT_EQ(ViewState(), TreeState());
    EXPECT_FALSE(view.GetFirstSelectedItem().isValid());
    tree.SelectAll(true);
    view.SelectAll(true);
    EXPECT_EQ(ViewState(), TreeState());
    tree.SelectItem(items["C"]);
    view.SelectItem(Index("C"));
    EXPECT_EQ(ViewState(), TreeState());

    rows["C"]->setForeground(QBrush(QColor(0x11, 0x22, 0x33)));
    QFont bold;
    bold.setBold(true);
    rows["D"]->setFont(bold);
    // The colour comes back with red in the lowest byte: 0x11 red, 0x22 green and 0x33 blue make
    // 0x332211. D has a font but no foreground, which gives -1.
    EXPECT_EQ(view.GetItemColor(Index("C")), 0x332211);
    EXPECT_EQ(view.GetItemColor(Index("D")), -1);
    EXPECT_TRUE(view.IsItemBold(Index("D")));
    EXPECT_FALSE(view.IsItemBold(Index("C")));
}

} // namespace
