/*
 * Builds, swaps and serializes one log entry. Both constructors stamp the local time and leave id
 * 0, as the log gives the id when it takes the entry in. Save, Load and GetSaveSize share one
 * field order, without a header or version, so a change to one must be made in all three.
 */
#include "core/QorEvent.h"

#include "platform/QorClock.h"

#include <utility>

QorEvent::QorEvent(int32_t type, int32_t code, const QorString& source, const QorString& description,
                   const QorString& data)
    : code_(code), type_(type), time_(QorClock::LocalTimeText().c_str()), source_(source), description_(description),
      data_(data) {}

QorEvent::QorEvent(int32_t type, int32_t code, const QorString& source, const char* description, int64_t data)
    : code_(code), type_(type), time_(QorClock::LocalTimeText().c_str()), source_(source), description_(description),
      data_(data) {}

void QorEvent::Swap(QorEvent& other) noexcept {
    std::swap(id_, other.id_);
    std::swap(code_, other.code_);
    std::swap(type_, other.type_);
    time_.Swap(other.time_);
    source_.Swap(other.source_);
    description_.Swap(other.description_);
    data_.Swap(other.data_);
}

const char* QorEvent::GetTypeName(int32_t type) {
    // Indexed by type, so the order must follow the QorEventType values.
    static const char* const names[] = {"Message", "Menu", "Redraw", "Modifier", "Error"};
    return (type >= 0 && type < 5) ? names[type] : "";
}

int32_t QorEvent::GetSaveSize(int flags) const {
    // The 12 bytes are id, code and type at 4 each.
    return 12 + time_.GetSaveSize(flags) + source_.GetSaveSize(flags) + description_.GetSaveSize(flags) +
           data_.GetSaveSize(flags);
}

int QorEvent::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteInt32(buffer, offset, id_);
    offset = QorChunk::WriteInt32(buffer, offset, code_);
    offset = QorChunk::WriteInt32(buffer, offset, type_);
    offset = time_.Save(buffer, offset);
    offset = source_.Save(buffer, offset);
    offset = description_.Save(buffer, offset);
    return data_.Save(buffer, offset);
}

// Reads straight into the fields, so a failure can leave the entry partly overwritten;
// QorEventManager::Load therefore uses a scratch entry. The last text's result is returned
// unchecked, and the caller must test it.
int QorEvent::Load(const QorLoadBuffer& buffer, int offset) {
    offset = QorChunk::ReadInt32(buffer, offset, id_);
    offset = QorChunk::ReadInt32(buffer, offset, code_);
    offset = QorChunk::ReadInt32(buffer, offset, type_);
    for (QorString* text : {&time_, &source_, &description_, &data_}) {
        if (offset < 0)
            return QOR_LOAD_FAILED;
        offset = text->Load(buffer, offset);
    }
    return offset;
}
