/*
 * Ties the shading editor to the window registry: one function finds the word's id, the other
 * makes the window.
 */
#include "editors/shader/QorShaderWindows.h"

#include "commands/QorWindowWords.h"
#include "editors/shader/CQorEditShader.h"

#include <cstring>

int32_t QorShaderWindows::EditorWordId() {
    for (const QorWindowWords::Entry& entry : QorWindowWords::kEntries)
        if (std::strcmp(entry.word, "windowshader") == 0)
            return entry.id;
    // An unlisted word gives -1.
    return -1;
}

QWidget* QorShaderWindows::OpenEditor(QorGlobal& global, QWidget* parent) {
    return new CQorEditShader(global, parent);
}
