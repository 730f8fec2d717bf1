// A click in the multi-select tree with each allocation of the program's own code failing in turn, from
// the press on: refused, the selection, the caret and the next range's anchor are as the press found them,
// and the owner heard of every change the click made and took back, so what it keeps matches the tree;
// done, the click selects what it selects with memory.

#include "FailingAllocations.h"

#include "ui/controls/CQorMultiTree.h"

#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidgetItem>

#include <cstdint>
#include <map>
#include <new>
#include <ostream>
#include <set>
#include <string>

namespace {

using editor_allocation_failure::Armed;

struct ClickCase {
    const char* name;
    const char* item;
    Qt::KeyboardModifiers keys;
    // What the click selects with memory, from B and C selected and the caret on C.
    const char* selects;
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.name;
}

const ClickCase kClicks[] = {
    // The press deselects the others and selects the row.
    {"Plain", "D", {}, "D "},
    // The release toggles the row.
    {"Ctrl", "D", Qt::ControlModifier, "B C D "},
    // The press selects the run from the caret.
    {"Shift", "E", Qt::ShiftModifier, "C D E "},
};

// A, B, C, D, E, F; B and C selected, the caret on C.
class MultiTreeClickRunningOut : public testing::TestWithParam<ClickCase> {
protected:
    void SetUp() override {
        tree.resize(240, 400);
        for (const char* name : {"A", "B", "C", "D", "E", "F"})
            items[name] = new QTreeWidgetItem(&tree, QStringList{name});
        QObject::connect(&tree, &CQorMultiTree::Notify, [this](int code, QTreeWidgetItem* item, bool selecting, bool*) {
            if (code != CQorMultiTree::kSelectionChanged)
                return;
            if (selecting)
                heard.insert(item->text(0).toStdString());
            else
                heard.erase(item->text(0).toStdString());
        });
        ASSERT_TRUE(vantor_test::user::Activate(&tree));
    }
    void Start() {
        tree.SelectAll(false);
        tree.SetItemSelected(items["B"], true);
        tree.SetItemSelected(items["C"], true);
        tree.FocusItem(items["C"]);
        QApplication::processEvents();
    }
    // Whether the click ran out of memory. The press and the release are delivered each on its own, as
    // the application delivers them: a press refused is still followed by the user's release.
    bool Click(int64_t failAt) {
        const ClickCase& click = GetParam();
        const QPoint at = tree.visualItemRect(items[click.item]).center();
        bool ranOut = false;
        const Armed armed(failAt);
        for (const bool press : {true, false}) {
            try {
                if (press)
                    vantor_test::user::Press(tree.viewport(), Qt::LeftButton, click.keys, at);
                else
                    vantor_test::user::Release(tree.viewport(), Qt::LeftButton, click.keys, at);
            } catch (const std::bad_alloc&) {
                ranOut = true;
                // QTest puts the next click past the double-click time once the release is delivered.
                if (!press)
                    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
            }
        }
        return ranOut;
    }
    std::string Selected() {
        std::string names;
        for (QTreeWidgetItem* item : tree.GetSelectedList())
            names += item->text(0).toStdString() + " ";
        return names;
    }
    std::string Heard() {
        std::string names;
        for (const std::string& name : heard)
            names += name + " ";
        return names;
    }
    std::string Caret() { return tree.GetCaret() != nullptr ? tree.GetCaret()->text(0).toStdString() : "-"; }

    CQorMultiTree tree;
    std::map<std::string, QTreeWidgetItem*> items;
    // The selected items as the owner heard of them.
    std::set<std::string> heard;
};

TEST_P(MultiTreeClickRunningOut, LeavesTheSelectionAsThePressFoundItOrClicksWhole) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    const ClickCase& click = GetParam();
    Start();
    ASSERT_EQ(Selected(), "B C ");
    ASSERT_EQ(Heard(), "B C ");
    ASSERT_FALSE(Click(0));
    const int64_t total = Armed::Count();
    ASSERT_EQ(Selected(), click.selects);
    const std::string caretDone = Caret();
    ASSERT_GT(total, 0);
    int refused = 0;
    for (int64_t k = 1; k <= total; ++k) {
        Start();
        const bool ranOut = Click(k);
        refused += ranOut ? 1 : 0;
        const std::string stage = "allocation " + std::to_string(k) + " of " + std::to_string(total) + " failing";
        EXPECT_EQ(Selected(), ranOut ? std::string("B C ") : std::string(click.selects)) << stage;
        EXPECT_EQ(Caret(), ranOut ? std::string("C") : caretDone) << stage;
        EXPECT_EQ(Heard(), Selected()) << stage;
        // Clicked again, it does as with memory: a range runs from where it ran before.
        if (ranOut) {
            Click(0);
            EXPECT_EQ(Selected(), click.selects) << stage << ", clicked again";
        }
    }
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Clicks, MultiTreeClickRunningOut, testing::ValuesIn(kClicks),
                         [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

} // namespace
