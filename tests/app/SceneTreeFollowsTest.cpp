// The trees follow the scene as it changes: a scene opened from the command line is listed, and a
// channel keyed while the animation editor is open joins its channel tree at once.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"
#include "app/WindowGestures.h"

#include "app/MenuBarInput.h"
#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "commands/QorAnimationChannels.h"
#include "editors/animation/CQorEditAnimation.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "ui/controls/CQorMultiTreeView.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"

#include <QApplication>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

using app_test::AppFixture;
namespace user = vantor_test::user;

class SceneTreeFollowsTest : public AppFixture {
protected:
    // Starts the program with the given command line and shows its window. It returns false
    // instead of asserting, so that the test's own ASSERT_TRUE ends the test.
    bool ShowWith(const QStringList& arguments) {
        if (!Start(arguments, true))
            return false;
        Frame().resize(1280, 900);
        Frame().show();
        return QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs);
    }
    CQorEditSideToolBarXForm* NodesPage() { return Frame().findChild<CQorEditSideToolBarXForm*>(); }
    // Whether the tree has a row of the text.
    static bool Lists(QTreeView& tree, const QString& text) {
        // Looks through the rows at every depth for one whose whole text is equal; a partial match
        // does not count.
        for (const QModelIndex& row : app_test::AllRows(*tree.model()))
            if (row.data().toString() == text)
                return true;
        return false;
    }
    // Counts the rows that stand for a channel, from the parent down; the default, invalid index
    // is the root. A row whose handle is the default one adds 0 but its children are still
    // visited, so a group row over three channel rows gives 3.
    static int ChannelItems(const CQorEditAnimation& editor, const QModelIndex& parent = {}) {
        const QAbstractItemModel& model = *editor.GetTree()->model();
        int count = 0;
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex at = model.index(r, 0, parent);
            count += (editor.ChannelOf(at) == QorChannelHandle{} ? 0 : 1) + ChannelItems(editor, at);
        }
        return count;
    }
    // Qt's list of top-level widgets includes hidden ones, hence the check for visibility. Null
    // means the editor is not showing yet, which lets callers poll this.
    static CQorEditAnimation* OpenAnimationEditor() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* editor = qobject_cast<CQorEditAnimation*>(top); editor != nullptr && editor->isVisible())
                return editor;
        return nullptr;
    }
};

TEST_F(SceneTreeFollowsTest, ASceneOpenedFromTheCommandLineIsListedInTheSceneTree) {
    const std::string path = vantor_test::MakeTempDir() + "/listed.yvf";
    ASSERT_TRUE(Start({}, true));
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polyCube \"Listed Cube\"")));
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString(("saveas -file \"" + path + "\"").c_str())));
    // The first program is ended before ShowWith starts another, so the cube can reach the second
    // one only through the saved file.
    app_->ExitInstance();
    app_ = nullptr;
    engine_.reset();

    ASSERT_TRUE(ShowWith({QString::fromStdString(path)}));
    // Checked before the tree, so that a scene that failed to load is not mistaken for a tree that
    // failed to list it.
    ASSERT_NE(Global().GetWorld()->FindNodeByName("Listed Cube", false), nullptr);
    CQorEditSideToolBarXForm* page = NodesPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(user::WaitFor([&] { return Lists(*page->GetTree(), QStringLiteral("Listed Cube")); }));
}

// Only the lights that aim (directional, spot, sky) list their target; after saving and opening the
// scene the tree lists the same targets.
TEST_F(SceneTreeFollowsTest, AfterSavingAndOpeningTheTreeListsTheSameLightTargets) {
    ASSERT_TRUE(ShowWith({}));
    CQorEditSideToolBarXForm* page = NodesPage();
    ASSERT_NE(page, nullptr);
    // All six kinds of light are created, so the kinds that do not aim are shown to add no target
    // row.
    const char* const words[] = {"lightAmbient", "lightDirectional", "lightPoint",
                                 "lightSpot",    "lightObject",      "lightSky"};
    for (const char* word : words)
        ASSERT_TRUE(Global().GetScriptManager().Execute(QorString(("create " + std::string(word)).c_str()))) << word;
    // Collects the target rows in tree order. The page's pointer is captured once and read again
    // after the scene is opened, so the page has to outlive the opening.
    const auto listedTargets = [page] {
        std::vector<std::string> listed;
        for (const QModelIndex& row : app_test::AllRows(*page->GetTree()->model()))
            if (row.data().toString().endsWith(QStringLiteral(".Target")))
                listed.push_back(row.data().toString().toStdString());
        return listed;
    };
    QApplication::processEvents();
    const std::vector<std::string> before = listedTargets();
    // The order is compared as well. The spot light is created before the sky light but is listed
    // after it, and the camera's target, which no command here made, comes last.
    EXPECT_EQ(before, (std::vector<std::string>{"Directional Light 1.Target", "Sky Light 1.Target",
                                                "Spot Light 1.Target", "Default Camera.Target"}));
    const std::string path = vantor_test::MakeTempDir() + "/lights.yvf";
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString(("saveas -file \"" + path + "\"").c_str())));
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString(("open -file \"" + path + "\"").c_str())));
    QApplication::processEvents();
    // Compared with the rows from before the save, so a target that is lost, added, renamed or
    // moved fails here.
    EXPECT_EQ(listedTargets(), before);
}

// A light's type set by its word: the tree lists the target under the types that aim, as after the
// Transformations page's change.
TEST_F(SceneTreeFollowsTest, ALightTypeSetByItsWordListsOrHidesTheTarget) {
    ASSERT_TRUE(ShowWith({}));
    CQorEditSideToolBarXForm* page = NodesPage();
    ASSERT_NE(page, nullptr);
    QorScriptManager& scripts = Global().GetScriptManager();
    ASSERT_TRUE(scripts.Execute(QorString("create lightSpot")));
    // The trsetvalue lines below name no light, so they depend on this selection staying as it is.
    ASSERT_TRUE(scripts.Execute(QorString("select \"Spot Light 1\"")));
    ASSERT_TRUE(scripts.Execute(QorString("trselectindex 0")));
    const QString target = QStringLiteral("Spot Light 1.Target");
    // The target has to be listed first; otherwise the "point" row could pass before the tree had
    // ever shown it.
    ASSERT_TRUE(user::WaitFor([&] { return Lists(*page->GetTree(), target); }));
    // The order matters, as each row starts from the type the row before it left. "point", the
    // second "spot" and "object" change whether the target is listed, while "ambient" and "sky"
    // must leave it as it was.
    const struct {
        const char* type;
        bool listed;
    } cases[] = {{"point", false}, {"ambient", false}, {"spot", true}, {"sky", true}, {"object", false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.type);
        ASSERT_TRUE(scripts.Execute(QorString((std::string("trsetvalue type ") + each.type).c_str())));
        // Waits for equality with the expected state, so the same line checks both a target
        // appearing and one going away.
        EXPECT_TRUE(user::WaitFor([&] { return Lists(*page->GetTree(), target) == each.listed; }, 2000));
    }
}

TEST_F(SceneTreeFollowsTest, AChannelKeyedWhileTheAnimationEditorIsOpenJoinsItsTree) {
    ASSERT_TRUE(ShowWith({}));
    // Created before the editor opens, so the count taken below already includes whatever the cube
    // itself brings. No select command follows: the key button works on the selection that
    // creating the cube leaves.
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polyCube \"Keyed\"")));
    QMenuBar& bar = *Frame().menuBar();
    ASSERT_TRUE(app_test::ChooseFromMenuBar(bar, "Window", "Animation Editor..."));
    CQorEditAnimation* editor = nullptr;
    // The condition also stores the editor it finds, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(user::WaitFor([&] { return (editor = OpenAnimationEditor()) != nullptr; }));
    // Taken before the key is clicked. The check at the end asks only for more channels than this,
    // not for an exact number.
    const int before = ChannelItems(*editor);

    // The Nodes page's key button keys the selected node's transform.
    CQorEditSideToolBarXForm* page = NodesPage();
    ASSERT_NE(page, nullptr);
    QPushButton* key = page->GetKeyButton();
    // The button must be enabled as well as visible, since a disabled button ignores the click.
    ASSERT_TRUE(user::WaitFor([&] { return key->isVisible() && key->isEnabled(); }));
    // The animation editor was opened last, so the main window is made active again before its
    // button is clicked.
    ASSERT_TRUE(user::Activate(&Frame()));
    ASSERT_TRUE(user::Reachable(key));
    user::Click(key);
    ASSERT_GT(Global().GetHistory().GetUndoCount(), 0);
    // The editor is neither reopened nor told to refresh, so the new rows must come from its
    // following the scene.
    EXPECT_TRUE(user::WaitFor([&] { return ChannelItems(*editor) > before; }))
        << "channels before " << before << ", now " << ChannelItems(*editor);
}

} // namespace
