/*
 * Shows the crash dialog and turns the user's answer into a report. RunReportProcess makes sure
 * prompts are installed, builds the dialog on the crash folder and runs it modally. The
 * constructor looks once at the crash files there, through the static checks further down, and
 * picks its sentences from what they find, so the files must be in place before the dialog is
 * made. The prepare button hands the description, the address and the mail program to
 * QorCrashFiles::PrepareReport, keeps the result and closes the dialog.
 */
#include "app/CQorCrashDialog.h"

#include "app/QorAppSettings.h"

#include "platform/QorCrashCapture.h"
#include "platform/QorPrompts.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Message boxes of the report process, which has no main window to install its own prompts.
class CrashPrompts : public QorPrompts {
public:
    // Only a yes/no request can answer anything but kOk. For one of those, leaving the box in any
    // way other than the Yes button counts as No.
    QorPromptAnswer MessageBox(const QorMessageBoxRequest& request) override {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (request.icon) {
        case QorPromptIcon::kError:
            icon = QMessageBox::Critical;
            break;
        case QorPromptIcon::kExclamation:
            icon = QMessageBox::Warning;
            break;
        case QorPromptIcon::kInformation:
            icon = QMessageBox::Information;
            break;
        case QorPromptIcon::kQuestion:
            icon = QMessageBox::Question;
            break;
        case QorPromptIcon::kNone:
            break;
        }
        const bool yesNo = request.buttons == QorPromptButtons::kYesNo;
        QMessageBox box(icon, QString::fromUtf8(request.caption.empty() ? "Vantor" : request.caption.c_str()),
                        QString::fromUtf8(request.text.c_str()),
                        yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
        const int answer = box.exec();
        if (!yesNo)
            return QorPromptAnswer::kOk;
        return answer == QMessageBox::Yes ? QorPromptAnswer::kYes : QorPromptAnswer::kNo;
    }
    // There is no file or folder picker here: each of these requests answers false at once and
    // leaves the output string as it was.
    bool OpenFile(const QorFileRequest&, std::string&) override { return false; }
    bool SaveFile(const QorFileRequest&, std::string&) override { return false; }
    bool PickFolder(const QorFolderRequest&, std::string&) override { return false; }
};

QLabel* Text(const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setWordWrap(true);
    return label;
}

} // namespace

CQorCrashDialog::CQorCrashDialog(const QString& folder, const QString& supportAddress, QWidget* parent)
    : QDialog(parent), folder_(folder), supportAddress_(supportAddress) {
    setWindowTitle(QStringLiteral("\"Vantor\" or portion of it has crashed."));
    setModal(true);

    picture_ = new QLabel;
    auto* picture = picture_;
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* intro = new QVBoxLayout;
    intro->addWidget(Text("Vantor has encountered a problem and might needs to close. We are sorry for the "
                          "inconvenience."));
    intro->addWidget(
        Text("If you were in the middle of something, the information you were working on might be lost."));
    top->addLayout(intro, 1);

    description_ = new QPlainTextEdit;
    auto* group = new QGroupBox(QStringLiteral("Describe what you were doing when the error occurred (optional):"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(description_);

    prepare_ = new QPushButton(QStringLiteral("Prepare Report File..."));
    done_ = new QPushButton(QStringLiteral("Done"));
    done_->setDefault(true);
    // A push button in a dialog is auto-default unless told otherwise and would take over Enter
    // when focused; turning that off leaves Done as the default.
    prepare_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(prepare_);
    buttons->addWidget(done_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The joined std::string is a temporary that lives to the end of this statement, long enough
    // because Text copies it into a QString.
    layout->addWidget(Text((std::string("Please tell us about this problem. ") +
                            (ReportWritten(folder_) ? kReportWritten : kReportNotWritten) +
                            "  We will treat this report as confidential and anonymous.")
                               .c_str()));
    layout->addWidget(Text("To help us diagnose the cause of this error and improve this software, please describe "
                           "what you were doing when this error occurred, and send this report to us."));
    layout->addWidget(group, 1);
    layout->addWidget(Text("The report will contain no personal information. It only consist of the information that "
                           "is needed to find the source of the problem."));
    // What this crash wrote, not what the folder holds: a scene there may be an earlier crash's.
    if (SceneCopyWritten(folder_))
        layout->addWidget(Text(kSceneSaved));
    else
        layout->addWidget(Text(SceneCopyKept(folder_) ? kEarlierSceneKept : kSceneNotSaved));
    layout->addLayout(buttons);

    // Done goes to reject because accept is overridden below and does not close the dialog.
    connect(done_, &QPushButton::clicked, this, &QDialog::reject);
    connect(prepare_, &QPushButton::clicked, this, &CQorCrashDialog::OnPrepare);
}

void CQorCrashDialog::SetDescription(const QString& text) {
    description_->setPlainText(text);
}

QString CQorCrashDialog::Description() const {
    return description_->toPlainText();
}

void CQorCrashDialog::accept() {
    setFocus();
}

// The result is stored before done() ends the modal loop, so whoever ran exec can read LastResult
// and Prepared afterwards. The dialog code is Rejected whether or not the report was made and
// tells nothing about it.
void CQorCrashDialog::OnPrepare() {
    result_ = QorCrashFiles::PrepareReport(Description().toStdString(), supportAddress_.toStdString(),
                                           folder_.toStdString(), mailProgram_);
    prepared_ = true;
    // The dialog closes after every outcome.
    done(QDialog::Rejected);
}

namespace {

QFileInfo CrashFile(const char* name, const QString& folder) {
    return QFileInfo(QString::fromStdString(QorCrashFiles::PathOf(name, folder.toStdString())));
}

// A missing file, a directory and a file of zero bytes all count as holding nothing.
bool HoldsBytes(const QFileInfo& file) {
    return file.isFile() && file.size() > 0;
}

} // namespace

// Mark and scene are both needed. With both, the dialog says the scene was saved; with a scene but
// no mark, it says an earlier crash's scene is kept; without a scene of at least one byte it says
// nothing was saved, even if a mark is there.
bool CQorCrashDialog::SceneCopyWritten(const QString& folder) {
    // The crash writes its scene whole or not at all, and marks it only once it is in place.
    return CrashFile(QorCrashCapture::kSceneWrittenFileName, folder).isFile() && SceneCopyKept(folder);
}

bool CQorCrashDialog::SceneCopyKept(const QString& folder) {
    return HoldsBytes(CrashFile(QorCrashFiles::kSceneName, folder));
}

// Each name in kMarkedFileNames needs two files: the one of that name and the one with
// kWholeEnding added. One missing file makes the whole answer false. Sizes are not looked at, so
// an empty file with its mark passes.
bool CQorCrashDialog::ReportWritten(const QString& folder) {
    // A file is whole only with its mark, made once its last byte was written and synced: a full
    // disk leaves a report cut short, or an empty one, without it.
    for (const char* name : QorCrashCapture::kMarkedFileNames)
        if (!CrashFile(name, folder).isFile() ||
            !CrashFile((std::string(name) + QorCrashCapture::kWholeEnding).c_str(), folder).isFile())
            return false;
    return true;
}

QString CQorCrashDialog::SupportAddress() {
    return QorAppSettings::Open()->value(QString::fromUtf8(kSupportAddressKey), QString()).toString();
}

std::vector<std::string> CQorCrashDialog::ReportCommand(const std::string& program, const std::string& folder) {
    return {program, kReportArgument, folder};
}

// CrashPrompts lives on this stack frame, so it has to be uninstalled before the return or the
// engine would keep a dangling pointer. Prompts found installed on entry are neither replaced nor
// removed.
int CQorCrashDialog::RunReportProcess(const QString& folder) {
    CrashPrompts prompts;
    QorPrompts* previous = QorPrompt::Installed();
    if (previous == nullptr)
        QorPrompt::Install(&prompts);
    CQorCrashDialog dialog(folder);
    // Only here: an icon made by a test's application that is destroyed at exit crashes Qt's clean-up.
    dialog.picture_->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    dialog.exec();
    if (previous == nullptr)
        QorPrompt::Install(nullptr);
    return 0;
}
