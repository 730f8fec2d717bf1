/*
 * Opens windows by word id through registered openers: a single-instance window is shown and left
 * open, while a modal or tool dialog runs to its end and is deleted before the call returns.
 */
#include "app/QorWindowRegistry.h"

#include "commands/QorWindowWords.h"
#include "ui/QorModalRunner.h"

#include <QDialog>
#include <QWidget>

#include <memory>

QorWindowAnswer QorWindowRegistry::Open(int32_t wordId) {
    const QorWindowWords::Entry* entry = QorWindowWords::Find(wordId);
    const auto found = openers_.find(wordId);
    if (entry == nullptr || found == openers_.end())
        return QorWindowAnswer::kNotAvailable;
    if (entry->kind == QorWindowWords::Kind::kSingleInstance) {
        if (QWidget* window = GetOpen(wordId)) {
            window->raise();
            window->activateWindow();
            window->setFocus();
            return QorWindowAnswer::kFocused;
        }
        QWidget* window = found->second(main_);
        if (window == nullptr)
            return QorWindowAnswer::kNotAvailable;
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Set before show, since changing the flags of a visible window hides it.
        window->setWindowFlag(Qt::Window);
        window->show();
        open_[wordId] = window;
        return QorWindowAnswer::kOpened;
    }
    // Owned here, so a widget that turns out not to be a dialog is deleted as the call answers
    // kNotAvailable.
    std::unique_ptr<QWidget> window(found->second(main_));
    auto* dialog = dynamic_cast<QDialog*>(window.get());
    if (dialog == nullptr)
        return QorWindowAnswer::kNotAvailable;
    QorModalRunner::Run(*dialog);
    return QorWindowAnswer::kOpened;
}

QorWindowAnswer QorWindowRegistry::RunTool(int32_t wordId, QorSceneTool& tool) {
    const auto found = tools_.find(wordId);
    if (found == tools_.end())
        return QorWindowAnswer::kNotAvailable;
    std::unique_ptr<QDialog> dialog(found->second(tool, main_));
    if (dialog == nullptr)
        return QorWindowAnswer::kNotAvailable;
    QorModalRunner::Run(*dialog);
    return QorWindowAnswer::kOpened;
}

QWidget* QorWindowRegistry::GetOpen(int32_t wordId) const {
    const auto found = open_.find(wordId);
    // The guarded pointer turns null when the window is deleted, so its entry may stay in the map
    // and the next Open makes a new window.
    return found != open_.end() ? found->second.data() : nullptr;
}
