// The menu bar after a menu of it closed by one Escape, as a user meets it: the bar keeps the keyboard and
// its own keys (arrows, letters, Escape), draws the title that holds the keyboard highlighted, and lets
// the program's Ctrl shortcuts through, giving the keyboard back once one ran; a second Escape gives it
// back too. Keys and clicks go to the main window at window coordinates; the bar is read back as pixels.

#include "app/AppTestSupport.h"
#include "app/MenuBarInput.h"
#include "command/QorScriptManager.h"
#include "commands/QorFileCommands.h"
#include "scene/QorStructGlobal.h"
#include "ui/CQorMenuBar.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <string>

namespace {

namespace user = vantor_test::user;
using app_test::MenuActionNamed;

constexpr int32_t kRotateTool = 2;

enum class FileOpening { kAltF, kClick };

const char* NameOf(FileOpening opening) {
    return opening == FileOpening::kAltF ? "Alt+F" : "a click on File";
}

class ShortcutsAfterAMenusEscape : public app_test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(ShowActiveMainWindow(1000, 800, true));
        bar_ = qobject_cast<CQorMenuBar*>(Frame().menuBar());
        ASSERT_NE(bar_, nullptr);
        file_ = MenuActionNamed(*bar_, QStringLiteral("File"));
        edit_ = MenuActionNamed(*bar_, QStringLiteral("Edit"));
        rendering_ = MenuActionNamed(*bar_, QStringLiteral("Rendering"));
        ASSERT_TRUE(file_ != nullptr && edit_ != nullptr && rendering_ != nullptr);
        FocusView();
    }
    void TearDown() override {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        AppFixture::TearDown();
    }

    void FocusView() {
        user::Activate(&Frame());
        Frame().GetViews()[0]->GetPane()->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { user::Key(&Frame(), key, modifiers); }
    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    static bool WaitNoMenu() {
        return user::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000);
    }

    // Opens File as the user chose, closes it with one Escape; whether the bar then holds the keyboard
    // with File current.
    bool OpenFileThenEscape(FileOpening opening) {
        if (opening == FileOpening::kAltF)
            Key(Qt::Key_F, Qt::AltModifier);
        else
            user::Click(bar_, Qt::LeftButton, {}, bar_->actionGeometry(file_).center());
        QMenu* menu = file_->menu();
        if (!user::WaitFor([menu] { return OpenMenu() == menu; }, 5000))
            return false;
        Key(Qt::Key_Escape);
        return WaitNoMenu() && user::WaitFor([this] { return bar_->HeldTitle() == file_; }, 5000);
    }

    // The bar's pixels over a title.
    QImage TitleArea(QAction* title) { return user::Grab(bar_).copy(bar_->actionGeometry(title)); }
    static int DifferingPixels(const QImage& a, const QImage& b) {
        if (a.size() != b.size())
            return a.width() * a.height();
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return differing;
    }

    int32_t Tool() { return Global().GetEditingState()->GetTool(); }
    std::string NewestLine() {
        QorScriptManager& scripts = Global().GetScriptManager();
        const int32_t count = scripts.GetHistoryCount();
        return count > 0 ? scripts.GetHistoryEntry(count - 1)->command.ToStdString() : "";
    }

    CQorMenuBar* bar_ = nullptr;
    QAction* file_ = nullptr;
    QAction* edit_ = nullptr;
    QAction* rendering_ = nullptr;
};

// Fault: the key filter kept every key that went to the menu bar from the keyboard manager, so after one
// Escape no shortcut ran until a second Escape or a click in a view.
TEST_F(ShortcutsAfterAMenusEscape, CtrlShortcutsRunAndTheBarGivesTheKeyboardBack) {
    const struct {
        const char* label;
        Qt::Key key;
        const char* line;
        // Whether the command asked what a user sees it ask.
        std::function<bool(const QorScriptedPrompts&, size_t files, size_t messages)> asked;
    } rows[] = {
        {"Ctrl+A: Save As asks for a file", Qt::Key_A, "saveas -dialog",
         [](const QorScriptedPrompts& prompts, size_t files, size_t messages) {
             return prompts.FileRequests().size() == files + 1 && prompts.Messages().size() == messages &&
                    prompts.FileRequests().back().defaultExtension == "yvf";
         }},
        {"Ctrl+O: Open asks to reset the scene", Qt::Key_O, "open -confirm -dialog",
         [](const QorScriptedPrompts& prompts, size_t, size_t messages) {
             return prompts.Messages().size() == messages + 1 &&
                    prompts.MessageTexts().back() == QorFileCommands::kConfirmOpen;
         }},
    };
    for (const FileOpening opening : {FileOpening::kAltF, FileOpening::kClick}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(NameOf(opening)) + ", Escape, " + row.label);
            FocusView();
            Global().GetEditingState()->SetTool(0);
            ASSERT_TRUE(OpenFileThenEscape(opening));
            const size_t files = prompts_.FileRequests().size();
            const size_t messages = prompts_.Messages().size();
            Key(row.key, Qt::ControlModifier);
            EXPECT_TRUE(row.asked(prompts_, files, messages));
            EXPECT_EQ(NewestLine(), row.line);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            // The bar let go: nothing is drawn held, and a letter is the views' tool key again.
            EXPECT_EQ(bar_->HeldTitle(), nullptr);
            EXPECT_FALSE(bar_->hasFocus());
            Key(Qt::Key_R);
            EXPECT_EQ(OpenMenu(), nullptr);
            EXPECT_EQ(Tool(), kRotateTool);
        }
    }
}

// The bar keeps the keys it works with while it holds the keyboard, and the held title is drawn
// highlighted (the style draws a title highlighted only while its menu is open, so nothing showed why a
// letter opened a menu). A second Escape gives the keyboard back and takes the highlight away.
TEST_F(ShortcutsAfterAMenusEscape, TheHeldTitleIsDrawnAndKeepsTheBarsKeysUntilASecondEscape) {
    const QImage fileFree = TitleArea(file_);
    const QImage editFree = TitleArea(edit_);
    const QImage renderingFree = TitleArea(rendering_);
    const int area = fileFree.width() * fileFree.height();
    ASSERT_GT(area, 0);
    for (const FileOpening opening : {FileOpening::kAltF, FileOpening::kClick}) {
        SCOPED_TRACE(NameOf(opening));
        FocusView();
        Global().GetEditingState()->SetTool(0);
        ASSERT_TRUE(OpenFileThenEscape(opening));
        // Held: File stands out from how it is drawn free (a good part of its area changes), Edit does not.
        EXPECT_GT(DifferingPixels(TitleArea(file_), fileFree), area / 4);
        EXPECT_EQ(DifferingPixels(TitleArea(edit_), editFree), 0);

        // Right moves the held title on to Edit, and the highlight with it.
        Key(Qt::Key_Right);
        ASSERT_TRUE(user::WaitFor([this] { return bar_->HeldTitle() == edit_; }, 5000));
        EXPECT_EQ(DifferingPixels(TitleArea(file_), fileFree), 0);
        EXPECT_GT(DifferingPixels(TitleArea(edit_), editFree), area / 4);
        Key(Qt::Key_Left);
        ASSERT_TRUE(user::WaitFor([this] { return bar_->HeldTitle() == file_; }, 5000));

        // Down opens the held title's menu; Escape comes back to the held bar.
        Key(Qt::Key_Down);
        EXPECT_TRUE(user::WaitFor([this] { return OpenMenu() == file_->menu(); }, 5000));
        Key(Qt::Key_Escape);
        ASSERT_TRUE(WaitNoMenu());
        ASSERT_TRUE(user::WaitFor([this] { return bar_->HeldTitle() == file_; }, 5000));

        // A letter without Ctrl is the bar's: R opens Rendering, not the rotate tool.
        Key(Qt::Key_R);
        EXPECT_TRUE(user::WaitFor([this] { return OpenMenu() == rendering_->menu(); }, 5000));
        EXPECT_EQ(Tool(), 0);
        Key(Qt::Key_Escape);
        ASSERT_TRUE(WaitNoMenu());
        ASSERT_TRUE(user::WaitFor([this] { return bar_->HeldTitle() == rendering_; }, 5000));

        // The second Escape gives the keyboard back: nothing drawn held, R is the rotate tool again.
        Key(Qt::Key_Escape);
        EXPECT_TRUE(user::WaitFor([this] { return !bar_->hasFocus(); }, 5000));
        EXPECT_EQ(bar_->HeldTitle(), nullptr);
        EXPECT_EQ(DifferingPixels(TitleArea(file_), fileFree), 0);
        EXPECT_EQ(DifferingPixels(TitleArea(rendering_), renderingFree), 0);
        Key(Qt::Key_R);
        EXPECT_EQ(OpenMenu(), nullptr);
        EXPECT_EQ(Tool(), kRotateTool);
    }
}

} // namespace
