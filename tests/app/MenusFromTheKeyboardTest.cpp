// The menus worked from the keyboard as a user works them: every menu of the menu bar opened with its
// Alt+letter and with a click, walked with Down and Up, an entry run with Return or its mnemonic letter,
// closed with Escape; a view's context menu the same; a Shift or Ctrl let go while a menu is open is up
// again for the views. Keys and clicks go to the main window at window coordinates; Qt hands them to
// the open menu as it does a user's.

#include "app/AppTestSupport.h"
#include "app/CQorEditView.h"
#include "app/MenuBarInput.h"
#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorKeyState.h"
#include "command/QorScriptManager.h"
#include "scene/QorViewState.h"
#include "ui/QorMenuBuilder.h"
#include "ui/QorModalRunner.h"
#include "ui/CQorEditStatusBar.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <functional>
#include <set>
#include <string>

namespace {

namespace user = vantor_test::user;
using app_test::MenuActionNamed;

enum class Opening { kAltLetter, kClick };

// A menu of the bar, and the entry run from it: the path of captions below the title, each one but the
// last a submenu opened on the way.
struct BarMenu {
    const char* title;
    Qt::Key letter;
    QStringList entry;
};

// Entries that leave nothing open over the main window: a dialog is answered by the test's runner and a
// window an entry opens is closed after it.
const BarMenu kBarMenus[] = {
    {"File", Qt::Key_F, {"New"}},
    {"Edit", Qt::Key_E, {"Select All"}},
    {"Tools", Qt::Key_T, {"Align Tool..."}},
    {"Create", Qt::Key_C, {"Polygonal Objects", "Cube"}},
    {"Display", Qt::Key_D, {"Show/Hide ToolBox"}},
    {"Window", Qt::Key_W, {"Outliner..."}},
    {"Rendering", Qt::Key_R, {"Render Setup..."}},
    {"Help", Qt::Key_H, {"About"}},
};

class MenusFromTheKeyboard : public app_test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(ShowActiveMainWindow(1000, 800, true));
        FocusView();
    }
    void TearDown() override {
        CloseMenus();
        AppFixture::TearDown();
    }

    QMenuBar& Bar() { return *Frame().menuBar(); }
    QWidget* Pane() { return Frame().GetViews()[0]->GetPane(); }
    void FocusView() {
        user::Activate(&Frame());
        Pane()->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }

    // A key as a user presses it: to the main window, whatever inside it holds the keyboard.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { user::Key(&Frame(), key, modifiers); }

    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    static void CloseMenus() {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    int32_t HistoryCount() { return Global().GetScriptManager().GetHistoryCount(); }
    std::string NewestLine() {
        const int32_t count = HistoryCount();
        return count > 0 ? Global().GetScriptManager().GetHistoryEntry(count - 1)->command.ToStdString() : "";
    }
    // The command line the menu entry runs.
    std::string LineOf(const QAction* action) {
        const QorCommand* command = Frame().GetCommandTable().FindById(QorMenuBuilder::CommandIdOf(action));
        return command != nullptr ? command->GetScript().ToStdString() : "";
    }

    // Down, Down, Up: each Down moves the highlight on to a later entry and Up takes it back one.
    void ExpectDownAndUpWalk(QMenu& menu) {
        const QList<QAction*> actions = menu.actions();
        const QAction* start = menu.activeAction();
        Key(Qt::Key_Down);
        const QAction* first = menu.activeAction();
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first, start);
        Key(Qt::Key_Down);
        const QAction* second = menu.activeAction();
        ASSERT_NE(second, nullptr);
        EXPECT_GT(actions.indexOf(second), actions.indexOf(first));
        Key(Qt::Key_Up);
        EXPECT_EQ(menu.activeAction(), first);
    }

    // Down until the entry is highlighted; whether it is.
    bool HighlightWithDown(QMenu& menu, const QAction* entry) {
        for (int i = 0; i <= menu.actions().size() && menu.activeAction() != entry; ++i)
            Key(Qt::Key_Down);
        return menu.activeAction() == entry;
    }

    // Walks the open menu down the path, opening each submenu with Return, and runs the last entry with
    // Return; whether the walk reached it. `line` is the command line of the entry (read before it runs:
    // an entry may build the menu bar anew).
    bool RunWithReturn(QMenu* menu, const QStringList& path, std::string& line) {
        for (int i = 0; i < path.size(); ++i) {
            if (menu == nullptr)
                return false;
            QAction* entry = MenuActionNamed(*menu, path[i]);
            if (entry == nullptr || !HighlightWithDown(*menu, entry))
                return false;
            line = LineOf(entry);
            QMenu* sub = entry->menu();
            Key(Qt::Key_Return);
            if (i + 1 == path.size())
                return sub == nullptr;
            if (sub == nullptr || !user::WaitFor([sub] { return OpenMenu() == sub; }, 5000))
                return false;
            menu = sub;
        }
        return false;
    }

    QMenu* OpenBarMenu(const BarMenu& row, Opening opening) {
        QAction* heading = MenuActionNamed(Bar(), QString::fromLatin1(row.title));
        if (heading == nullptr || heading->menu() == nullptr)
            return nullptr;
        if (opening == Opening::kAltLetter)
            Key(row.letter, Qt::AltModifier);
        else
            user::Click(&Bar(), Qt::LeftButton, {}, Bar().actionGeometry(heading).center());
        QMenu* menu = heading->menu();
        return user::WaitFor([menu] { return OpenMenu() == menu; }) ? menu : nullptr;
    }

    // Closes what the entry opened over the main window and gives the keyboard back to the front view.
    void CloseOpenedWindows(const std::set<QWidget*>& before) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != &Frame() && window->isVisible() && before.count(window) == 0)
                window->close();
        QCoreApplication::processEvents();
        FocusView();
    }
    static std::set<QWidget*> VisibleWindows() {
        std::set<QWidget*> shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                shown.insert(window);
        return shown;
    }

    // Escape closes the menu and the bar gives the keyboard back: keys reach the views again.
    void CloseWithEscape() {
        Key(Qt::Key_Escape);
        EXPECT_TRUE(user::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
        // A menu opened from the keyboard leaves its title highlighted; the second Escape leaves the bar.
        if (Bar().hasFocus())
            Key(Qt::Key_Escape);
        EXPECT_FALSE(Bar().hasFocus());
    }

    // Every dialog an entry runs is answered at once.
    int dialogs_ = 0;
    QorModalRunner::ScopedHandler answer_{[this](QDialog&) {
        ++dialogs_;
        return static_cast<int>(QDialog::Rejected);
    }};
};

// Fault: the application's key filter found no dialog above a menu and gave its keys to the shortcut
// table: the highlight never moved, Return and Escape did nothing and the status bar showed 40, 13, 27.
TEST_F(MenusFromTheKeyboard, EveryMenuOfTheBarWalksRunsAndClosesFromTheKeyboard) {
    for (const BarMenu& row : kBarMenus) {
        for (const Opening opening : {Opening::kAltLetter, Opening::kClick}) {
            SCOPED_TRACE(std::string(row.title) + (opening == Opening::kAltLetter ? " by Alt+letter" : " by a click"));
            // Walk, then close with Escape: nothing runs.
            QMenu* menu = OpenBarMenu(row, opening);
            ASSERT_NE(menu, nullptr);
            if (opening == Opening::kAltLetter) {
                // Opened from the keyboard, the menu starts on its first entry.
                EXPECT_NE(menu->activeAction(), nullptr);
            }
            const int32_t ran = HistoryCount();
            ExpectDownAndUpWalk(*menu);
            // The menu's keys are not the shortcut table's: their codes never reach the status bar.
            const QString status = Frame().GetStatusBar()->GetText();
            EXPECT_NE(status, QStringLiteral("40"));
            EXPECT_NE(status, QStringLiteral("38"));
            CloseWithEscape();
            EXPECT_EQ(HistoryCount(), ran);
            FocusView();

            // Walked to the entry and run with Return.
            menu = OpenBarMenu(row, opening);
            ASSERT_NE(menu, nullptr);
            const std::set<QWidget*> before = VisibleWindows();
            std::string line;
            ASSERT_TRUE(RunWithReturn(menu, row.entry, line)) << row.entry.join(" > ").toStdString();
            EXPECT_TRUE(user::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
            EXPECT_GT(HistoryCount(), ran);
            EXPECT_FALSE(line.empty());
            EXPECT_EQ(NewestLine(), line);
            CloseOpenedWindows(before);
        }
    }
}

// The File menu's entries carry mnemonic letters: a letter runs its entry, from either opening.
TEST_F(MenusFromTheKeyboard, AMnemonicLetterRunsItsEntry) {
    const struct {
        Qt::Key letter;
        const char* entry;
    } rows[] = {{Qt::Key_A, "Save As..."}, {Qt::Key_N, "New"}, {Qt::Key_R, "Open and Run Script"}};
    for (const auto& row : rows) {
        for (const Opening opening : {Opening::kAltLetter, Opening::kClick}) {
            SCOPED_TRACE(std::string(row.entry) + (opening == Opening::kAltLetter ? " by Alt+F" : " by a click"));
            QMenu* menu = OpenBarMenu(kBarMenus[0], opening);
            ASSERT_NE(menu, nullptr);
            const QAction* entry = MenuActionNamed(*menu, QString::fromLatin1(row.entry));
            ASSERT_NE(entry, nullptr);
            const std::string line = LineOf(entry);
            const size_t asked = prompts_.FileRequests().size() + prompts_.Messages().size();
            const int32_t ran = HistoryCount();
            Key(row.letter);
            EXPECT_TRUE(user::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
            EXPECT_GT(HistoryCount(), ran);
            EXPECT_EQ(NewestLine(), line);
            // Each asks first: a file or the question before the scene is reset.
            EXPECT_EQ(prompts_.FileRequests().size() + prompts_.Messages().size(), asked + 1);
            FocusView();
        }
    }
}

// Alt pressed and let go alone gives the menu bar the keyboard: Right walks its titles, Down opens the
// highlighted one's menu, and Escape twice gives the keyboard back to the view.
TEST_F(MenusFromTheKeyboard, AltAloneWalksTheBarsTitles) {
    QWindow* window = user::WindowOf(&Frame());
    // As the window system reports a modifier key: its event carries the state from before it.
    qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::processEvents();
    qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::processEvents();
    ASSERT_TRUE(Bar().hasFocus());
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    QAction* edit = MenuActionNamed(Bar(), QStringLiteral("Edit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(user::WaitFor([edit] { return OpenMenu() == edit->menu(); }, 5000));
    CloseWithEscape();
    EXPECT_TRUE(Pane()->hasFocus());
}

// The view's context menu, opened with a right click, takes its own keys in its own loop.
TEST_F(MenusFromTheKeyboard, AViewsContextMenuWalksRunsAndClosesFromTheKeyboard) {
    CQorEditView* view = Frame().GetViews()[0];
    ASSERT_EQ(view->GetViewState()->viewType, QorViewState::kTypeFront);
    const QPoint inside(Pane()->width() / 2, Pane()->height() / 2);
    // The menu runs its own loop inside the click: the keys go in from there, once it shows.
    const auto rightClickThen = [&](const std::function<void(QMenu&)>& keys) {
        bool opened = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QMenu* menu = OpenMenu();
            if (menu == nullptr)
                return;
            poll.stop();
            opened = true;
            keys(*menu);
            // A key that failed must not leave the test inside the menu's loop.
            user::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000);
            CloseMenus();
        });
        poll.start();
        user::Click(Pane(), Qt::RightButton, {}, inside);
        poll.stop();
        QCoreApplication::processEvents();
        return opened;
    };

    // Walked, then closed with Escape: the view stays as it was.
    bool closed = false;
    ASSERT_TRUE(rightClickThen([&](QMenu& menu) {
        ExpectDownAndUpWalk(menu);
        Key(Qt::Key_Escape);
        closed = user::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000);
    }));
    EXPECT_TRUE(closed);
    EXPECT_EQ(view->GetViewState()->viewType, QorViewState::kTypeFront);

    // Walked into a submenu with Return, an entry run with Return: the view turns to the top.
    bool run = false;
    FocusView();
    ASSERT_TRUE(rightClickThen([&](QMenu& menu) {
        std::string line;
        run = RunWithReturn(&menu, {QStringLiteral("Select View Type"), QStringLiteral("X-Z (Top)")}, line);
    }));
    EXPECT_TRUE(run);
    EXPECT_EQ(view->GetViewState()->viewType, QorViewState::kTypeTop);

    // Escape in a submenu closes only it; Left too; the next Escape closes the menu.
    FocusView();
    ASSERT_TRUE(rightClickThen([&](QMenu& menu) {
        QAction* group = MenuActionNamed(menu, QStringLiteral("Select View Type"));
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(HighlightWithDown(menu, group));
        Key(Qt::Key_Right);
        ASSERT_TRUE(user::WaitFor([group] { return OpenMenu() == group->menu(); }, 5000));
        Key(Qt::Key_Escape);
        EXPECT_TRUE(user::WaitFor([&menu] { return OpenMenu() == &menu; }, 5000));
        Key(Qt::Key_Escape);
    }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(view->GetViewState()->viewType, QorViewState::kTypeTop);
}

// Fault to keep out: a modifier let go while a menu holds the keyboard must still reach the key-state
// table the views read, or it stays down for them after the menu closes.
TEST_F(MenusFromTheKeyboard, AShiftOrCtrlLetGoInAMenuIsUpForTheViews) {
    QorKeyState& keys = Global().GetKeyState();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifier modifier;
        std::function<bool()> down;
    } rows[] = {
        {Qt::Key_Shift, Qt::ShiftModifier, [&keys] { return keys.IsShiftDown(); }},
        {Qt::Key_Control, Qt::ControlModifier, [&keys] { return keys.IsCtrlDown(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QKeySequence(row.key).toString().toStdString());
        FocusView();
        QWindow* window = user::WindowOf(&Frame());
        // As the window system reports a modifier key: its event carries the state from before it.
        qt_handleKeyEvent(window, QEvent::KeyPress, row.key, Qt::NoModifier);
        QCoreApplication::processEvents();
        ASSERT_TRUE(row.down());
        // Opened with a click while the key is held.
        QMenu* menu = OpenBarMenu(kBarMenus[1], Opening::kClick);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(row.down());
        qt_handleKeyEvent(window, QEvent::KeyRelease, row.key, row.modifier);
        QCoreApplication::processEvents();
        EXPECT_FALSE(row.down());
        Key(Qt::Key_Down);
        CloseWithEscape();
        EXPECT_FALSE(row.down());
    }
}

} // namespace
