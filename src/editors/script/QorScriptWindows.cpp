/*
 * Links the script editor to the window words by finding its id and creating the dialog.
 */
#include "editors/script/QorScriptWindows.h"

#include "commands/QorWindowWords.h"
#include "editors/script/CQorEditScript.h"

#include <cstring>

// Returns -1 when no entry matches exactly.
int32_t QorScriptWindows::EditorWordId() {
    for (const QorWindowWords::Entry& entry : QorWindowWords::kEntries)
        if (std::strcmp(entry.word, "windowscript") == 0)
            return entry.id;
    return -1;
}

QWidget* QorScriptWindows::OpenEditor(QorGlobal& global, QWidget* parent) {
    return new CQorEditScript(global, parent);
}
