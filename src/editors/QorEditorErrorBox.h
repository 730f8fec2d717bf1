#pragma once

#include "platform/QorPrompts.h"

// How the editors report a failed load, save or compile: the text alone, with an OK button and the error icon.
inline void QorEditorShowError(const char* text) {
    QorPrompt::MessageBox(text, "", QorPromptButtons::kOk, QorPromptIcon::kError);
}
