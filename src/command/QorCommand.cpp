/*
 * Builds, edits and stores one command entry. The key code, key text and category text are worked
 * out when the entry is made or its key is set, and are then saved next to the numbers they came
 * from. Save writes the fields in a fixed order behind a chunk header and Load reads them back in
 * that order, so a field added to one must be added to the other and to the size.
 */
#include "command/QorCommand.h"

#include "command/QorCommandTable.h"
#include "command/QorKeyNames.h"
#include "core/QorChunkTags.h"

#include <utility>

namespace {
// Header 8, key index 4, three modifier bytes 3, four more integers 16: 8 + 4 + 3 + 16 = 31. The
// texts vary in length and are added by GetSaveSize.
constexpr int32_t kFixedSize = 31;
}

QorCommand::QorCommand() : categoryText_("Undefined"), caption_("Undefined") {}

QorCommand::QorCommand(int32_t scope, int32_t category, QorString caption, QorString script, int32_t keyIndex,
                       bool ctrl, bool alt, bool shift, int32_t id)
    : ctrl_(ctrl ? 1 : 0), alt_(alt ? 1 : 0), shift_(shift ? 1 : 0), id_(id), category_(category), scope_(scope),
      categoryText_(QorCommandTable::GetCategoryName(category)), caption_(std::move(caption)),
      script_(std::move(script)) {
    SetKey(keyIndex);
}

void QorCommand::SetKey(int32_t keyIndex) {
    const QorKeyNames keys;
    keyIndex_ = keyIndex;
    virtualKey_ = keys.KeyIndexToVirtualKey(keyIndex);
    keyText_ = keys.GetKeyName(keyIndex);
}

void QorCommand::SetModifiers(bool ctrl, bool alt, bool shift) {
    ctrl_ = ctrl ? 1 : 0;
    alt_ = alt ? 1 : 0;
    shift_ = shift ? 1 : 0;
}

QorString QorCommand::GetShortcutText() const {
    QorString text;
    // Index 0 stands for no key, so modifiers set without a key give no text.
    if (keyIndex_ == 0)
        return text;
    if (ctrl_ != 0)
        text += "Ctrl+";
    if (alt_ != 0)
        text += "Alt+";
    if (shift_ != 0)
        text += "Shift+";
    text += keyText_;
    return text;
}

int32_t QorCommand::GetSaveSize(int flags) const {
    return kFixedSize + keyText_.GetSaveSize(flags) + categoryText_.GetSaveSize(flags) + caption_.GetSaveSize(flags) +
           script_.GetSaveSize(flags);
}

int QorCommand::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_COMMAND, GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, keyIndex_);
    offset = QorChunk::WriteUInt8(buffer, offset, ctrl_);
    offset = QorChunk::WriteUInt8(buffer, offset, alt_);
    offset = QorChunk::WriteUInt8(buffer, offset, shift_);
    offset = QorChunk::WriteInt32(buffer, offset, virtualKey_);
    offset = QorChunk::WriteInt32(buffer, offset, id_);
    offset = QorChunk::WriteInt32(buffer, offset, category_);
    offset = QorChunk::WriteInt32(buffer, offset, scope_);
    offset = keyText_.Save(buffer, offset);
    offset = categoryText_.Save(buffer, offset);
    offset = caption_.Save(buffer, offset);
    return script_.Save(buffer, offset);
}

int QorCommand::Load(const QorLoadBuffer& buffer, int offset) {
    // Into a copy first: a damaged chunk must not leave a half-read entry behind.
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_COMMAND, header, chunk, next))
        return next;
    QorCommand read;
    next = QorChunk::ReadInt32(chunk, next, read.keyIndex_);
    next = QorChunk::ReadUInt8(chunk, next, read.ctrl_);
    next = QorChunk::ReadUInt8(chunk, next, read.alt_);
    next = QorChunk::ReadUInt8(chunk, next, read.shift_);
    next = QorChunk::ReadInt32(chunk, next, read.virtualKey_);
    next = QorChunk::ReadInt32(chunk, next, read.id_);
    next = QorChunk::ReadInt32(chunk, next, read.category_);
    next = QorChunk::ReadInt32(chunk, next, read.scope_);
    next = read.keyText_.Load(chunk, next);
    next = read.categoryText_.Load(chunk, next);
    next = read.caption_.Load(chunk, next);
    next = read.script_.Load(chunk, next);
    // One check serves all twelve reads: it needs a failed read to return a negative offset and
    // the later reads to pass it on.
    if (next < 0)
        return QOR_LOAD_FAILED;
    *this = read;
    // The end given by the header, not the offset reached, so bytes behind the last field are
    // stepped over.
    return header.end;
}
