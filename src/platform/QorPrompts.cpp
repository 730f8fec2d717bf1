/*
 * Passes each question from engine code to the one installed QorPrompts, or answers it on the spot
 * when none is installed. The installed pointer is atomic and shared by all threads, but not
 * owned: an implementation must outlive its installation and the calls still running in it.
 * QorScriptedPrompts is one such implementation, which records each request and then answers from
 * two queues, one of answers and one of paths.
 */
#include "platform/QorPrompts.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<QorPrompts*> g_prompts{nullptr};

const char* AnswerName(QorPromptAnswer answer) {
    switch (answer) {
    case QorPromptAnswer::kOk:
        return "OK";
    case QorPromptAnswer::kCancel:
        return "Cancel";
    case QorPromptAnswer::kYes:
        return "Yes";
    case QorPromptAnswer::kNo:
        return "No";
    }
    return "?";
}

void LogUnanswered(const char* kind, const std::string& caption, const std::string& text, const char* answer) {
    std::fprintf(stderr, "Vantor: %s without a user interface: [%s] %s -> %s\n", kind, caption.c_str(), text.c_str(),
                 answer);
}

} // namespace

QorPromptAnswer QorMessageBoxRequest::DefaultAnswer() const {
    if (hasDefaultAnswer)
        return defaultAnswer;
    // Both yes/no sets give kYes and the other two kOk, so an unattended kOkCancel question counts
    // as confirmed unless the request sets its own default.
    switch (buttons) {
    case QorPromptButtons::kYesNo:
    case QorPromptButtons::kYesNoCancel:
        return QorPromptAnswer::kYes;
    case QorPromptButtons::kOk:
    case QorPromptButtons::kOkCancel:
        break;
    }
    return QorPromptAnswer::kOk;
}

QorPrompts::~QorPrompts() = default;

namespace QorPrompt {

QorPrompts* Install(QorPrompts* prompts) {
    // Swapping and reading the old pointer is one step, so a scope puts back exactly what it
    // displaced. Nested scopes must end in reverse order, or a stale pointer is installed again.
    return g_prompts.exchange(prompts);
}

QorPrompts* Installed() {
    return g_prompts.load();
}

QorPromptAnswer MessageBox(const QorMessageBoxRequest& request) {
    // Loaded once into a local, so an uninstall between the check and the call cannot turn the
    // pointer null.
    if (QorPrompts* prompts = Installed(); prompts != nullptr)
        return prompts->MessageBox(request);
    const QorPromptAnswer answer = request.DefaultAnswer();
    LogUnanswered("message box", request.caption, request.text, AnswerName(answer));
    return answer;
}

QorPromptAnswer MessageBox(const std::string& text, const std::string& caption, QorPromptButtons buttons,
                           QorPromptIcon icon) {
    QorMessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.buttons = buttons;
    request.icon = icon;
    return MessageBox(request);
}

bool OpenFile(const QorFileRequest& request, std::string& path) {
    if (QorPrompts* prompts = Installed(); prompts != nullptr)
        return prompts->OpenFile(request, path);
    // The log line shows the starting folder in place of a message text. path stays untouched on
    // this way out, so callers must go by the result.
    LogUnanswered("open-file dialog", request.caption, request.folder, "Cancel");
    return false;
}

bool SaveFile(const QorFileRequest& request, std::string& path) {
    if (QorPrompts* prompts = Installed(); prompts != nullptr)
        return prompts->SaveFile(request, path);
    LogUnanswered("save-file dialog", request.caption, request.folder, "Cancel");
    return false;
}

bool PickFolder(const QorFolderRequest& request, std::string& path) {
    if (QorPrompts* prompts = Installed(); prompts != nullptr)
        return prompts->PickFolder(request, path);
    LogUnanswered("folder picker", request.caption, request.folder, "Cancel");
    return false;
}

} // namespace QorPrompt

QorPromptAnswer QorScriptedPrompts::MessageBox(const QorMessageBoxRequest& request) {
    // Recorded before the queue is looked at, so questions that take their default are listed too.
    messages_.push_back(request);
    if (answers_.empty())
        return request.DefaultAnswer();
    const QorPromptAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

// The open, save and folder pickers all draw from this one queue, so paths must be queued in the
// order the pickers will run: with "a" then "b" queued, OpenFile followed by PickFolder yields
// "a", then "b". An empty queue leaves path as it was.
bool QorScriptedPrompts::NextPath(std::string& path) {
    if (paths_.empty())
        return false;
    path = paths_.front();
    paths_.pop_front();
    return true;
}

bool QorScriptedPrompts::OpenFile(const QorFileRequest& request, std::string& path) {
    fileRequests_.push_back(request);
    return NextPath(path);
}

bool QorScriptedPrompts::SaveFile(const QorFileRequest& request, std::string& path) {
    fileRequests_.push_back(request);
    return NextPath(path);
}

bool QorScriptedPrompts::PickFolder(const QorFolderRequest& request, std::string& path) {
    folderRequests_.push_back(request);
    return NextPath(path);
}

std::vector<std::string> QorScriptedPrompts::MessageTexts() const {
    std::vector<std::string> texts;
    texts.reserve(messages_.size());
    for (const QorMessageBoxRequest& message : messages_)
        texts.push_back(message.text);
    return texts;
}
