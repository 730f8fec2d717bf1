// A gesture repaints each view once, after its handler: Edit > Select All over a few hundred nodes,
// a script line of many statements and Edit > Undo each send many bus messages, and every view paints
// once when they have been handled, logging one "Redraw" event per paint; its pixels are the final
// state's. A picture read inside the line, before the event loop turns, shows that state too. Opening a
// scene file with Ctrl+O paints each view once as well: the menu bar takes its new entries in place,
// so the views are not resized (and repainted) on the way.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"
#include "app/MenuBarInput.h"
#include "app/QorViewRepaintQueue.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "core/QorEvent.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorWorld.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "ui/sidebar/CQorEditSideToolBarModifiers.h"

#include <QComboBox>
#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>

#include <array>
#include <string>

namespace {

using app_test::AppFixture;
namespace user = vantor_test::user;

constexpr int kNodes = 300;

class OneRepaintPerGestureTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(ShowActiveMainWindow(1000, 800, false));
        for (CQorEditView* view : Frame().GetViews())
            ASSERT_TRUE(user::WaitFor([&] { return view->GetFrameCounter() > 0; }, 5000));
        for (int i = 0; i < kNodes; ++i) {
            ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polycube")));
            const std::string move =
                "move <" + std::to_string((i % 20) * 3 - 30) + ", " + std::to_string((i / 20) * 3 - 20) + ", 0>";
            ASSERT_TRUE(Global().GetScriptManager().Execute(QorString(move.c_str())));
        }
        ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("select -none")));
        Settle();
    }

    std::array<int32_t, 4> Frames() {
        std::array<int32_t, 4> frames{};
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = Frame().GetViews()[i]->GetFrameCounter();
        return frames;
    }
    // Every event the window has in hand, the repaints among them, handled.
    void Settle() {
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        ASSERT_FALSE(QorViewRepaintQueue::Get().IsHeld());
        for (CQorEditView* view : Frame().GetViews())
            ASSERT_FALSE(QorViewRepaintQueue::Get().IsPending(*view));
    }
    int RedrawEvents() {
        int count = 0;
        QorEventManager& log = Global().GetEventLog();
        for (int i = 0; i < log.GetCount(); ++i)
            count += log.GetEvent(i).GetType() == QOR_EVENT_REDRAW ? 1 : 0;
        return count;
    }
    // Waits for every view's paint after the gesture, then for anything more it would bring; each
    // view has painted exactly once since `before`, one "Redraw" event each.
    void ExpectOnePaintEach(const std::array<int32_t, 4>& before, int redrawsBefore) {
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_TRUE(user::WaitFor([&] { return Frame().GetViews()[i]->GetFrameCounter() > before[i]; })) << i;
        Settle();
        const std::array<int32_t, 4> after = Frames();
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], before[i] + 1) << "view " << i;
        EXPECT_EQ(RedrawEvents(), redrawsBefore + 4);
    }
    QImage Front() { return app_test::BelowCaption(user::Grab(Frame().GetViews()[0]->GetPane())); }
    // The front view as a paint asked for now draws it.
    QImage Repainted() { return app_test::BelowCaption(app_test::Painted(*Frame().GetViews()[0])); }
};

TEST_F(OneRepaintPerGestureTest, SelectAllFromTheEditMenuPaintsEachViewOnceWithTheSelection) {
    const QImage unselected = Front();
    Settle();
    const std::array<int32_t, 4> before = Frames();
    const int redraws = RedrawEvents();
    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), QStringLiteral("Edit"), QStringLiteral("Select All")));
    EXPECT_GT(Global().GetSelection().GetCount(), kNodes / 2);
    ExpectOnePaintEach(before, redraws);
    const QImage shown = Front();
    EXPECT_NE(shown, unselected) << "the paint did not show the selection";
    EXPECT_EQ(shown, Repainted());
}

TEST_F(OneRepaintPerGestureTest, UndoFromTheEditMenuPaintsEachViewOnce) {
    const QImage before = Front();
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("select -all")));
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("move <5, 5, 0>")));
    Settle();
    const QImage moved = Front();
    ASSERT_NE(moved, before);
    Settle();
    const std::array<int32_t, 4> frames = Frames();
    const int redraws = RedrawEvents();
    const int32_t redo = Global().GetHistory().GetRedoCount();
    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), QStringLiteral("Edit"), QStringLiteral("Undo")));
    EXPECT_EQ(Global().GetHistory().GetRedoCount(), redo + 1);
    ExpectOnePaintEach(frames, redraws);
    EXPECT_EQ(Front(), Repainted());
}

// Forty statements, each a bus message or more. Progress paints of a long run come inside it (at
// most one per 100 ms of script time); after it, each view paints once more.
TEST_F(OneRepaintPerGestureTest, AScriptLineOfManyStatementsPaintsEachViewOnceAfterIt) {
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "select -all;\nmove <1, 0, 0>;\n";
    const std::string path = vantor_test::MakeTempDir("one-repaint") + "/moves.ysl";
    ASSERT_TRUE(vantor_test::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
    const QImage before = Front();
    Settle();
    const std::array<int32_t, 4> frames = Frames();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString(("runscript -file \"" + path + "\"").c_str())));
    const qint64 elapsed = clock.elapsed();
    const std::array<int32_t, 4> inside = Frames();
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_LE(inside[i] - frames[i], static_cast<int>(elapsed / 100)) << i;
    ExpectOnePaintEach(inside, RedrawEvents());
    const QImage shown = Front();
    EXPECT_NE(shown, before);
    EXPECT_EQ(shown, Repainted());
}

// The picture is read as soon as the line has returned, before its repaints have run: it shows
// what the line made, and the repaint the line asked for still comes, once.
TEST_F(OneRepaintPerGestureTest, APictureReadRightAfterALineShowsIt) {
    const QImage before = Front();
    Settle();
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("select -all")));
    ASSERT_TRUE(QorViewRepaintQueue::Get().IsPending(*Frame().GetViews()[0]));
    const QImage read = Front();
    EXPECT_NE(read, before);
    // The read painted the front view: its repaint is done with.
    EXPECT_FALSE(QorViewRepaintQueue::Get().IsPending(*Frame().GetViews()[0]));
    Settle();
    EXPECT_EQ(read, Repainted());
}

// The Transformations page shown for the first time: its Add list takes the width of its entries and
// may widen the side bar, whether the page first shows an object's stack or none. Each view paints
// once for the tab's click, at its final size: the paint of the resize is the gesture's paint.
class TransformationsTabFirstShownTest : public OneRepaintPerGestureTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TransformationsTabFirstShownTest, PaintsEachViewOnceAtItsFinalSize) {
    const bool objectFirst = GetParam();
    if (objectFirst) {
        ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polycube")));
    }
    Settle();
    const std::array<int32_t, 4> before = Frames();
    const int redraws = RedrawEvents();
    auto* page = qobject_cast<CQorEditSideToolBarModifiers*>(
        app_test::ClickTabOfTip(Frame(), QStringLiteral("Transformations")));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(user::WaitFor([&] { return page->isVisible(); }));
    ExpectOnePaintEach(before, redraws);
    if (!objectFirst) {
        const std::array<int32_t, 4> shown = Frames();
        const int shownRedraws = RedrawEvents();
        ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polycube")));
        Settle();
        ExpectOnePaintEach(shown, shownRedraws);
    }
    // Every entry fits the list, the longest one too.
    QComboBox* list = page->GetAddCombo();
    ASSERT_GT(list->count(), 0);
    for (int i = 0; i < list->count(); ++i)
        EXPECT_LT(list->fontMetrics().horizontalAdvance(list->itemText(i)), list->width()) << i;
}

INSTANTIATE_TEST_SUITE_P(WithAnObjectOrNone, TransformationsTabFirstShownTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("AnObjectsStack") : std::string("NoStack");
                         });

TEST_F(OneRepaintPerGestureTest, OpeningASceneFileWithCtrlOPaintsEachViewOnceInViewsOfTheSameSize) {
    const std::string path = vantor_test::MakeTempDir("one-repaint") + "/cubes.yvf";
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString(("saveas -file \"" + path + "\"").c_str())));
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("new")));
    Settle();
    const QImage empty = Front();
    QWidget* front = Frame().GetViews()[0]->GetPane();
    user::Click(front, Qt::LeftButton, {}, QPoint(front->width() / 2, front->height() - 8));
    Settle();
    QMenuBar* bar = Frame().menuBar();
    std::array<QSize, 4> sizes;
    for (size_t i = 0; i < sizes.size(); ++i)
        sizes[i] = Frame().GetViews()[i]->GetPane()->size();
    const std::array<int32_t, 4> before = Frames();
    prompts_.QueueAnswer(QorPromptAnswer::kYes);
    prompts_.QueuePath(path);
    user::Key(front, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(user::WaitFor([&] { return Global().GetWorld()->GetNodes(0, false).size() > kNodes; }));
    // The event log starts over with the scene opened: its Redraw events are the paints after it.
    ExpectOnePaintEach(before, 0);
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(Frame().GetViews()[i]->GetPane()->size(), sizes[i]) << "view " << i;
    const QImage shown = Front();
    EXPECT_NE(shown, empty);
    EXPECT_EQ(shown, Repainted());
    // The same bar, with the entries of the scene opened: Save is enabled and the File menu is the bar's own.
    ASSERT_EQ(Frame().menuBar(), bar);
    const QAction* file = app_test::MenuActionNamed(*bar, QStringLiteral("File"));
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->menu(), nullptr);
    EXPECT_EQ(file->menu()->parent(), bar);
    const QAction* save = app_test::MenuActionNamed(*file->menu(), QStringLiteral("Save"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(app_test::ChooseFromMenuBar(*bar, QStringLiteral("Edit"), QStringLiteral("Select All")));
    EXPECT_GT(Global().GetSelection().GetCount(), kNodes / 2);
}

} // namespace
