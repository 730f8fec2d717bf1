// The folder picker's answers, with scripted questions, and the "Image Maps Paths" page that uses it;
// the picker is answered by a modal handler, never run.

#include "core/QorConfigRecords.h"
#include "dialogs/PreferencesTestSupport.h"
#include "dialogs/preferences/CQorEditPreferencesImagePaths.h"
#include "dialogs/preferences/CQorEditSelectFolder.h"
#include "dialogs/preferences/QorFolderChoice.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorPushButton.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using preferences_test::PreferencesFixture;
using Tabs = CQorPreferencesTabCtrl;
namespace fs = std::filesystem;

// One row of the table for QorFolderChoice::Resolve: the typed text and the scripted answers go
// in; the chosen folder, the messages and a created folder are what is expected. An empty created
// skips the check on disk.
struct FolderCase {
    const char* name;
    // Relative to the case's folder, which the picker also shows.
    std::string typed;
    // Answers are used up in order by the questions. A plain notice needs none: CreationFailing
    // queues one answer but expects two messages.
    std::vector<QorPromptAnswer> answers;
    // nullopt: the picker stays open.
    std::optional<std::string> chosen;
    // Compared as a whole and in order, so an extra message fails the row just as a missing one
    // does.
    std::vector<std::string> messages;
    // A folder that must exist afterwards, relative to the case's folder.
    std::string created;
};

class QorFolderChoiceTest : public PreferencesFixture {
protected:
    // Just a path; a test that needs the folder on disk creates it.
    std::string base = folder + "/base";
};

TEST_F(QorFolderChoiceTest, AnswersForWhatTheUserConfirms) {
    fs::create_directories(base + "/data/x");
    // A regular file cannot hold a subfolder, so creating "file/sub" fails without any change of
    // permissions.
    std::ofstream(base + "/file") << "not a folder";
    const std::string b = base;
    // The rows run in order on one folder tree, so what a row creates is there for the later ones;
    // "new/deep" is therefore used once. An accepted folder ends in exactly one slash, whether or
    // not it was typed with one.
    const FolderCase cases[] = {
        {"ExistingWithSlash", b + "/data/x/", {}, b + "/data/x/", {}, ""},
        {"ExistingWithoutSlash", b + "/data/x", {}, b + "/data/x/", {}, ""},
        {"EmptyTakesTheFolderShown", "", {}, b + "/", {}, ""},
        {"RelativeToTheFolderShown", "data/x", {}, b + "/data/x/", {}, ""},
        {"DoubledSeparator", "//server/x", {}, std::nullopt, {"Invalid Folder"}, ""},
        {"DoubledSeparatorInside", b + "//data", {}, std::nullopt, {"Invalid Folder"}, ""},
        {"MissingYesCreatesWithParents",
         b + "/new/deep",
         {QorPromptAnswer::kYes},
         b + "/new/deep/",
         {b + "/new/deep\n\nThis path does not exist. Do you want to create it?"},
         "new/deep"},
        {"MissingNoTakesItAsTyped",
         b + "/absent",
         {QorPromptAnswer::kNo},
         b + "/absent/",
         {b + "/absent\n\nThis path does not exist. Do you want to create it?"},
         ""},
        {"CreationFailing",
         b + "/file/sub",
         {QorPromptAnswer::kYes},
         std::nullopt,
         {b + "/file/sub\n\nThis path does not exist. Do you want to create it?",
          "Could not create folder:\n" + b + "/file/sub"},
         ""},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        QorScriptedPrompts scripted;
        // Each row gets its own script, and the scope ends with the row, so unused answers and old
        // messages do not reach the next one. It is declared after the script and is therefore
        // destroyed before it.
        QorPromptsScope scope(&scripted);
        for (QorPromptAnswer answer : c.answers)
            scripted.QueueAnswer(answer);
        // The marker shows that a refusal leaves the output argument untouched: rows with no
        // chosen folder expect this very text back.
        std::string chosen = "untouched";
        const bool done = QorFolderChoice::Resolve(c.typed, base, chosen);
        EXPECT_EQ(done, c.chosen.has_value());
        EXPECT_EQ(chosen, c.chosen.value_or("untouched"));
        EXPECT_EQ(scripted.MessageTexts(), c.messages);
        if (!c.created.empty()) {
            EXPECT_TRUE(fs::is_directory(base + "/" + c.created));
        }
    }
    // Answering No accepts the path as typed but must not create it.
    EXPECT_FALSE(fs::exists(base + "/absent"));
}

TEST_F(QorFolderChoiceTest, ThePickerIsAFolderDialogThatStaysOpenOnARefusal) {
    fs::create_directories(base + "/data");
    CQorEditSelectFolder picker(nullptr, base);
    EXPECT_EQ(picker.windowTitle(), "Select folder");
    EXPECT_EQ(picker.fileMode(), QFileDialog::Directory);
    // The test types into the folder field, a widget of Qt's own dialog; a native platform dialog
    // would offer no such widget.
    EXPECT_TRUE(picker.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(picker.labelText(QFileDialog::Accept), "Select");
    ASSERT_NE(picker.GetFolderField(), nullptr);

    int result = -1;
    // The handler stands in for the modal loop: Run passes it the dialog and returns what it
    // returns. Both attempts are made on the same open picker.
    QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
        auto& shown = dynamic_cast<CQorEditSelectFolder&>(dialog);
        shown.GetFolderField()->setText("//server/x");
        shown.accept();
        // An accept that went through would have set Accepted, so Rejected and an empty folder
        // show that the bad path was turned down. The second accept must then succeed.
        EXPECT_EQ(shown.result(), QDialog::Rejected);
        EXPECT_TRUE(shown.GetFolder().empty());
        shown.GetFolderField()->setText(QString::fromStdString(base + "/data"));
        shown.accept();
        return shown.result();
    });
    result = QorModalRunner::Run(picker);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(picker.GetFolder(), base + "/data/");
    // One message for two attempts: the existing folder was taken without a question.
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{"Invalid Folder"});
}

TEST_F(QorFolderChoiceTest, CancelLeavesTheFolderEmpty) {
    CQorEditSelectFolder picker(nullptr);
    QorModalRunner::ScopedHandler handler([](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    });
    EXPECT_EQ(QorModalRunner::Run(picker), QDialog::Rejected);
    EXPECT_TRUE(picker.GetFolder().empty());
}

// --- Image Maps Paths ---

class CQorEditPreferencesImagePathsTest : public PreferencesFixture {
protected:
    // The handler answers every picker the page opens. It first notes the text the folder field
    // started with, then types the next queued answer and accepts, or cancels when the queue is
    // empty. The cast is to a reference, so a dialog of another type throws instead of being
    // answered wrongly.
    CQorEditPreferencesImagePathsTest()
        : handler_([this](QDialog& dialog) {
              auto& picker = dynamic_cast<CQorEditSelectFolder&>(dialog);
              starts.push_back(picker.GetFolderField()->text().toStdString());
              if (answers.empty()) {
                  picker.reject();
                  return picker.result();
              }
              picker.GetFolderField()->setText(QString::fromStdString(answers.front()));
              answers.pop_front();
              picker.accept();
              return picker.result();
          }) {
        // The folders exist beforehand, so accepting one does not raise the question about
        // creating it.
        for (const char* name : {"a", "b", "c"})
            fs::create_directories(folder + "/" + name);
    }
    CQorEditPreferencesImagePaths& Page(CQorEditPreferences& dialog) {
        return PageOf<CQorEditPreferencesImagePaths>(dialog, Tabs::kImagePaths);
    }
    QorImagePathList& Paths() { return *global.GetImagePaths(); }
    // Reads the stored paths, not the list widget; tests that compare both notice when the two
    // drift apart.
    std::vector<std::string> List() {
        std::vector<std::string> paths;
        for (int i = 0; i < Paths().GetCount(); ++i)
            paths.push_back(Paths().GetAt(i).ToStdString());
        return paths;
    }
    // The order of the values is the one noted at Buttons: edit, add, delete, up, down.
    static std::vector<bool> Enabled(CQorEditPreferencesImagePaths& page) {
        return {page.GetEdit()->isEnabled(), page.GetAdd()->isEnabled(), page.GetDelete()->isEnabled(),
                page.GetUp()->isEnabled(), page.GetDown()->isEnabled()};
    }
    // The answer is queued before the click because the picker is run and answered inside
    // mouseClick. On return the path is already in the list.
    void Add(CQorEditPreferencesImagePaths& page, const std::string& name) {
        answers.push_back(folder + "/" + name);
        QTest::mouseClick(page.GetAdd(), Qt::LeftButton);
    }
    // The stored form of a folder, with the closing slash that the picker adds to what Add()
    // types.
    std::string Path(const char* name) const { return folder + "/" + name + "/"; }

    // What the picker is answered with, in turn; none left: Cancel.
    std::deque<std::string> answers;
    // The folder field's text each time the picker opened.
    std::vector<std::string> starts;

private:
    // Declared after answers and starts, which its callback uses, so it is destroyed before them
    // and cannot reach a queue that is gone.
    QorModalRunner::ScopedHandler handler_;
};

using Buttons = std::vector<bool>; // edit, add, delete, up, down

TEST_F(CQorEditPreferencesImagePathsTest, OnlyAddIsEnabledAtFirstAndAfterDelete) {
    auto dialog = OpenOn(Tabs::kImagePaths);
    CQorEditPreferencesImagePaths& page = Page(*dialog);
    EXPECT_EQ(Enabled(page), (Buttons{false, true, false, false, false}));
    Add(page, "a");
    EXPECT_EQ(List(), std::vector<std::string>{Path("a")});
    EXPECT_EQ(page.GetSelected(), 0);
    // One path selected: neither arrow.
    EXPECT_EQ(Enabled(page), (Buttons{true, true, true, false, false}));
    // Deleting the last path also drops the selection to -1, which turns Edit and Delete off
    // again.
    QTest::mouseClick(page.GetDelete(), Qt::LeftButton);
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(page.GetList()->count(), 0);
    EXPECT_EQ(page.GetSelected(), -1);
    EXPECT_EQ(Enabled(page), (Buttons{false, true, false, false, false}));
}

TEST_F(CQorEditPreferencesImagePathsTest, AFolderAddedTwiceIsListedTwice) {
    auto dialog = OpenOn(Tabs::kImagePaths);
    CQorEditPreferencesImagePaths& page = Page(*dialog);
    Add(page, "a");
    Add(page, "a");
    EXPECT_EQ(List(), (std::vector<std::string>{Path("a"), Path("a")}));
    ASSERT_EQ(page.GetList()->count(), 2);
    EXPECT_EQ(page.GetList()->item(1)->text().toStdString(), Path("a"));
    // A new path is appended and selected. On the last of two rows there is something above but
    // nothing below, hence Up without Down.
    EXPECT_EQ(page.GetSelected(), 1);
    EXPECT_EQ(Enabled(page), (Buttons{true, true, true, true, false}));
}

TEST_F(CQorEditPreferencesImagePathsTest, ArrowsSwapThePathsAndKeepTheSelection) {
    auto dialog = OpenOn(Tabs::kImagePaths);
    CQorEditPreferencesImagePaths& page = Page(*dialog);
    for (const char* name : {"a", "b", "c"})
        Add(page, name);
    page.GetList()->setCurrentRow(1);
    EXPECT_EQ(Enabled(page), (Buttons{true, true, true, true, true}));
    // The selection follows the moved path, not the row: a, b, c with b selected becomes b, a, c
    // with row 0 selected.
    QTest::mouseClick(page.GetUp(), Qt::LeftButton);
    EXPECT_EQ(List(), (std::vector<std::string>{Path("b"), Path("a"), Path("c")}));
    EXPECT_EQ(page.GetSelected(), 0);
    EXPECT_EQ(page.GetList()->currentRow(), 0);
    EXPECT_EQ(page.GetList()->item(0)->text().toStdString(), Path("b"));
    EXPECT_EQ(Enabled(page), (Buttons{true, true, true, false, true}));
    // Because b stays selected, two clicks carry it to the end: a, b, c and then a, c, b.
    QTest::mouseClick(page.GetDown(), Qt::LeftButton);
    QTest::mouseClick(page.GetDown(), Qt::LeftButton);
    EXPECT_EQ(List(), (std::vector<std::string>{Path("a"), Path("c"), Path("b")}));
    EXPECT_EQ(page.GetSelected(), 2);
    EXPECT_EQ(Enabled(page), (Buttons{true, true, true, true, false}));
}

TEST_F(CQorEditPreferencesImagePathsTest, EditStartsInTheSelectedPathAndCancelChangesNothing) {
    // Added to the stored list before the dialog opens, so the page has to fill its widget from
    // what is already there.
    Paths().Add(QorString(Path("a").c_str()));
    auto dialog = OpenOn(Tabs::kImagePaths);
    CQorEditPreferencesImagePaths& page = Page(*dialog);
    ASSERT_EQ(page.GetList()->count(), 1);
    page.GetList()->setCurrentRow(0);
    // No answer is queued, so the handler cancels the picker.
    QTest::mouseClick(page.GetEdit(), Qt::LeftButton);
    EXPECT_EQ(List(), std::vector<std::string>{Path("a")});
    answers.push_back(folder + "/b");
    QTest::mouseClick(page.GetEdit(), Qt::LeftButton);
    EXPECT_EQ(List(), std::vector<std::string>{Path("b")});
    EXPECT_EQ(page.GetList()->item(0)->text().toStdString(), Path("b"));
    // Both edits started in a: the cancelled one changed nothing, and the second replaced the path
    // only after its picker had opened.
    EXPECT_EQ(starts, (std::vector<std::string>{Path("a"), Path("a")}));
    // Add opens without a start folder; cancelled, nothing is added.
    QTest::mouseClick(page.GetAdd(), Qt::LeftButton);
    EXPECT_EQ(starts.back(), "");
    EXPECT_EQ(List(), std::vector<std::string>{Path("b")});
}

TEST_F(CQorEditPreferencesImagePathsTest, PathsSurviveAReloadOfTheFile) {
    auto dialog = OpenOn(Tabs::kImagePaths);
    Add(Page(*dialog), "c");
    Add(Page(*dialog), "a");
    // Rejecting the dialog does not take the added paths back; they must still be there after the
    // reload.
    dialog->reject();
    dialog.reset();
    // The list in memory is emptied, so what appears after LoadConfig can come only from the
    // stored configuration. Removing index 0 repeatedly works because the rest move down.
    while (Paths().GetCount() > 0)
        Paths().RemoveAt(0);
    global.LoadConfig();
    EXPECT_EQ(List(), (std::vector<std::string>{Path("c"), Path("a")}));
}

} // namespace
