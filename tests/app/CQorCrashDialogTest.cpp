/*
 * Lays out a crash folder in a temporary directory, opens the crash dialog on it and checks which
 * sentences it shows and which files its buttons leave behind. What the dialog claims depends on
 * the folder alone: the scene file with its mark, and the report files with theirs. The fixture
 * starts from a complete crash, and tests remove or empty single files to reach the other texts.
 * Questions and messages go to scripted prompts, which must be in place before a button is
 * clicked.
 */
#include "app/CQorCrashDialog.h"

#include "platform/QorCrashCapture.h"
#include "platform/QorPrompts.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Widgets need a QApplication, and a process can have one at a time, so an existing one is reused.
void EnsureApp() {
    if (QApplication::instance() != nullptr)
        return;
    // QApplication keeps references to argc and argv, so these are static and live as long as it
    // does.
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    // The platform plugin is chosen in the QApplication constructor, so the variable has to be set
    // before it runs.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

std::string Text(const std::string& path) {
    const std::vector<uint8_t> bytes = vantor_test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// ASSERT_TRUE needs a function returning void, and it leaves only this helper: a failed write is
// recorded, but the caller goes on.
void Put(const std::string& path, const std::string& text) {
    ASSERT_TRUE(vantor_test::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
}

// A crash folder as the crashed process leaves it, and scripted answers for the dialog's questions.
class CQorCrashDialogTest : public testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        // Each file holds its own name as text, so none is empty; an empty scene file would change
        // what the dialog says.
        for (const char* name : {QorCrashFiles::kReportName, QorCrashFiles::kDumpName, QorCrashFiles::kSceneName,
                                 QorCrashFiles::kEventHistoryName, QorCrashFiles::kCommandHistoryName})
            Put(QorCrashFiles::PathOf(name, folder_), name);
        // The crash's mark that the scene is its own, and those that its report files are whole.
        Put(QorCrashFiles::PathOf(QorCrashCapture::kSceneWrittenFileName, folder_), "");
        // The marks are empty files: it is their presence that counts, not their content.
        for (const char* name : QorCrashCapture::kMarkedFileNames)
            Put(Mark(name), "");
    }
    // The mark lies beside its file, under the same path with the ending added.
    std::string Mark(const char* name) const {
        return QorCrashFiles::PathOf(name, folder_) + QorCrashCapture::kWholeEnding;
    }
    std::string Path(const char* name) const { return QorCrashFiles::PathOf(name, folder_); }

    std::string folder_ = vantor_test::MakeTempDir("crashdialog");
    QorScriptedPrompts prompts_;
    // Declared after prompts_ on purpose: members are destroyed in reverse order, so the scope
    // ends before the prompts object it points to is gone.
    QorPromptsScope scope_{&prompts_};
};

TEST_F(CQorCrashDialogTest, ShowsTheCrashTexts) {
    CQorCrashDialog dialog(QString::fromStdString(folder_), QString());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("\"Vantor\" or portion of it has crashed."));
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    // contains() on a string list compares whole strings, so spelling and double spaces must match
    // the label exactly.
    for (const char* text :
         {"Vantor has encountered a problem and might needs to close. We are sorry for the inconvenience.",
          "If you were in the middle of something, the information you were working on might be lost.",
          "Please tell us about this problem. We have created an error report that you can send to us.  We will treat "
          "this report as confidential and anonymous.",
          "The report will contain no personal information. It only consist of the information that is needed to find "
          "the source of the problem.",
          "Even thought the \"Vantor\" has crashed an attempt to save the current scene has been made to "
          "\"Vantor_crash.yvf\""})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(dialog.PrepareButton()->text(), QStringLiteral("Prepare Report File..."));
    EXPECT_EQ(dialog.DoneButton()->text(), QStringLiteral("Done"));
    EXPECT_TRUE(dialog.DoneButton()->isDefault());
}

// A crash that could not write its scene copy (an empty or no file) does not promise one.
TEST_F(CQorCrashDialogTest, WithoutASceneCopySaysItWasNotSaved) {
    const QString promise = QStringLiteral("Even thought the \"Vantor\" has crashed an attempt to save the current "
                                           "scene has been made to \"Vantor_crash.yvf\"");
    const struct {
        const char* name;
        bool empty; // else removed
    } cases[] = {{"empty file", true}, {"no file", false}};
    // SetUp's scene mark stays in both cases, so the mark alone must not be enough for the
    // promise. The first case leaves the file empty, and the second then deletes that same file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.empty)
            Put(Path(QorCrashFiles::kSceneName), "");
        else
            ASSERT_EQ(std::remove(Path(QorCrashFiles::kSceneName).c_str()), 0);
        CQorCrashDialog dialog(QString::fromStdString(folder_), QString());
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QString::fromUtf8("The current scene could not be saved to \"Vantor_crash.yvf\".")));
        EXPECT_FALSE(texts.contains(promise));
    }
}

// Takes a const reference so that a temporary dialog can be passed in; it lives until the end of
// the full expression, and the returned list holds its own strings.
QStringList Texts(const CQorCrashDialog& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// The dialog says what this crash wrote: its own scene (marked), an earlier crash's scene kept
// (none of its own), or no scene; the report, or none (its files empty and unmarked).
TEST_F(CQorCrashDialogTest, SaysWhatThisCrashWrote) {
    const QString promise = QStringLiteral("Even thought the \"Vantor\" has crashed an attempt to save the current "
                                           "scene has been made to \"Vantor_crash.yvf\"");
    const QString earlier = QStringLiteral(
        "The current scene could not be saved. \"Vantor_crash.yvf\" holds the scene of an earlier crash.");
    const QString none = QStringLiteral("The current scene could not be saved to \"Vantor_crash.yvf\".");
    const QString report = QStringLiteral("Please tell us about this problem. We have created an error report that "
                                          "you can send to us.  We will treat this report as confidential and "
                                          "anonymous.");
    const QString noReport = QStringLiteral("Please tell us about this problem. The error report could not be "
                                            "written.  We will treat this report as confidential and anonymous.");
    const struct {
        const char* name;
        bool marked;
        const char* scene; // null: no file
        bool reportWritten;
        // Refers to one of the three strings above. The loop below compares addresses to find the
        // two that must not appear, so a copy here would break that check.
        const QString& sceneText;
    } cases[] = {
        {"its own scene", true, "scene", true, promise},
        {"an earlier crash's scene", false, "scene", true, earlier},
        {"an earlier crash's scene, the report empty", false, "scene", false, earlier},
        {"no scene", false, nullptr, false, none},
        {"marked, but the scene gone", true, nullptr, true, none},
        {"marked, but the scene empty", true, "", true, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mark = Path(QorCrashCapture::kSceneWrittenFileName);
        // The result of remove is not checked, because the mark may be gone already: the second
        // case deletes it, and the third has nothing left to delete.
        if (c.marked)
            Put(mark, "");
        else
            std::remove(mark.c_str());
        // A null scene deletes the file, while "" leaves an empty one. With the mark present, both
        // must give the "could not be saved" text.
        if (c.scene != nullptr)
            Put(Path(QorCrashFiles::kSceneName), c.scene);
        else
            std::remove(Path(QorCrashFiles::kSceneName).c_str());
        // Only the report and the dump change between cases; other files and marks stay as SetUp
        // made them. Both states are written out in full, so no case depends on the one before it.
        for (const char* name : {QorCrashFiles::kReportName, QorCrashFiles::kDumpName}) {
            Put(Path(name), c.reportWritten ? name : "");
            if (c.reportWritten)
                Put(Mark(name), "");
            else
                std::remove(Mark(name).c_str());
        }
        CQorCrashDialog dialog(QString::fromStdString(folder_), QString());
        const QStringList texts = Texts(dialog);
        EXPECT_TRUE(texts.contains(c.sceneText)) << texts.join('|').toStdString();
        // Exactly one scene text may show. For "an earlier crash's scene" that is the earlier
        // text, so both the promise and the plain failure text must be absent.
        for (const QString* other : {&promise, &earlier, &none}) {
            if (other != &c.sceneText) {
                EXPECT_FALSE(texts.contains(*other));
            }
        }
        EXPECT_TRUE(texts.contains(c.reportWritten ? report : noReport)) << texts.join('|').toStdString();
        EXPECT_FALSE(texts.contains(c.reportWritten ? noReport : report));
    }
}

// The report is promised only when every file of it that the archive packs is marked whole: a file
// cut short by a full disk holds bytes but has no mark, and one that is missing is not whole either.
TEST_F(CQorCrashDialogTest, PromisesTheReportOnlyWhenEveryPackedFileIsMarkedWhole) {
    const QString report = QStringLiteral("Please tell us about this problem. We have created an error report that "
                                          "you can send to us.  We will treat this report as confidential and "
                                          "anonymous.");
    const QString noReport = QStringLiteral("Please tell us about this problem. The error report could not be "
                                            "written.  We will treat this report as confidential and anonymous.");
    // The untouched folder must give the promise first; otherwise the loop would prove nothing
    // about the file it takes away.
    EXPECT_TRUE(Texts(CQorCrashDialog(QString::fromStdString(folder_), QString())).contains(report));
    for (const char* name : QorCrashCapture::kMarkedFileNames) {
        // Two rounds for each name: first the mark is deleted and the file kept, then the file is
        // deleted and the mark kept. Either loss alone must withdraw the promise.
        for (const bool fileGone : {false, true}) {
            SCOPED_TRACE(std::string(name) + (fileGone ? ": the file missing" : ": the file unmarked"));
            ASSERT_EQ(std::remove((fileGone ? Path(name) : Mark(name)).c_str()), 0);
            const QStringList texts = Texts(CQorCrashDialog(QString::fromStdString(folder_), QString()));
            EXPECT_TRUE(texts.contains(noReport)) << texts.join('|').toStdString();
            EXPECT_FALSE(texts.contains(report));
            // Puts back both file and mark, so that the next round again has a single thing
            // wanting.
            Put(Path(name), name);
            Put(Mark(name), "");
        }
    }
    // The user's description is no file of the crash: the dialog writes it later.
    std::remove(Path(QorCrashFiles::kDescriptionName).c_str());
    EXPECT_TRUE(Texts(CQorCrashDialog(QString::fromStdString(folder_), QString())).contains(report));
}

TEST_F(CQorCrashDialogTest, PrepareWritesTheDescriptionAndArchiveThenCloses) {
    CQorCrashDialog dialog(QString::fromStdString(folder_), QString());
    dialog.show();
    dialog.SetDescription(QStringLiteral("opened a scene\nrotated the camera\nit crashed"));
    dialog.PrepareButton()->click();
    EXPECT_TRUE(dialog.Prepared());
    EXPECT_EQ(dialog.LastResult(), QorCrashFiles::PrepareResult::kWritten);
    EXPECT_FALSE(dialog.isVisible());
    // The text set above has no line break at its end; the written file has one added.
    EXPECT_EQ(Text(Path(QorCrashFiles::kDescriptionName)), "opened a scene\nrotated the camera\nit crashed\n");
    EXPECT_FALSE(vantor_test::ReadBytes(Path(QorCrashFiles::kArchiveName)).empty());
    ASSERT_EQ(prompts_.Messages().size(), 1u);
    // The one message must name the full path of the archive, so that the user can find it.
    EXPECT_NE(prompts_.Messages()[0].text.find(Path(QorCrashFiles::kArchiveName)), std::string::npos);
}

TEST_F(CQorCrashDialogTest, WithAnAddressYesStartsTheMailProgram) {
    const std::string mail = folder_ + "/fake-mail";
    // Stands in for the mail program: it writes its arguments to mail.args in its own directory,
    // where the test can read them.
    Put(mail, "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/mail.args\"\n");
    // The script is started as a program, so it needs the execute bit.
    chmod(mail.c_str(), 0755);
    // Queued before the click, because the question is asked and answered inside click().
    prompts_.QueueAnswer(QorPromptAnswer::kYes);
    CQorCrashDialog dialog(QString::fromStdString(folder_), QStringLiteral("support@example.org"));
    dialog.SetMailProgram(mail);
    dialog.PrepareButton()->click();
    EXPECT_EQ(dialog.LastResult(), QorCrashFiles::PrepareResult::kSent);
    // Read straight after the click, so the script must have finished by the time click() returns.
    EXPECT_NE(Text(folder_ + "/mail.args").find("support@example.org"), std::string::npos);
}

TEST_F(CQorCrashDialogTest, DoneClosesWithoutFilesAndOkKeepsItOpen) {
    CQorCrashDialog dialog(QString::fromStdString(folder_), QString());
    dialog.show();
    // QDialog's own accept() would hide the dialog. Here it must stay open, since accept() is also
    // what an OK action reaches.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "the OK action only takes the focus";
    dialog.DoneButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Prepared());
    // The check is on content: an empty file would pass as well as an absent one.
    EXPECT_TRUE(vantor_test::ReadBytes(Path(QorCrashFiles::kDescriptionName)).empty());
    EXPECT_TRUE(vantor_test::ReadBytes(Path(QorCrashFiles::kArchiveName)).empty());
    EXPECT_TRUE(prompts_.Messages().empty());
}

TEST_F(CQorCrashDialogTest, SupportAddressIsASettingEmptyByDefault) {
    EXPECT_TRUE(CQorCrashDialog::SupportAddress().isEmpty());
    // Program, switch and folder are separate elements, in this order.
    const std::vector<std::string> expected = {"/usr/bin/vantor", "--crash-report", folder_};
    EXPECT_EQ(CQorCrashDialog::ReportCommand("/usr/bin/vantor", folder_), expected);
}

} // namespace
