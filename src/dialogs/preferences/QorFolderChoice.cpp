/*
 * Turns the typed text, or the shown folder when nothing was typed, into an absolute folder path
 * in steps: refuse doubled separators, drop one trailing separator, resolve a relative path, offer
 * to create what is missing. The caller's string is written only on success.
 */
#include "dialogs/preferences/QorFolderChoice.h"

#include "platform/QorPrompts.h"

#include <filesystem>
#include <system_error>

namespace QorFolderChoice {

bool Resolve(const std::string& typed, const std::string& shown, std::string& chosen) {
    std::string path = typed.empty() ? shown : typed;
    if (path.find("//") != std::string::npos || path.find("\\\\") != std::string::npos) {
        QorPrompt::MessageBox(kInvalidFolder, "", QorPromptButtons::kOk, QorPromptIcon::kError);
        return false;
    }
    // The length test keeps a lone "/" intact.
    if (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    if (!path.empty() && path.front() != '/') {
        // Relative to the folder on show, not to the program's working folder.
        std::string base = shown;
        // With "/home/x" on show, a typed "maps" becomes "/home/x/maps".
        if (!base.empty() && base.back() != '/')
            base += '/';
        path = base + path;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        const QorPromptAnswer answer =
            QorPrompt::MessageBox(path + kCreateQuestion, "", QorPromptButtons::kYesNo, QorPromptIcon::kQuestion);
        if (answer == QorPromptAnswer::kYes) {
            std::filesystem::create_directories(path, error);
            // The folder is tested again because create_directories reports whether it created
            // something, not whether the folder exists.
            if (!std::filesystem::is_directory(path, error)) {
                QorPrompt::MessageBox(kCreateFailed + path, "", QorPromptButtons::kOk, QorPromptIcon::kError);
                return false;
            }
        }
    }
    chosen = path == "/" ? path : path + "/";
    return true;
}

} // namespace QorFolderChoice
