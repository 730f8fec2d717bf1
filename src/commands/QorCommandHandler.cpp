/*
 * Gives word handlers one loop that parses options up to the end of the line or the first error,
 * and short paths to the prompt, interpreter, menu and window. The interpreter, menu, item and
 * window are each tested for null, so a handler can call these helpers in a run that has none of
 * them.
 */
#include "commands/QorCommandHandler.h"

#include "command/QorMenuItem.h"
#include "command/QorScriptContext.h"
#include "command/QorScriptProcessor.h"
#include "commands/QorCommandWindow.h"
#include "engine/QorGlobal.h"
#include "platform/QorPrompts.h"

bool QorCommandHandler::ReadOptions(QorScriptContext& context, uint32_t accepted, Options& options) {
    while (!context.IsAtEnd()) {
        // The mask is tested before the token, so an option the command does not accept goes on to
        // the error branch. With accepted = 5, "-confirm" and "-file" can match, but "-dialog"
        // cannot, since 5 & 2 is 0.
        if ((accepted & kOptionConfirm) != 0 && context.MatchSymbol("-confirm")) {
            options.confirm = true;
        } else if ((accepted & kOptionDialog) != 0 && context.MatchSymbol("-dialog")) {
            options.dialog = true;
        } else if ((accepted & kOptionFile) != 0 && context.MatchSymbol("-file")) {
            if (!context.GetString(options.file, QorString(kFilenameMissing)))
                return false;
        } else {
            // A token that is no symbol has already set an error of its own; ours replaces it.
            context.SetError(QorString(kUnknownParameter));
            return false;
        }
    }
    return true;
}

bool QorCommandHandler::Confirm(const char* text) {
    QorMessageBoxRequest request;
    request.text = text;
    request.buttons = QorPromptButtons::kYesNo;
    request.icon = QorPromptIcon::kExclamation;
    return QorPrompt::MessageBox(request) == QorPromptAnswer::kYes;
}

void QorCommandHandler::Send(int32_t id, int32_t param, intptr_t data) const {
    if (QorScriptProcessor* interpreter = global_.GetInterpreter())
        interpreter->Send(id, param, data);
}

void QorCommandHandler::SetTitle(const QorString& title) const {
    if (window_ != nullptr)
        window_->SetTitle(title);
}

void QorCommandHandler::EnableMenuItem(int32_t commandId, bool enabled) const {
    if (QorMenuItem* menu = global_.GetMenu(0)) {
        if (QorMenuItem* item = menu->FindById(commandId))
            item->SetFlag(QorMenuItem::kDisabled, !enabled);
    }
    // The window is told even when no menu or item was found above.
    if (window_ != nullptr)
        window_->MenuChanged(commandId);
}
