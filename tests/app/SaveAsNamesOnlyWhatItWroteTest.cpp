// Save As from the main window, as a user runs it (Ctrl+A in a view): a name that is no file to write,
// or a file that cannot be written, is refused with the save's failure text in the status bar and the
// scene keeps its name, title and file; a name the dialog accepted is saved whatever keys follow the
// accepting Return. The program's own file dialog is answered by typing into it; never by exec().

#include "app/AppTestSupport.h"

#include "app/QorQtPrompts.h"
#include "scene/QorStructGlobal.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "ui/CQorEditStatusBar.h"
#include "ui/QorModalRunner.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace user = vantor_test::user;

constexpr const char* kCannotSave = "The file could not be saved.";
constexpr const char* kMissing = "Filename missing.";
constexpr const char* kReady = "Ready";

// How the row answers Save As: typed into the program's file dialog, or a path the scripted prompts give.
enum class Answer { kTyped, kScripted };

struct SaveAsRow {
    const char* label;
    Answer how;
    // Typed text, or the scripted path relative to the Scenes folder ("" answers nothing).
    std::string text;
    // Keys arriving together with the accepting Return.
    std::vector<user::BatchKey> after;
    // The file saved, relative to the Scenes folder; empty when the row is refused.
    std::string saved;
    const char* status;
};

class SaveAsNamesOnlyWhatItWrote : public app_test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(ShowActiveMainWindow(1000, 800, true));
        qtPrompts_.SetParent(&Frame());
        std::filesystem::create_directories(Scenes() + "/afolder");
        const std::string kept = Scenes() + "/kept.yvf";
        ASSERT_TRUE(Global().GetScriptManager().Execute(QorString(("saveas -file \"" + kept + "\"").c_str())));
        ASSERT_EQ(ScenePath(), kept);
    }

    std::string Scenes() {
        return Global().GetEditingState()->GetDefaultFolder(QorStructGlobal::kFolderScenes).ToStdString();
    }
    std::string ScenePath() { return Global().GetEditingState()->GetScenePath().ToStdString(); }

    // Every file below the Scenes folder with its bytes: what a refused Save As must leave as it was.
    std::map<std::string, std::vector<uint8_t>> ScenesFiles() {
        std::map<std::string, std::vector<uint8_t>> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Scenes(), error))
            files[entry.path().string()] =
                entry.is_regular_file() ? vantor_test::ReadBytes(entry.path().string()) : std::vector<uint8_t>{};
        return files;
    }

    // A chord pressed in the main window with the focus in the front view.
    void Chord(Qt::Key key) {
        QWidget* pane = Frame().GetViews()[0]->GetPane();
        ASSERT_TRUE(user::Activate(&Frame()));
        pane->setFocus(Qt::OtherFocusReason);
        user::Key(pane, key, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }

    // A user's answer to the file dialog: the text typed into its name field (a completion the field
    // offers taken with its own Return first), then Return with the row's keys arriving together. A
    // name the dialog does not take leaves it open, and the user gives up with Escape.
    static QorModalRunner::Handler Typing(const SaveAsRow& row, int& asked) {
        return [&row, &asked](QDialog& dialog) {
            ++asked;
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (qobject_cast<QFileDialog*>(&dialog) == nullptr || name == nullptr || !user::Activate(&dialog))
                return static_cast<int>(QDialog::Rejected);
            user::Click(name);
            if (!user::WaitFor([&] { return name->hasFocus(); }))
                return static_cast<int>(QDialog::Rejected);
            user::Type(&dialog, QString::fromStdString(row.text));
            if (name->completer() != nullptr && name->completer()->popup()->isVisible())
                user::Key(name->completer()->popup(), Qt::Key_Return);
            std::vector<user::BatchKey> batch{{Qt::Key_Return, {}, QStringLiteral("\r")}};
            batch.insert(batch.end(), row.after.begin(), row.after.end());
            user::KeysInOneBatch(&dialog, batch);
            if (dialog.isVisible())
                user::Key(&dialog, Qt::Key_Escape);
            user::WaitFor([&] { return !dialog.isVisible(); }, 5000);
            return dialog.result();
        };
    }

    // Runs Save As with the row's answer and checks what it left: the file saved under the accepted
    // name, or the refusal with the scene's name, title and files as they were.
    void RunRow(const SaveAsRow& row) {
        SCOPED_TRACE(row.label);
        const std::string name = ScenePath();
        const QString title = Frame().windowTitle();
        const auto files = ScenesFiles();
        int asked = 0;
        const size_t scriptedAsked = prompts_.FileRequests().size();
        {
            std::unique_ptr<QorPromptsScope> qtScope;
            std::unique_ptr<QorModalRunner::ScopedHandler> answer;
            if (row.how == Answer::kTyped) {
                qtScope = std::make_unique<QorPromptsScope>(&qtPrompts_);
                answer = std::make_unique<QorModalRunner::ScopedHandler>(Typing(row, asked));
            } else if (!row.text.empty()) {
                prompts_.QueuePath(Scenes() + "/" + row.text);
            }
            Chord(Qt::Key_A);
        }
        EXPECT_EQ(static_cast<size_t>(asked) + prompts_.FileRequests().size() - scriptedAsked, 1u);
        EXPECT_EQ(Frame().GetStatusBar()->GetText().toStdString(), row.status);
        if (!row.saved.empty()) {
            const std::string expected = Scenes() + "/" + row.saved;
            EXPECT_EQ(std::filesystem::path(ScenePath()).lexically_normal(),
                      std::filesystem::path(expected).lexically_normal());
            EXPECT_TRUE(std::filesystem::is_regular_file(expected));
            EXPECT_EQ(Frame().windowTitle().toStdString(), "Vantor - " + ScenePath());
            return;
        }
        EXPECT_EQ(ScenePath(), name);
        EXPECT_EQ(Frame().windowTitle(), title);
        EXPECT_EQ(ScenesFiles(), files);
        // Ctrl+S still writes where the scene was saved before.
        std::filesystem::remove(name);
        Chord(Qt::Key_S);
        EXPECT_TRUE(std::filesystem::is_regular_file(name));
    }

    QorQtPrompts qtPrompts_;
};

// Faults: a folder typed with a separator made the hidden file "afolder/.yvf"; a save refused for a
// missing folder still named the scene after the refused path, so every Ctrl+S after it failed too;
// an Escape queued behind the accepting Return turned the accepted dialog into a cancelled one.
TEST_F(SaveAsNamesOnlyWhatItWrote, EachAnswerIsSavedUnderItsNameOrRefusedWithTheSceneAsItWas) {
    const std::vector<user::BatchKey> escape = {{Qt::Key_Escape}};
    const std::vector<SaveAsRow> rows = {
        // A folder typed with its separator: the dialog goes into it and takes no name; the user leaves
        // with Escape.
        {"a folder and a separator typed", Answer::kTyped, "afolder/", {}, "", kMissing},
        {"a missing folder and a separator typed", Answer::kTyped, "nosuch/", {}, "", kCannotSave},
        {"a name in a missing folder typed", Answer::kTyped, "nosuch/x", {}, "", kCannotSave},
        // An empty name is no answer: the dialog stays open.
        {"nothing typed", Answer::kTyped, "", {}, "", kMissing},
        {"a folder answered", Answer::kScripted, "afolder", {}, "", kCannotSave},
        {"a folder and a separator answered", Answer::kScripted, "afolder/", {}, "", kCannotSave},
        {"a name in a missing folder answered", Answer::kScripted, "nosuch/x.yvf", {}, "", kCannotSave},
        {"nothing answered", Answer::kScripted, "", {}, "", kMissing},
        // Accepted, then keys queued behind the Return.
        {"Escape after the Return", Answer::kTyped, "ok1", escape, "ok1.yvf", kReady},
        {"Escape and typing after the Return",
         Answer::kTyped,
         "ok2",
         {{Qt::Key_Escape}, {Qt::Key_X, {}, QStringLiteral("x")}, {Qt::Key_Backspace}, {Qt::Key_Escape}},
         "ok2.yvf",
         kReady},
        {"Ctrl+Z and Escape after the Return",
         Answer::kTyped,
         "ok3",
         {{Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a")}, {Qt::Key_Escape}},
         "ok3.yvf",
         kReady},
        // A refusal after an accepted name keeps that one.
        {"a folder typed after a save", Answer::kTyped, "afolder/", {}, "", kMissing},
    };
    for (const SaveAsRow& row : rows)
        RunRow(row);
}

// A folder that cannot be written refuses the save; root ignores mode bits, so the folder is made
// immutable or mounted read-only.
TEST_F(SaveAsNamesOnlyWhatItWrote, AFolderThatCannotBeWrittenRefusesTheSave) {
    const vantor_test::ReadOnlyFolder locked(Scenes() + "/locked");
    if (!locked.Made())
        GTEST_SKIP() << "No folder can be made read-only here: " << locked.Why();
    const std::vector<SaveAsRow> rows = {
        {"a name in it typed", Answer::kTyped, "locked/x", {}, "", kCannotSave},
        {"a name in it answered", Answer::kScripted, "locked/x.yvf", {}, "", kCannotSave},
    };
    for (const SaveAsRow& row : rows)
        RunRow(row);
    EXPECT_FALSE(std::filesystem::exists(locked.Path() + "/x.yvf"));
}

} // namespace
