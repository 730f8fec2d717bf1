// Before any Qt header: it uses "slots" as a name, which Qt defines as a keyword.
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/AppTestSupport.h"
#include "app/CQorCrashDialog.h"
#include "app/MenuBarInput.h"
#include "app/QorAppSettings.h"
#include "command/QorScript.h"
#include "core/QorChunk.h"
#include "core/QorSceneFile.h"
#include "platform/QorPaths.h"
#include "scene/QorStructGlobal.h"

#include "command/QorKeyState.h"
#include "command/QorKeyboardManager.h"
#include "command/QorMenuItem.h"
#include "engine/QorConfigFile.h"
#include "core/QorConfigRecords.h"
#include "core/QorStructAnimation.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/TestFiles.h"
#include "ui/CQorEditStatusBar.h"
#include "ui/QorMenuBuilder.h"
#include "ui/codeedit/CQorColorEditControl.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenuBar>
#include <QOpenGLWidget>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <filesystem>

namespace {

using app_test::AppFixture;

// The suite name is part of the filter that TheStartUpAlsoPassesUnderTheOffscreenPlatform hands to
// its child process, so renaming the suite or its first two tests means changing that filter as
// well.
class CCorvaneAppStartup : public AppFixture {};

TEST_F(CCorvaneAppStartup, TheRealWindowComesUpWithEverythingInPlace) {
    // The configuration file is deleted before the start so that its existence at the end of the
    // test shows that this start wrote it.
    std::filesystem::remove(QorConfigFile::DefaultPath());
    ASSERT_TRUE(Start());
    CMainFrame& frame = Frame();
    frame.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Vantor - Untitled"));
    EXPECT_EQ(Global().GetMainFrame(), &frame);
    EXPECT_EQ(Global().GetApplication(), app_);

    // Four views, each bound to its view state.
    const auto views = frame.GetViews();
    // The binding is checked in both directions, view to state and state to view, and the index
    // stored in the state must equal its slot. The null check is an ASSERT because the next line
    // dereferences the view.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(views[i], nullptr);
        EXPECT_EQ(views[i]->GetViewState(), Global().GetViewState(i));
        EXPECT_EQ(Global().GetViewState(i)->view, views[i]);
        EXPECT_EQ(Global().GetViewState(i)->viewIndex, i);
    }
    // View 3 is left out here; its camera type is checked further down, next to the default camera
    // in the world.
    EXPECT_EQ(Global().GetViewState(0)->viewType, QorViewState::kTypeFront);
    EXPECT_EQ(Global().GetViewState(1)->viewType, QorViewState::kTypeSide);
    EXPECT_EQ(Global().GetViewState(2)->viewType, QorViewState::kTypeTop);
    EXPECT_EQ(frame.findChildren<CQorEditView*>().size(), 4);

    // One expected dock bar. The title serves twice: as the object name the dock is looked up by
    // and as the window title the user reads.
    struct Bar {
        const char* title;
        Qt::DockWidgetArea docked;
        Qt::DockWidgetAreas allowed;
    };
    const Qt::DockWidgetAreas topBottom = Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea;
    const Qt::DockWidgetAreas leftRight = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;
    const Bar bars[] = {
        {"Status ToolBar", Qt::TopDockWidgetArea, topBottom},
        {"Constructors ToolBar", Qt::TopDockWidgetArea, topBottom},
        {"Animation ToolBar", Qt::BottomDockWidgetArea, topBottom},
        {"ToolBox", Qt::LeftDockWidgetArea, leftRight},
        {"Side ToolBar", Qt::RightDockWidgetArea, leftRight},
    };
    const auto docks = frame.findChildren<QDockWidget*>();
    // The loop below would miss a dock that is not in the table, so the count is fixed first.
    // Adding a bar means changing both this number and the table.
    ASSERT_EQ(docks.size(), 5);
    for (const Bar& bar : bars) {
        SCOPED_TRACE(bar.title);
        // findChild with a name searches by objectName, not by window title; the title is compared
        // separately after the null check.
        auto* dock = frame.findChild<QDockWidget*>(QString::fromLatin1(bar.title));
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->windowTitle(), QString::fromLatin1(bar.title));
        EXPECT_EQ(frame.dockWidgetArea(dock), bar.docked);
        EXPECT_EQ(dock->allowedAreas(), bar.allowed);
    }

    // The menu bar's titles are the "Main Menu" tree's top level.
    QStringList expected;
    const QorMenuItem* root = Global().GetMenu(0);
    ASSERT_NE(root, nullptr);
    // The expected titles keep the tree's order and leave out hidden entries, so the comparison
    // fails on a wrong order as well as on a missing or extra menu.
    for (int i = 0; i < root->GetChildCount(); ++i)
        if (!root->GetChild(i)->HasFlag(QorMenuItem::kHidden))
            expected << QString::fromUtf8(root->GetChild(i)->GetName().ToStdString());
    QStringList titles;
    for (QAction* action : frame.menuBar()->actions())
        titles << action->text();
    // Two empty lists would compare equal, so an unbuilt menu bar has to be ruled out on its own.
    EXPECT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles, expected);

    EXPECT_EQ(frame.GetStatusBar()->GetText(), QStringLiteral("Ready"));

    QorWorldNode* worldRoot = Global().GetWorld()->GetRoot();
    // The child counts are ASSERTs because GetChild(0) is dereferenced right after them. The count
    // of one also shows that the start makes nothing beside the camera at the top level.
    ASSERT_EQ(worldRoot->GetChildCount(), 1);
    EXPECT_EQ(worldRoot->GetChild(0)->GetName().ToStdString(), "Default Camera");
    ASSERT_EQ(worldRoot->GetChild(0)->GetChildCount(), 1);
    EXPECT_EQ(worldRoot->GetChild(0)->GetChild(0)->GetName().ToStdString(), "Default Camera.Target");
    EXPECT_EQ(Global().GetViewState(3)->viewType, QorViewState::kTypeCamera);

    EXPECT_TRUE(std::filesystem::exists(QorConfigFile::DefaultPath()));
    // The depth is compared with the loaded preference rather than with a fixed number, so the
    // check holds whatever the default is.
    EXPECT_EQ(Global().GetHistory().GetDepth(), Global().GetPreferences()->undoDepth);

    // Start-up broadcasts from the frame.
    EXPECT_EQ(SendersOf(QOR_MESSAGE_SETUP), std::vector<std::string>{"CMainFrame"});
    // SendersOf returns one entry for each logged message, so the one-element list proves that the
    // message went out exactly once as well as who sent it.
    EXPECT_EQ(SendersOf(QOR_MESSAGE_UI_REFRESH), std::vector<std::string>{"CMainFrame"});
}

// The expected result depends on the platform the test runs on: offscreen must give software views
// and one message, any other platform must give OpenGL views and no message.
TEST_F(CCorvaneAppStartup, ViewsGetAnOpenGLContextOrTheSoftwarePaneWithItsMessage) {
    ASSERT_TRUE(Start());
    CMainFrame& frame = Frame();
    frame.show();
    QCoreApplication::processEvents();
    // The prompts are scripted, so the message raised during Start was recorded rather than shown
    // and can be read afterwards.
    const std::vector<std::string> messages = prompts_.MessageTexts();
    const std::string fallback = "Failed to initialize OpenGL... Using software line drawing.";
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // No QOpenGLWidget may exist here: Qt would crash.
        EXPECT_FALSE(frame.IsDrawingAvailable());
        EXPECT_EQ(messages, std::vector<std::string>{fallback});
        EXPECT_TRUE(frame.findChildren<QOpenGLWidget*>().isEmpty());
        for (CQorEditView* view : frame.GetViews())
            EXPECT_TRUE(view->IsSoftware());
        return;
    }
    ASSERT_TRUE(frame.IsDrawingAvailable());
    EXPECT_TRUE(messages.empty());
    // A QOpenGLWidget gets its context once it is shown, so the version cannot be expected before
    // the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, vantor_test::kWindowWaitMs));
    for (CQorEditView* view : frame.GetViews()) {
        ASSERT_FALSE(view->IsSoftware());
        // The version is polled for up to 5 seconds because the context may come up some event
        // passes after the exposure; a major number of 0 means it is not known yet.
        QTRY_VERIFY_WITH_TIMEOUT(view->GetGLVersion().first > 0, 5000);
        const auto [major, minor] = view->GetGLVersion();
        // The lowest accepted version is 3.3. For example 4.1 passes by its major number alone,
        // 3.3 passes by the second half, and 3.2 fails.
        EXPECT_TRUE(major > 3 || (major == 3 && minor >= 3)) << major << "." << minor;
    }
}

TEST_F(CCorvaneAppStartup, ANullDrawingSystemFallsBackToSoftwareWithTheMessage) {
    // The second argument makes Start supply a CQorNullViewDrawing, so the fallback is reached on
    // every platform, even where OpenGL works.
    ASSERT_TRUE(Start({}, true));
    // The size is asserted before the entries are indexed, and it also shows that the user is told
    // once, not once for each of the four views.
    ASSERT_EQ(prompts_.Messages().size(), 1u);
    EXPECT_EQ(prompts_.Messages()[0].text, "Failed to initialize OpenGL... Using software line drawing.");
    EXPECT_EQ(prompts_.Messages()[0].caption, "Vantor's OpenGL Drawing System");
    EXPECT_EQ(prompts_.Messages()[0].icon, QorPromptIcon::kExclamation);
    for (CQorEditView* view : Frame().GetViews())
        EXPECT_TRUE(view->IsSoftware());
}

// The same start-up once more in a child process on the offscreen platform, where no OpenGL
// widget may be made.
TEST_F(CCorvaneAppStartup, TheStartUpAlsoPassesUnderTheOffscreenPlatform) {
    // On the offscreen platform the other tests of this suite already cover this case, so a child
    // run would only repeat them.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "already on the offscreen platform";
    QProcess child;
    // setProcessEnvironment replaces the child's whole environment, so the copy starts from the
    // current one and changes just the two display variables.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("DISPLAY"));
    child.setProcessEnvironment(environment);
    // Both output channels are merged so that a failing child's complete report ends up in the
    // message of the checks below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same test program. The filter selects the two start-up tests above and not
    // this one, whose name has no "Window" in it, so the child does not start another child.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CCorvaneAppStartup.The*Window*:CCorvaneAppStartup.Views*")});
    // A child that fails to start or runs past the limit stops the test here, before its output
    // and exit code are read.
    ASSERT_TRUE(child.waitForFinished(app_test::kChildRunMs));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code alone is not enough, because a GoogleTest run whose filter matches nothing can
    // also end with 0. The count of 2 fails if a renamed test drops out of the filter.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << output.toStdString();
}

class CCorvaneAppShutdown : public AppFixture {
protected:
    // ExitQuestions compares the whole text, so it must match the program's wording letter for
    // letter. Otherwise the check that no question was asked would pass without proving anything.
    static constexpr const char* kExitQuestion = "Are your sure you want to exit \"Vantor?\"";

    // The exit questions asked so far (the offscreen platform adds the drawing fallback's message).
    std::vector<QorMessageBoxRequest> ExitQuestions() {
        // The result is a copy of the requests recorded up to this call, so it has to be fetched
        // again after each step that may ask.
        std::vector<QorMessageBoxRequest> asked;
        for (const QorMessageBoxRequest& request : prompts_.Messages())
            if (request.text == kExitQuestion)
                asked.push_back(request);
        return asked;
    }
};

TEST_F(CCorvaneAppShutdown, TheQuitMessageBroadcastsShutdownTwiceWithoutAsking) {
    ASSERT_TRUE(Start());
    Frame().show();
    // The quit message travels over the bus like any client's message. By the time Send returns
    // the window is already hidden, so the checks below need no event loop.
    Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_QUIT, 255, 0);
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_TRUE(ExitQuestions().empty());
    // The order matters here: the application's broadcast is logged before the one the frame sends
    // as it closes.
    EXPECT_EQ(SendersOf(QOR_MESSAGE_SHUTDOWN), (std::vector<std::string>{"CCorvaneApp", "CMainFrame"}));
    // Qt closing the window once more as it quits asks nothing and sends nothing.
    Frame().close();
    // The count is still 2 after the second close, so the frame remembers that it has already shut
    // down.
    EXPECT_EQ(SendersOf(QOR_MESSAGE_SHUTDOWN).size(), 2u);

    // The count is taken before the exit so that the check afterwards needs no fixed number of
    // clients, just that some have left the bus.
    const int clients = Global().GetBus().GetClientCount();
    // The exit is run by hand here because the checks need the engine still alive: Global() reads
    // through engine_, which TearDown destroys right after its own ExitInstance.
    app_->ExitInstance();
    EXPECT_LT(Global().GetBus().GetClientCount(), clients);
    EXPECT_EQ(Global().GetApplication(), nullptr);
    EXPECT_EQ(Global().GetMainFrame(), nullptr);
    // Clearing the pointer keeps TearDown from calling ExitInstance a second time.
    app_ = nullptr;
}

TEST_F(CCorvaneAppShutdown, TheTitleBarCloseAsksAndNoKeepsTheProgramRunning) {
    ASSERT_TRUE(Start());
    Frame().show();
    // The answer must be queued before the close, since the question is asked and answered inside
    // close().
    prompts_.QueueAnswer(QorPromptAnswer::kNo);
    // QWidget::close returns false when the widget refuses the close event, which is how the No
    // answer becomes visible to the caller.
    EXPECT_FALSE(Frame().close());
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(SendersOf(QOR_MESSAGE_SHUTDOWN).empty());
    ASSERT_EQ(ExitQuestions().size(), 1u);
    EXPECT_EQ(ExitQuestions()[0].buttons, QorPromptButtons::kYesNo);
    EXPECT_EQ(ExitQuestions()[0].icon, QorPromptIcon::kExclamation);

    prompts_.QueueAnswer(QorPromptAnswer::kYes);
    EXPECT_TRUE(Frame().close());
    // Closing from the title bar gives one shutdown broadcast, from the frame, where the quit
    // message gives two.
    EXPECT_EQ(SendersOf(QOR_MESSAGE_SHUTDOWN), std::vector<std::string>{"CMainFrame"});
    // The second close asked again, so the earlier No was not kept as a standing answer.
    EXPECT_EQ(ExitQuestions().size(), 2u);
}

class CCorvaneAppKeys : public AppFixture {
protected:
    // An undoable change: the default camera renamed.
    QorWorldNode* RenameCamera() {
        // This relies on a fresh start, where the first child of the world's root is the default
        // camera. Call it after Start and before anything else changes the world.
        QorWorldNode* camera = Global().GetWorld()->GetRoot()->GetChild(0);
        auto* record = new QorHistoryRecord(8, "Change Name to Crate");
        record->SetTarget(camera);
        // The old name goes into the record before the rename. With the two steps swapped, the
        // record would hold "Crate" and an undo would change nothing.
        record->SetString(0, camera->GetName());
        camera->SetName("Crate");
        Global().GetHistory().PushUndo(record);
        return camera;
    }
};

// Ctrl+Z typed in a view: the key filter, the keyboard manager, the command table's "undo", the
// command manager, the interpreter, the undo handler, the history manager and the history agent.
TEST_F(CCorvaneAppKeys, CtrlZInAViewUndoesTheNewestChange) {
    ASSERT_TRUE(Start());
    Frame().show();
    QorWorldNode* camera = RenameCamera();
    ASSERT_EQ(Global().GetHistory().GetUndoCount(), 1);

    // The history manager wrote the Edit menu's Undo item through the frame.
    QAction* undoItem = nullptr;
    // The item is found by its command id because its text changes with the undo stack; here it
    // contains the name of the newest change.
    for (QAction* action : Frame().menuBar()->findChildren<QAction*>())
        if (QorMenuBuilder::CommandIdOf(action) == QorEditMenu::kUndoCommandId)
            undoItem = action;
    ASSERT_NE(undoItem, nullptr);
    EXPECT_TRUE(undoItem->isEnabled());
    EXPECT_TRUE(undoItem->text().contains(QStringLiteral("Change Name to Crate"))) << undoItem->text().toStdString();

    CQorEditView* view = Frame().GetViews()[0];
    // The key goes to the view's pane, the widget inside the view, so the test also covers the way
    // from there to the shortcut.
    QTest::keyClick(view->GetPane(), Qt::Key_Z, Qt::ControlModifier);
    // The single undo step has been used up, so the menu item must be disabled again without the
    // menu being opened.
    EXPECT_FALSE(undoItem->isEnabled());

    EXPECT_EQ(camera->GetName().ToStdString(), "Default Camera");
    EXPECT_EQ(Global().GetHistory().GetUndoCount(), 0);
    // The record moved from one stack to the other: undo went from 1 to 0 and redo from 0 to 1.
    EXPECT_EQ(Global().GetHistory().GetRedoCount(), 1);
    EXPECT_EQ(SendersOf(QOR_MESSAGE_UNDOREDO).size(), 1u);

    // The Edit menu's Redo entry brings the change back.
    EXPECT_TRUE(Frame().RunMenuCommand(QorEditMenu::kRedoCommandId));
    // The name set by RenameCamera is back, so the undo must have kept the new name for the redo
    // when it restored the old one.
    EXPECT_EQ(camera->GetName().ToStdString(), "Crate");
}

// Letters typed into a source editor are text: the key state counts it as a text field, so the
// keyboard manager runs no shortcut for them.
TEST_F(CCorvaneAppKeys, TheSourceEditorCountsAsATextField) {
    ASSERT_TRUE(Start());
    QWidget window;
    auto* editor = new CQorColorEditControl(&window, QRect(0, 0, 200, 100), 1);
    window.show();
    // Qt gives keyboard focus to a widget in the active window, so without activation the focus
    // checks below could not succeed and the test is skipped instead.
    if (!vantor_test::user::Activate(&window))
        GTEST_SKIP() << "no window can be activated here";
    editor->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    EXPECT_TRUE(Global().GetKeyState().IsFocusInTextField());
    // Asking once more without the focus shows that the answer follows the focus widget and is not
    // merely true while an editor exists.
    editor->clearFocus();
    EXPECT_FALSE(Global().GetKeyState().IsFocusInTextField());
}

TEST_F(CCorvaneAppKeys, AKeyInADialogReachesTheManagerWithTheDialog) {
    ASSERT_TRUE(Start());
    QDialog dialog;
    // A plain QWidget is used as the key's target, so the result does not depend on any text field
    // rule.
    auto* field = new QWidget(&dialog);
    // A keyboard client that belongs to the dialog. It records the keys it gets and returns true
    // for each, which tells the manager that the key is used up.
    struct DialogClient : QorKeyboardClient {
        explicit DialogClient(const QDialog& dialog) : dialog(dialog) {}
        bool ProcessKeyDown(int32_t virtualKey) override {
            keys.push_back(virtualKey);
            return true;
        }
        // The handle ties the client to this dialog, so it is the one to be offered keys typed
        // inside it.
        QorWindowHandle GetWindowHandle() const override { return &dialog; }
        void GetClientName(QorString& name) const override { name = "DialogClient"; }
        const QDialog& dialog;
        std::vector<int32_t> keys;
    } client(dialog);
    Global().GetKeyboardManager().AddClient(&client);
    // This puts one undo step on the stack. Without it a Ctrl+Z that slipped through would have
    // nothing to undo and the test could not notice it.
    RenameCamera();

    // QTest::keyClick with a modifier also presses the modifier key itself, which is why the
    // client sees two keys, Ctrl first and then Z.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    // The dialog's client took Ctrl+Z; no shortcut ran.
    EXPECT_EQ(client.keys, (std::vector<int32_t>{QorKeyboardManager::kCtrl, 'Z'}));
    EXPECT_EQ(Global().GetHistory().GetUndoCount(), 1);
}

TEST_F(CCorvaneAppKeys, DrainingSwallowsQueuedKeysAndNotesEscape) {
    ASSERT_TRUE(Start());
    CQorEditView* view = Frame().GetViews()[0];
    RenameCamera();
    QorKeyState& keys = Global().GetKeyState();
    // The flag is cleared first so that a true answer can come only from the Escape queued below.
    keys.ClearCancelFlag();
    // Ordinary keys stand before and after the Escape, and the last one is a Z that is posted with
    // Ctrl, so draining must go through the whole queue and not stop at the Escape.
    const std::pair<QEvent::Type, int> queued[] = {
        {QEvent::KeyPress, Qt::Key_A},        {QEvent::KeyRelease, Qt::Key_A}, {QEvent::KeyPress, Qt::Key_Escape},
        {QEvent::KeyRelease, Qt::Key_Escape}, {QEvent::KeyPress, Qt::Key_Z},
    };
    // postEvent takes ownership of the event and returns at once, so the events must be made with
    // new and nothing is delivered yet.
    for (const auto& [type, key] : queued)
        QCoreApplication::postEvent(view,
                                    new QKeyEvent(type, key, key == Qt::Key_Z ? Qt::ControlModifier : Qt::NoModifier));
    // No event pass runs between posting and this call, so the call itself must take the keys out
    // of the queue to find the Escape.
    EXPECT_TRUE(keys.IsCancelRequested());
    // Nothing is left to deliver, and the Ctrl+Z among them ran nothing.
    QCoreApplication::processEvents();
    // RenameCamera left one step. A delivered Ctrl+Z would have brought the count to 0.
    EXPECT_EQ(Global().GetHistory().GetUndoCount(), 1);

    // The flag is cleared again because the second half shows the opposite case: a queue without
    // an Escape must answer false.
    keys.ClearCancelFlag();
    QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier));
    EXPECT_FALSE(keys.IsCancelRequested());
}

class CCorvaneAppPlayback : public AppFixture {};

TEST_F(CCorvaneAppPlayback, TheTimerRunsOnlyWhilePlaybackRuns) {
    ASSERT_TRUE(Start());
    EXPECT_FALSE(app_->IsPlaybackTimerActive());
    QorStructAnimation& animation = *Global().GetAnimation();
    animation.SetPlaybackStart(0.0);
    animation.SetPlaybackEnd(5.0);
    animation.SetCurrentTime(0.0);
    animation.SetPlaying(true);
    // Setting the animation to playing is not expected to start the timer by itself;
    // UpdatePlayback brings the timer in line with the state, so it has to come after the range
    // and the playing flag are set.
    app_->UpdatePlayback();
    EXPECT_TRUE(app_->IsPlaybackTimerActive());
    // QTRY_VERIFY keeps the event loop running while it waits, which the timer needs in order to
    // fire; the limit is 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!app_->IsPlaybackTimerActive(), 5000);
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 5.0);
    EXPECT_FALSE(animation.IsPlaying());
    // Playing from 0 to 5 takes five time messages. The starting time is not announced, or there
    // would be six.
    EXPECT_EQ(SendersOf(QOR_MESSAGE_ANIMATION_SETTIME).size(), 5u);
}

TEST_F(CCorvaneAppPlayback, AnIdlePassWithoutPlaybackAnswersFalse) {
    ASSERT_TRUE(Start());
    EXPECT_FALSE(app_->OnIdle());
}

// Several tests here end the program by hand to see what it leaves on disk. The order is fixed:
// ExitInstance while the engine lives, then app_ set to null so that TearDown does not exit again,
// then the engine destroyed.
class CCorvaneAppFiles : public AppFixture {};

TEST_F(CCorvaneAppFiles, ACommandLineFileThatCannotBeOpenedGivesAMessageAndTheDefaultScene) {
    const std::string dir = vantor_test::MakeTempDir();
    const std::string damaged = dir + "/damaged.yvf";
    vantor_test::WriteBytes(damaged, {'Y', 'V', 'F', '1', 0xff, 0xff});
    // Three ways to fail: a path that does not exist, a file with six bytes and no usable content,
    // and a folder in place of a file. Each must still let InitInstance succeed.
    for (const std::string& path : {dir + "/missing.yvf", damaged, dir}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(Start({QString::fromStdString(path)}));
        // The prompts object lives through all three rounds and keeps collecting messages, so the
        // last text is the one that belongs to this round. On the offscreen platform the drawing
        // fallback adds a message too.
        const std::vector<std::string> texts = prompts_.MessageTexts();
        ASSERT_FALSE(texts.empty());
        EXPECT_NE(texts.back().find(path), std::string::npos);
        EXPECT_NE(texts.back().find("default scene"), std::string::npos);
        EXPECT_EQ(Global().GetWorld()->GetRoot()->GetChild(0)->GetName().ToStdString(), "Default Camera");
        // Other entries may stand in the list, so only the front is checked; the emptiness test
        // comes first because front() needs an entry.
        EXPECT_TRUE(app_->GetRecentFiles().isEmpty() || app_->GetRecentFiles().front() != QString::fromStdString(path));
        // Each round needs a new program, so the current one is ended completely before Start
        // makes the next engine.
        app_->ExitInstance();
        app_ = nullptr;
        engine_.reset();
    }
}

TEST_F(CCorvaneAppFiles, TheRecentFileListKeepsFiveUnderVantorSettings) {
    ASSERT_TRUE(Start());
    // After seven additions the list is 7, 6, 5, 4, 3, with 1 and 2 pushed out. Adding 5 again
    // moves it to the front instead of listing it twice, which gives 5, 7, 6, 4, 3.
    for (int i = 1; i <= 7; ++i)
        app_->AddRecentFile(QStringLiteral("/scenes/%1.yvf").arg(i));
    app_->AddRecentFile(QStringLiteral("/scenes/5.yvf"));
    const QStringList expected = {"/scenes/5.yvf", "/scenes/7.yvf", "/scenes/6.yvf", "/scenes/4.yvf", "/scenes/3.yvf"};
    EXPECT_EQ(app_->GetRecentFiles(), expected);
    app_->ExitInstance();
    app_ = nullptr;
    engine_.reset();

    // The file is read with a separate QSettings object, so the check sees what was stored and not
    // the program's own memory. The keys count from 1, so File5 is the last one allowed.
    QSettings settings(QorAppSettings::FilePath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Recent File List/File1")).toString(), expected[0]);
    EXPECT_EQ(settings.value(QStringLiteral("Recent File List/File5")).toString(), expected[4]);
    EXPECT_FALSE(settings.contains(QStringLiteral("Recent File List/File6")));

    // A second start must read the same list back in the same order.
    ASSERT_TRUE(Start());
    EXPECT_EQ(app_->GetRecentFiles(), expected);
}

// Scenes saved and opened through the File menu join the recent files, the newest first, and the
// list is in the profile after the program ends.
TEST_F(CCorvaneAppFiles, ScenesSavedAndOpenedThroughFileJoinTheRecentFiles) {
    ASSERT_TRUE(ShowMainWindow());
    const std::string dir = vantor_test::MakeTempDir();
    const std::string first = dir + "/first.yvf";
    const std::string second = dir + "/second.yvf";
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polyCube")));
    // A command that changes the menu builds the bar anew: it is looked up for every choice.
    prompts_.QueuePath(first);
    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "Save As..."));
    prompts_.QueuePath(second);
    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "Save As..."));
    ASSERT_TRUE(std::filesystem::exists(first));
    ASSERT_TRUE(std::filesystem::exists(second));
    // The answers are used up by the prompts that the Open command raises, so the Yes and the path
    // must both be queued before the menu choice.
    prompts_.QueueAnswer(QorPromptAnswer::kYes);
    prompts_.QueuePath(first);
    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "Open"));
    ASSERT_EQ(Global().GetEditingState()->GetScenePath().ToStdString(), first);
    // The saves leave second ahead of first; opening first moves it back to the front.
    const QStringList expected = {QString::fromStdString(first), QString::fromStdString(second)};
    // Only the two newest entries are compared, so entries left in the settings by earlier runs do
    // no harm. Joined strings make a failure readable.
    EXPECT_EQ(app_->GetRecentFiles().mid(0, 2).join(QLatin1Char('|')).toStdString(),
              expected.join(QLatin1Char('|')).toStdString());
    app_->ExitInstance();
    app_ = nullptr;
    engine_.reset();

    QSettings settings(QorAppSettings::FilePath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Recent File List/File1")).toString().toStdString(), first);
    EXPECT_EQ(settings.value(QStringLiteral("Recent File List/File2")).toString().toStdString(), second);
}

// File > Open of a scene file whose records are damaged after a good decompression: the main window
// says so, and the scene, its title and its undo steps stay.
TEST_F(CCorvaneAppFiles, ADamagedSceneOpenedThroughFileKeepsTheSceneAndItsUndoSteps) {
    ASSERT_TRUE(ShowMainWindow());
    const std::string dir = vantor_test::MakeTempDir();
    const std::string good = dir + "/good.yvf";
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polyCube")));
    prompts_.QueuePath(good);
    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "Save As..."));
    // The world record's root node given a length no chunk can have.
    const std::vector<uint8_t> file = vantor_test::ReadBytes(good);
    std::vector<uint8_t> chunk;
    // The saved file is unwrapped to its raw chunk bytes, so the damage can be done inside the
    // records and not to the compressed data around them.
    ASSERT_TRUE(QorSceneFile::Unwrap(file.data(), static_cast<int64_t>(file.size()), chunk));
    QorChunkHeader resources;
    // Reading starts one header into the data, past the outer chunk's own header, at the first
    // chunk inside it. A result of 0 or less would leave resources.end unusable for the offset
    // below.
    ASSERT_GT(QorChunk::ReadHeader(QorLoadBuffer(chunk.data(), static_cast<int32_t>(chunk.size())),
                                   QorChunk::kHeaderSize, resources),
              0);
    // The offset is built from where the resources chunk ends, so it stays right when the size of
    // the resources changes. It does depend on the layout of the records that follow, and a change
    // of the file format must be carried over here.
    const size_t length = static_cast<size_t>(resources.end) + QorChunk::kHeaderSize + 12 + 4;
    // The four bytes become 3, 0, 0, 0, which reads as a length of 3 with the low byte first.
    chunk[length] = 3;
    chunk[length + 1] = chunk[length + 2] = chunk[length + 3] = 0;
    const std::string damaged = dir + "/damaged.yvf";
    // Wrapping the changed bytes again gives a file that unwraps without error, so the failure
    // must come from reading the records.
    ASSERT_TRUE(vantor_test::WriteBytes(damaged, QorSceneFile::Wrap(chunk.data(), static_cast<int32_t>(chunk.size()))));

    // The sphere is made after the save, so the scene now holds something that is in neither file
    // and would be lost if the failed open replaced the world.
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polySphere")));
    const int32_t undos = Global().GetHistory().GetUndoCount();
    ASSERT_GT(undos, 0);
    const QString title = Frame().windowTitle();
    prompts_.QueueAnswer(QorPromptAnswer::kYes);
    prompts_.QueuePath(damaged);
    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "Open"));
    // The status text is waited for, and on a time-out the text that was there instead is printed.
    EXPECT_TRUE(vantor_test::user::WaitFor([&] {
        return Frame().GetStatusBar()->GetText() == QStringLiteral("The file is damaged and could not be read.");
    })) << Frame().GetStatusBar()->GetText().toStdString();
    // The scene still belongs to the good file; a path changed too early would make the next save
    // overwrite the wrong file.
    EXPECT_EQ(Global().GetEditingState()->GetScenePath().ToStdString(), good);
    EXPECT_EQ(Frame().windowTitle(), title);
    EXPECT_EQ(Global().GetHistory().GetUndoCount(), undos);
    ASSERT_NE(Global().GetWorld()->FindNodeByName(QorString("Poly Sphere 1"), false), nullptr);
    EXPECT_TRUE(app_->GetRecentFiles().isEmpty() || app_->GetRecentFiles().front() != QString::fromStdString(damaged));

    // The last undo step still reaches its node.
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("undo")));
    EXPECT_EQ(Global().GetWorld()->FindNodeByName(QorString("Poly Sphere 1"), false), nullptr);
    // One undo takes back the sphere and leaves the cube, so the stack kept its order as well as
    // its count.
    EXPECT_NE(Global().GetWorld()->FindNodeByName(QorString("Poly Cube 1"), false), nullptr);
}

// The crash dialog reads its support address from the file the recent-file list is written to,
// which lies in the configuration folder.
TEST_F(CCorvaneAppFiles, InterfaceSettingsLiveInOneFile) {
    EXPECT_EQ(QorAppSettings::FilePath(),
              QString::fromStdString(QorPaths::ConfigFolder()) + QStringLiteral("/Vantor Settings.ini"));
    // The address is stored before the program runs, so its later presence shows that saving the
    // recent files leaves other keys in the file alone.
    QorAppSettings::Open()->setValue(QString::fromUtf8(CQorCrashDialog::kSupportAddressKey),
                                     QStringLiteral("help@example.org"));
    EXPECT_EQ(CQorCrashDialog::SupportAddress(), QStringLiteral("help@example.org"));
    ASSERT_TRUE(Start());
    app_->AddRecentFile(QStringLiteral("/scenes/a.yvf"));
    app_->ExitInstance();
    app_ = nullptr;
    engine_.reset();
    QSettings settings(QorAppSettings::FilePath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Recent File List/File1")).toString(), QStringLiteral("/scenes/a.yvf"));
    EXPECT_EQ(settings.value(QString::fromUtf8(CQorCrashDialog::kSupportAddressKey)).toString(),
              QStringLiteral("help@example.org"));
    // The settings file outlasts this test, so the key is taken out again to keep the address from
    // reaching later tests.
    QorAppSettings::Open()->remove(QString::fromUtf8(CQorCrashDialog::kSupportAddressKey));
}

TEST_F(CCorvaneAppFiles, TheDefaultFoldersAreMadeAtStart) {
    const std::string data = QorPaths::DataFolder();
    // The folder is removed first so that finding it afterwards shows that the start made it, not
    // an earlier run.
    std::filesystem::remove_all(data + "/Scenes");
    ASSERT_TRUE(Start());
    for (int32_t folder = 0; folder < QorStructGlobal::kDefaultFolderCount; ++folder)
        EXPECT_TRUE(std::filesystem::is_directory(data + "/" + QorStructGlobal::GetDefaultFolderName(folder)))
            << QorStructGlobal::GetDefaultFolderName(folder);
}

// The file words reach the window: saving names the scene and titles the frame, opening from the
// command line too.
TEST_F(CCorvaneAppFiles, TheFileWordsTitleTheWindow) {
    ASSERT_TRUE(Start());
    const std::string path = vantor_test::MakeTempDir() + "/scene.yvf";
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polyCube")));
    // The path is put in quotes inside the command line so that a folder name with a space would
    // still be one argument.
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString(("saveas -file \"" + path + "\"").c_str())));
    EXPECT_EQ(Frame().windowTitle(), QString::fromStdString("Vantor - " + path));
    // A new scene must drop the path from the title, so the later title cannot be left over from
    // the save.
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("new")));
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Vantor - Untitled"));
    app_->ExitInstance();
    app_ = nullptr;
    engine_.reset();

    ASSERT_TRUE(Start({QString::fromStdString(path)}));
    EXPECT_EQ(Frame().windowTitle(), QString::fromStdString("Vantor - " + path));
    // The title alone would not prove that the scene was read; the cube saved earlier must be in
    // the world too.
    EXPECT_NE(Global().GetWorld()->FindNodeByName("Poly Cube 1", false), nullptr);
}

// The stand-in undo and redo act only when the line is carried out; a test run answers 1.
TEST_F(CCorvaneAppFiles, UndoAndRedoDoNothingInATestRun) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polyCube")));
    ASSERT_EQ(Global().GetHistory().GetUndoCount(), 1);
    for (const char* word : {"undo", "redo"}) {
        // Test goes through the line without carrying it out, so both counts must stay as the cube
        // left them, 1 and 0, for either word.
        QorScript script;
        script.AddLine(QorString(word));
        EXPECT_TRUE(script.Test(Global().GetScriptManager())) << word;
        EXPECT_EQ(Global().GetHistory().GetUndoCount(), 1) << word;
        EXPECT_EQ(Global().GetHistory().GetRedoCount(), 0) << word;
    }
    // The same word carried out moves the step from undo to redo, which shows that the unchanged
    // counts above came from the test run and not from an undo that has no effect.
    EXPECT_TRUE(Global().GetScriptManager().Execute(QorString("undo")));
    EXPECT_EQ(Global().GetHistory().GetUndoCount(), 0);
    EXPECT_EQ(Global().GetHistory().GetRedoCount(), 1);
}

TEST_F(CCorvaneAppFiles, TheHangWatchdogStartsWithTheWindowAndStopsAtExit) {
    // The engine is built here and not through Start, because the watchdog must be set after the
    // application exists and before InitInstance runs. Making the engine calls the factory, which
    // fills app_.
    engine_ = std::make_unique<QorEngine>([this] {
        auto made = std::make_unique<CCorvaneApp>();
        app_ = made.get();
        return made;
    });
    std::vector<std::string> calls;
    // Both callbacks write into the local list by reference, so the program has to be ended within
    // the test while the list still exists.
    app_->SetHangWatchdog([&] { calls.push_back("start"); },
                          [&](int waitMs) { calls.push_back("stop " + std::to_string(waitMs)); });
    CCorvaneApp::Options options;
    options.showSplash = false;
    options.showWindow = false;
    ASSERT_TRUE(app_->InitInstance(*engine_, {}, options));
    EXPECT_EQ(calls, std::vector<std::string>{"start"});
    app_->ExitInstance();
    app_ = nullptr;
    // Exactly one start and one stop are expected, in that order, and the stop is given a wait of
    // 2000 milliseconds.
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop 2000"}));
}

} // namespace
