// The outliner on the side bar's scene: the name field follows the selection, a name with a blank
// travels quoted, automatic sorting runs before a rebuild, and an empty world gives an empty tree.

#include "support/TestDisplay.h"
#include "ui/SideBarTestSupport.h"

#include "dialogs/scene/CQorEditOutliner.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <set>

namespace {

using sidebar_test::SideBarFixture;

// Shows an outliner window over the side bar fixture's scene and checks that the name field, the
// tree and the command history stay in step. A test changes the selection and announces it on the
// bus, or runs a command, and then reads the widgets back. Renaming goes the other way: text typed
// into the field becomes a command line when the field loses the focus, and the tree then shows
// the new name. History counts are taken before an action, so the lines compared are those the
// action added.
class CQorEditOutlinerTest : public SideBarFixture {
protected:
    CQorEditOutlinerTest() {
        outliner = std::make_unique<CQorEditOutliner>(global, engine.GetCommandTable());
        outliner->show();
        // The window has to be active for the focus and key tests. A constructor cannot use the
        // ASSERT macros, which return from the function, so this is an EXPECT.
        EXPECT_TRUE(vantor_test::user::Activate(outliner.get()));
    }
    // Changes the selection first and then sends the side bar update, so that the widgets are
    // compared after an update that already sees the new selection.
    void Show(const std::vector<int32_t>& ids) {
        SelectOnly(ids);
        global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
    }
    QLineEdit& Name() { return *outliner->GetNameEdit(); }
    CQorWorldTreeCtrl& Tree() { return *outliner->GetTree(); }
    // Hands the focus-out event straight to the widget, so its commit runs at once without the
    // real focus having to move to another control.
    static void Leave(QWidget* widget) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(widget, &out);
    }

    std::unique_ptr<CQorEditOutliner> outliner;
};

TEST_F(CQorEditOutlinerTest, TitleAndTheWholeSceneAsATree) {
    EXPECT_EQ(outliner->windowTitle().toStdString(), "Outliner");
    ASSERT_TRUE(Tree().GetRootItem().isValid());
    EXPECT_TRUE(Tree().isExpanded(Tree().GetRootItem()));
    EXPECT_TRUE(Tree().ItemOfNode(Id("Grp")).isValid());
    EXPECT_TRUE(Tree().ItemOfNode(firstBox).isValid());
    EXPECT_TRUE(Tree().ItemOfNode(secondBox).isValid());
    // Hidden from the tree with its subtree.
    EXPECT_FALSE(Tree().ItemOfNode(Id("Secret")).isValid());
    EXPECT_FALSE(Tree().ItemOfNode(Id("Hidden1")).isValid());
}

TEST_F(CQorEditOutlinerTest, TheNameFieldFollowsTheSelection) {
    struct Case {
        const char* what;
        std::vector<const char*> nodes;
        const char* shown;
        bool enabled;
    };
    // The last case selects one node again after an empty selection, so a field that stayed
    // disabled or blank would be caught.
    const Case cases[] = {
        {"one", {"Child1"}, "Child1", true},
        {"two", {"Child1", "Spot"}, "", false},
        {"none", {}, "", false},
        {"another one", {"Chained"}, "Chained", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> ids;
        for (const char* name : c.nodes)
            ids.push_back(Id(name));
        Show(ids);
        EXPECT_EQ(Name().text().toStdString(), c.shown);
        EXPECT_EQ(Name().isEnabled(), c.enabled);
        std::vector<int32_t> selected;
        for (const QModelIndex& index : Tree().GetSelectedList())
            selected.push_back(CQorWorldTreeCtrl::NodeIdOf(index));
        // With nothing selected the tree marks its root item, so the root's id is what is
        // expected.
        if (ids.empty())
            ids.push_back(CQorWorldTreeCtrl::NodeIdOf(Tree().GetRootItem()));
        // Compared as sets, because the order in which the tree reports its selected items does
        // not matter here.
        EXPECT_EQ(std::set<int32_t>(selected.begin(), selected.end()), std::set<int32_t>(ids.begin(), ids.end()));
    }
}

TEST_F(CQorEditOutlinerTest, ANameWithABlankIsSentQuotedAndTheTreeFollows) {
    Show({firstBox});
    const int32_t count = HistoryCount();
    Name().setFocus(Qt::OtherFocusReason);
    Name().selectAll();
    // The old name is fully selected, so the typing replaces it. Of the characters typed, the two
    // quotes are dropped and the blank is kept.
    QTest::keyClicks(&Name(), "my \"box\"");
    // The quotes were refused as typed.
    EXPECT_EQ(Name().text().toStdString(), "my box");
    Leave(&Name());
    // The blank would otherwise split the name into two arguments, so the command line carries it
    // in quotes.
    EXPECT_EQ(LinesSince(count), (std::vector<std::string>{"rename \"my box\""}));
    EXPECT_EQ(NodeById(firstBox)->GetName().ToStdString(), "my box");
    ASSERT_TRUE(Tree().ItemOfNode(firstBox).isValid());
    EXPECT_EQ(Tree().ItemOfNode(firstBox).data().toString().toStdString(), "my box");
    // Left again unchanged: nothing more.
    Leave(&Name());
    EXPECT_EQ(HistoryCount(), count + 1);
}

TEST_F(CQorEditOutlinerTest, EnterTakesTheFocusAndKeepsTheWindow) {
    Show({firstBox});
    Name().setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&Name(), Qt::Key_Return);
    EXPECT_TRUE(outliner->isVisible());
    // A dialog accepted by Return would have the result 1, so 0 shows that the key did not close
    // it.
    EXPECT_EQ(outliner->result(), 0);
}

TEST_F(CQorEditOutlinerTest, WithAutomaticSortingANewNodeSortsAndRebuildsTheTree) {
    const int32_t count = HistoryCount();
    ASSERT_TRUE(Run("create polyCube Early").done);
    // Sorting is off: no sort line.
    EXPECT_EQ(LinesSince(count), (std::vector<std::string>{"create polyCube Early"}));
    EXPECT_TRUE(Tree().ItemOfNode(Id("Early")).isValid());

    global.GetEditingState()->treeSortFlags[QorStructGlobal::kSortAutomatic] = 1;
    // Counted again after the flag is set, so the lines of the first creation stay out of the
    // second comparison.
    const int32_t later = HistoryCount();
    ASSERT_TRUE(Run("create polyCube Late").done);
    const std::vector<std::string> lines = LinesSince(later);
    // The sort runs inside the creation, so it is logged first.
    EXPECT_EQ(lines, (std::vector<std::string>{"sort", "create polyCube Late"}));
    EXPECT_TRUE(Tree().ItemOfNode(Id("Late")).isValid());
}

TEST_F(CQorEditOutlinerTest, AnEmptySceneGivesTheRootAlone) {
    global.GetHistory().Clear();
    global.GetSelection().Clear();
    global.Reset();
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_REFRESH, 255, 0);
    // Without an argument rowCount counts the top-level rows, which is the root alone; the next
    // check shows that the root has no children.
    ASSERT_EQ(Tree().model()->rowCount(), 1);
    EXPECT_EQ(Tree().model()->rowCount(Tree().GetRootItem()), 0);
    EXPECT_TRUE(Name().text().isEmpty());
    EXPECT_FALSE(Name().isEnabled());
}

} // namespace
