/*
 * Keeps the command entries in one ordered list that owns them, searches it from the front, and
 * stores it as a chunk holding one nested chunk per entry. Loading builds the new entries aside
 * and swaps them in only after the last one was read. The rest of the program reaches the table
 * through one global pointer, with a default-filled table behind it when nothing is installed.
 */
#include "command/QorCommandTable.h"

#include "command/QorDefaultCommands.h"
#include "core/QorChunkTags.h"

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Chunk header 8 and entry count 4.
constexpr int32_t kTableFixedSize = 12;

// The position is the category number: 0 gives "Files", 10 gives "Animation Editor". Entries store
// that number, so a new name belongs at the end.
const char* const kCategoryNames[] = {"Files",  "Edit", "Tools", "Display", "Create",          "Windows",
                                      "Render", "Help", "View",  "Global",  "Animation Editor"};
constexpr int32_t kCategoryCount = sizeof(kCategoryNames) / sizeof(kCategoryNames[0]);

} // namespace

QorCommandTable::QorCommandTable() : QorCommandTable(true) {}

QorCommandTable::QorCommandTable(bool addDefaults) {
    if (addDefaults)
        AddDefaults();
}

QorCommandTable::~QorCommandTable() {
    entries_.RemoveAll(true);
}

void QorCommandTable::Add(QorCommand* entry) {
    // The searches use each entry without a null check, so a null must not get into the list.
    if (entry != nullptr)
        entries_.Append(entry);
}

QorCommand* QorCommandTable::FindById(int32_t id) const {
    for (int i = 0; i < entries_.GetCount(); ++i) {
        QorCommand* entry = entries_.GetAt(i);
        if (entry->GetId() == id)
            return entry;
    }
    return nullptr;
}

// The modifiers are compared as bytes, and entries hold 1 for a set one: pass 0 or 1, not just
// some nonzero value.
QorCommand* QorCommandTable::FindByKey(int32_t scope, int32_t virtualKey, uint8_t ctrl, uint8_t alt,
                                       uint8_t shift) const {
    for (int i = 0; i < entries_.GetCount(); ++i) {
        QorCommand* entry = entries_.GetAt(i);
        if (entry->GetScope() == scope && entry->GetVirtualKey() == virtualKey && entry->GetCtrl() == ctrl &&
            entry->GetAlt() == alt && entry->GetShift() == shift)
            return entry;
    }
    return nullptr;
}

void QorCommandTable::RemoveById(int32_t id) {
    if (QorCommand* entry = FindById(id); entry != nullptr)
        entries_.Remove(entry, true);
}

int32_t QorCommandTable::GetNextUserCommandId() const {
    int32_t next = kFirstUserCommandId;
    for (int i = 0; i < entries_.GetCount(); ++i) {
        const int32_t id = entries_.GetAt(i)->GetId();
        // With ids 0x7000 and 0x7005 the result is 0x7006: gaps are not filled. INT32_MAX is
        // passed over because adding one to it would overflow.
        if (id >= next && id < INT32_MAX)
            next = id + 1;
    }
    return next;
}

QorString QorCommandTable::GetCategoryName(int32_t category) {
    if (category >= 0 && category < kCategoryCount)
        return QorString(kCategoryNames[category]);
    // Also the answer for -2, the category of a blank entry, although such an entry's own text is
    // just "Undefined".
    return QorString("Undefined Command Category");
}

QorString QorCommandTable::GetShortcutMenuText(int32_t id) const {
    const QorCommand* entry = FindById(id);
    if (entry == nullptr)
        return QorString();
    const QorString shortcut = entry->GetShortcutText();
    if (shortcut.IsEmpty())
        return shortcut;
    return QorString("\t") + shortcut;
}

void QorCommandTable::AddDefaults() {
    for (const QorDefaultCommand& row : QorDefaultCommands()) {
        entries_.Append(new QorCommand(row.scope, row.category, QorString(row.caption), QorString(row.script),
                                       row.keyIndex, row.ctrl != 0, row.alt != 0, row.shift != 0, row.id));
    }
}

int32_t QorCommandTable::GetSaveSize(int flags) const {
    int32_t size = kTableFixedSize;
    for (int i = 0; i < entries_.GetCount(); ++i)
        size += entries_.GetAt(i)->GetSaveSize(flags);
    return size;
}

int QorCommandTable::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_COMMAND_TABLE, GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, entries_.GetCount());
    for (int i = 0; i < entries_.GetCount(); ++i)
        offset = entries_.GetAt(i)->Save(buffer, offset);
    return offset;
}

int QorCommandTable::Load(const QorLoadBuffer& buffer, int offset) {
    // The whole chunk is read before the table changes. Every entry chunk has at least its 8-byte
    // header, which bounds the count by the chunk.
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_COMMAND_TABLE, header, chunk, next))
        return next;
    int32_t count = 0;
    next = QorChunk::ReadCount(chunk, next, count, QorChunk::kHeaderSize);
    if (next < 0)
        return QOR_LOAD_FAILED;
    std::vector<std::unique_ptr<QorCommand>> read;
    read.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<QorCommand>();
        next = entry->Load(chunk, next);
        // Leaving here frees the entries read so far, and the table has not been touched yet.
        if (next < 0)
            return QOR_LOAD_FAILED;
        // A chunk of another kind leaves its blank entry, which is kept all the same.
        read.push_back(std::move(entry));
    }

    // Pointers to entries obtained before this call dangle from here on.
    entries_.RemoveAll(true);
    for (auto& entry : read)
        entries_.Append(entry.release());
    return header.end;
}

namespace {
// Not owned: whoever installs a table must take it out again before destroying it.
std::atomic<QorCommandTable*> installedTable{nullptr};
}

QorCommandTable& QorGetCommandTable() {
    if (QorCommandTable* table = installedTable.load())
        return *table;
    // Made by the first call that finds no installed table, then kept: a later return to it shows
    // the changes made to it earlier.
    static QorCommandTable table;
    return table;
}

void QorInstallCommandTable(QorCommandTable* table) {
    installedTable.store(table);
}
