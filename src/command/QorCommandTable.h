#pragma once

#include "command/QorCommand.h"
#include "core/QorChunk.h"
#include "core/QorList.h"
#include "core/QorString.h"

#include <cstdint>

// The commands that menus, tool bars and shortcuts run, in table order (the order entries were
// added). Lookups take the first match in that order; ids and shortcuts need not be unique.
// The program keeps one table for the whole run (QorGetCommandTable); tests build their own.
class QorCommandTable {
public:
    static constexpr int32_t kDefaultCount = 248;
    // Commands the user creates take ids from here up.
    static constexpr int32_t kFirstUserCommandId = 0x7000;

    // With the default commands, as the program starts.
    QorCommandTable();
    // Empty when addDefaults is false.
    explicit QorCommandTable(bool addDefaults);
    ~QorCommandTable();
    QorCommandTable(const QorCommandTable&) = delete;
    QorCommandTable& operator=(const QorCommandTable&) = delete;

    int32_t GetCount() const { return entries_.GetCount(); }
    // Null for an index outside the table.
    QorCommand* GetAt(int index) const { return entries_.GetAt(index); }
    // Appends at the end; the table owns the entry from then on.
    void Add(QorCommand* entry);
    QorCommand* FindById(int32_t id) const;
    // Compares the stored virtual-key code, so entries without a key (code -1) never match a key.
    QorCommand* FindByKey(int32_t scope, int32_t virtualKey, uint8_t ctrl, uint8_t alt, uint8_t shift) const;
    // Deletes the first entry with the id; nothing when there is none.
    void RemoveById(int32_t id);
    // One more than the highest id at or above 0x7000, else 0x7000.
    int32_t GetNextUserCommandId() const;

    static QorString GetCategoryName(int32_t category);
    // "\t" and the shortcut text, or "" when no entry has the id or its entry has no shortcut.
    QorString GetShortcutMenuText(int32_t id) const;

    // Appends the 248 default commands.
    void AddDefaults();

    // Chunk 0xA010: the count, then each entry's chunk in table order.
    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // A stored table replaces this one entirely. A chunk of another kind is skipped and leaves the
    // table as it is; so does a damaged one (QOR_LOAD_FAILED), so that a broken file cannot take
    // every menu command and shortcut away.
    int Load(const QorLoadBuffer& buffer, int offset);

private:
    QorList<QorCommand> entries_;
};

// The program's one command table: the installed one, else one made with its defaults on first use.
QorCommandTable& QorGetCommandTable();
// The engine start-up installs the table it owns; null goes back to a table of the defaults kept
// for code that runs without the start-up (tests).
void QorInstallCommandTable(QorCommandTable* table);
