/*
 * Ties the animation editor to its window word: one function looks the word's id up in the word
 * table, the other builds a new editor.
 */
#include "editors/animation/QorAnimationWindows.h"

#include "commands/QorWindowWords.h"
#include "editors/animation/CQorEditAnimation.h"

#include <cstring>

int32_t QorAnimationWindows::EditorWordId() {
    for (const QorWindowWords::Entry& entry : QorWindowWords::kEntries) {
        if (std::strcmp(entry.word, "windowanimation") == 0)
            return entry.id;
    }
    // No entry carries the word.
    return -1;
}

QWidget* QorAnimationWindows::OpenEditor(QorGlobal& global, const QorCommandTable& commands, QWidget* parent) {
    return new CQorEditAnimation(global, commands, parent);
}
