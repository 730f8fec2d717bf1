#pragma once

#include "core/QorString.h"

// The index of a word in a table of lower-case names, ignoring the word's case; -1 when absent.
// Script keys and their symbolic values are looked up this way.
inline int QorFindWord(const QorString& word, const char* const* names, int count) {
    QorString lowered(word);
    lowered.MakeLower();
    for (int i = 0; i < count; ++i) {
        if (lowered == QorString(names[i]))
            return i;
    }
    return -1;
}
