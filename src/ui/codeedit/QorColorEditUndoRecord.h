#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One elementary change of one line, with what undoing it needs: the text before the change and
// the caret and anchor just before it.
struct QorColorEditUndoRecord {
    enum Kind : int32_t { kLineInserted = 0, kLineRemoved = 1, kLineChanged = 2 };

    // Removed line: its text; changed line: the text before; inserted line: empty.
    std::u32string text;
    int32_t kind = kLineChanged;
    int32_t line = 0;
    int32_t caretColumn = 0;
    int32_t caretLine = 0;
    int32_t anchorColumn = 0;
    int32_t anchorLine = 0;

    bool operator==(const QorColorEditUndoRecord&) const = default;
};

// One undoable step: its records in the order the changes were made.
struct QorColorEditUndoGroup {
    std::vector<QorColorEditUndoRecord> records;
};
