#pragma once

#include "core/QorCrashFiles.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The crash dialog, shown by the report process that the crash capture starts once the crash files
// are written: it collects the user's description and, on "Prepare Report File...", writes it,
// packs the archive and offers to mail it. Its questions go through the engine's prompts, so it
// runs without a display in tests.
class CQorCrashDialog : public QDialog {
    Q_OBJECT
public:
    // The argument that makes the program the report process: <program> --crash-report <folder>.
    static constexpr const char* kReportArgument = "--crash-report";
    // The setting (in "Vantor Settings") that holds the support mail address; empty by default.
    static constexpr const char* kSupportAddressKey = "CrashReport/SupportAddress";

    // Said when this crash wrote its scene whole.
    static constexpr const char* kSceneSaved = "Even thought the \"Vantor\" has crashed an attempt to save the "
                                               "current scene has been made to \"Vantor_crash.yvf\"";
    // Said instead when the crash left none of its own and the folder holds no scene.
    static constexpr const char* kSceneNotSaved = "The current scene could not be saved to \"Vantor_crash.yvf\".";
    // Said instead when the crash left none of its own but an earlier crash's scene is kept.
    static constexpr const char* kEarlierSceneKept =
        "The current scene could not be saved. \"Vantor_crash.yvf\" holds the scene of an earlier crash.";
    // The report's sentence, and what stands in its place when a file of the report is not whole.
    static constexpr const char* kReportWritten = "We have created an error report that you can send to us.";
    static constexpr const char* kReportNotWritten = "The error report could not be written.";

    // folder: where the crash files are (empty: the crash folder).
    explicit CQorCrashDialog(const QString& folder = QString(), const QString& supportAddress = SupportAddress(),
                             QWidget* parent = nullptr);

    void SetDescription(const QString& text);
    QString Description() const;
    QPushButton* PrepareButton() const { return prepare_; }
    QPushButton* DoneButton() const { return done_; }
    // What the last "Prepare Report File..." did; kNoDescription before any.
    QorCrashFiles::PrepareResult LastResult() const { return result_; }
    bool Prepared() const { return prepared_; }
    // The mail program (xdg-email; tests put their own).
    void SetMailProgram(const std::string& program) { mailProgram_ = program; }

    // The crash in folder (empty: the crash folder) wrote its own scene whole (it says so by a
    // mark beside it).
    static bool SceneCopyWritten(const QString& folder);
    // The folder holds a scene, written by this crash or an earlier one.
    static bool SceneCopyKept(const QString& folder);
    // Every file of the crash that the archive packs (report, dump, both histories) is there and
    // marked whole (QorCrashCapture::kWholeEnding).
    static bool ReportWritten(const QString& folder);
    // The support address setting.
    static QString SupportAddress();
    // The command the crash capture starts: program, the report argument and the crash folder.
    static std::vector<std::string> ReportCommand(const std::string& program, const std::string& folder);
    // The report process's whole run (a QApplication exists): shows the dialog with message boxes
    // for the prompts unless prompts are installed already. Answers the program's exit code.
    static int RunReportProcess(const QString& folder);

    // The dialog's OK action (Enter outside the description) keeps it open.
    void accept() override;

private:
    void OnPrepare();

    QString folder_;
    QString supportAddress_;
    std::string mailProgram_ = "xdg-email";
    QLabel* picture_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QPushButton* prepare_ = nullptr;
    QPushButton* done_ = nullptr;
    QorCrashFiles::PrepareResult result_ = QorCrashFiles::PrepareResult::kNoDescription;
    bool prepared_ = false;
};
