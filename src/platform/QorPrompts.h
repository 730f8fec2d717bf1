#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The questions engine code asks the user: message boxes and the file and folder pickers. The
// engine never shows a window itself; the application installs an implementation over its
// toolkit, tests install scripted answers, and with none installed every question takes its
// default answer and is written to the standard error stream, so engine code runs headless.

enum class QorPromptButtons : int32_t { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class QorPromptIcon : int32_t { kNone, kError, kExclamation, kInformation, kQuestion };
enum class QorPromptAnswer : int32_t { kOk, kCancel, kYes, kNo };

struct QorMessageBoxRequest {
    std::string text;
    // Empty: the program's own title.
    std::string caption;
    QorPromptButtons buttons = QorPromptButtons::kOk;
    QorPromptIcon icon = QorPromptIcon::kNone;
    // The answer when nobody can be asked; the first button of the set when left unset.
    bool hasDefaultAnswer = false;
    QorPromptAnswer defaultAnswer = QorPromptAnswer::kOk;

    // The default answer as described above.
    QorPromptAnswer DefaultAnswer() const;
};

struct QorFileRequest {
    std::string caption;
    // The folder the picker starts in and the name it proposes.
    std::string folder;
    std::string fileName;
    // Without the dot, e.g. "ysl".
    std::string defaultExtension;
    // Pairs of description and pattern separated by '|', e.g. "YSL Files (*.ysl)|*.ysl|".
    std::string filter;
};

struct QorFolderRequest {
    std::string caption;
    std::string folder;
};

class QorPrompts {
public:
    virtual ~QorPrompts();
    virtual QorPromptAnswer MessageBox(const QorMessageBoxRequest& request) = 0;
    // True with the chosen path; false when the user cancelled.
    virtual bool OpenFile(const QorFileRequest& request, std::string& path) = 0;
    virtual bool SaveFile(const QorFileRequest& request, std::string& path) = 0;
    virtual bool PickFolder(const QorFolderRequest& request, std::string& path) = 0;
};

// What engine code calls. Each goes to the installed implementation, or takes the default answer
// (the request's default for a message box, cancel for the pickers) when there is none.
namespace QorPrompt {

// Installs prompts (not owned; null uninstalls) and returns the one it replaces.
QorPrompts* Install(QorPrompts* prompts);
QorPrompts* Installed();

QorPromptAnswer MessageBox(const QorMessageBoxRequest& request);
// The common case: text, caption, buttons and icon with the default answer of the button set.
QorPromptAnswer MessageBox(const std::string& text, const std::string& caption, QorPromptButtons buttons,
                           QorPromptIcon icon);
bool OpenFile(const QorFileRequest& request, std::string& path);
bool SaveFile(const QorFileRequest& request, std::string& path);
bool PickFolder(const QorFolderRequest& request, std::string& path);

} // namespace QorPrompt

// Prompts that answer from a script and keep every question, for tests. A message box takes the
// next queued answer, or its default when the queue is empty; a picker takes the next queued path,
// or cancels when there is none.
class QorScriptedPrompts : public QorPrompts {
public:
    QorPromptAnswer MessageBox(const QorMessageBoxRequest& request) override;
    bool OpenFile(const QorFileRequest& request, std::string& path) override;
    bool SaveFile(const QorFileRequest& request, std::string& path) override;
    bool PickFolder(const QorFolderRequest& request, std::string& path) override;

    void QueueAnswer(QorPromptAnswer answer) { answers_.push_back(answer); }
    void QueuePath(const std::string& path) { paths_.push_back(path); }

    const std::vector<QorMessageBoxRequest>& Messages() const { return messages_; }
    // The texts of the message boxes shown so far, in order.
    std::vector<std::string> MessageTexts() const;
    const std::vector<QorFileRequest>& FileRequests() const { return fileRequests_; }
    const std::vector<QorFolderRequest>& FolderRequests() const { return folderRequests_; }

private:
    bool NextPath(std::string& path);

    std::deque<QorPromptAnswer> answers_;
    std::deque<std::string> paths_;
    std::vector<QorMessageBoxRequest> messages_;
    std::vector<QorFileRequest> fileRequests_;
    std::vector<QorFolderRequest> folderRequests_;
};

// Installs prompts for the lifetime of the object and puts the previous ones back after.
class QorPromptsScope {
public:
    explicit QorPromptsScope(QorPrompts* prompts) : previous_(QorPrompt::Install(prompts)) {}
    ~QorPromptsScope() { QorPrompt::Install(previous_); }
    QorPromptsScope(const QorPromptsScope&) = delete;
    QorPromptsScope& operator=(const QorPromptsScope&) = delete;

private:
    QorPrompts* previous_;
};
