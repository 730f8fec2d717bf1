// A script run in the main window: while it runs the views are painted only as its progress (at
// most once per 100 ms of script time), the side bar's pages not at all; when it has ended the
// views show its result and the scene tree lists what it made.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "scene/QorWorld.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"

#include <QElapsedTimer>

#include <array>
#include <string>

namespace {

using app_test::AppFixture;
namespace user = vantor_test::user;

class ScriptRunsInTheWindowTest : public AppFixture {
protected:
    int Paints() {
        int paints = 0;
        for (CQorEditView* view : Frame().GetViews())
            paints += view->GetFrameCounter();
        return paints;
    }
    static int Listed(QTreeView& tree, const QString& prefix) {
        int count = 0;
        for (const QModelIndex& row : app_test::AllRows(*tree.model()))
            count += row.data().toString().startsWith(prefix) ? 1 : 0;
        return count;
    }
};

TEST_F(ScriptRunsInTheWindowTest, ViewsAndTreeFollowOnceTheScriptHasEnded) {
    ASSERT_TRUE(ShowActiveMainWindow(1000, 800, false));
    for (CQorEditView* view : Frame().GetViews())
        ASSERT_TRUE(user::WaitFor([&] { return view->GetFrameCounter() > 0; }, 5000));
    auto* page = Frame().findChild<CQorEditSideToolBarXForm*>();
    ASSERT_NE(page, nullptr);
    constexpr int kLines = 60;
    std::string text;
    for (int i = 0; i < kLines; ++i)
        text += "create polyCube \"Scripted " + std::to_string(i) + "\";\n";
    const std::string path = vantor_test::MakeTempDir("script-window") + "/cubes.ysl";
    ASSERT_TRUE(vantor_test::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
    const int nodes = Global().GetWorld()->GetNodeCount(true);
    const int before = Paints();

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString(("runscript -file \"" + path + "\"").c_str())));
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(Global().GetWorld()->GetNodeCount(true), nodes + kLines);
    // No event loop turned: what was painted was the progress, four views at a time.
    EXPECT_LE(Paints() - before, 4 * static_cast<int>(elapsed / 100));
    EXPECT_EQ(Listed(*page->GetTree(), QStringLiteral("Scripted ")), 0) << "the tree was rebuilt inside the script";

    std::array<int, 4> frames{};
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = Frame().GetViews()[i]->GetFrameCounter();
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(user::WaitFor([&] { return Frame().GetViews()[i]->GetFrameCounter() > frames[i]; }, 30000)) << i;
    EXPECT_TRUE(user::WaitFor([&] { return Listed(*page->GetTree(), QStringLiteral("Scripted ")) == kLines; }));
}

} // namespace
