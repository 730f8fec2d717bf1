#pragma once

#include "core/QorChunk.h"
#include "core/QorString.h"

#include <cstdint>

enum QorEventType : int32_t {
    QOR_EVENT_MESSAGE = 0,
    QOR_EVENT_MENU = 1,
    QOR_EVENT_REDRAW = 2,
    QOR_EVENT_MODIFIER = 3,
    QOR_EVENT_ERROR = 4,
};

// One entry of the event log.
class QorEvent {
public:
    // An empty slot: id 0, code 0, type 0, every text "".
    QorEvent() = default;
    // An entry with id 0 stamped with the current local time. Type comes before code.
    QorEvent(int32_t type, int32_t code, const QorString& source, const QorString& description, const QorString& data);
    // The same with the description and the data word (in decimal) built where they are kept, as a
    // bus message's entry is: no text is made twice.
    QorEvent(int32_t type, int32_t code, const QorString& source, const char* description, int64_t data);
    QorEvent(const QorEvent&) = default;
    QorEvent& operator=(const QorEvent&) = default;
    // Trades every field with the other entry: its texts change hands, none is copied.
    void Swap(QorEvent& other) noexcept;

    int32_t GetId() const { return id_; }
    int32_t GetCode() const { return code_; }
    int32_t GetType() const { return type_; }
    const QorString& GetTime() const { return time_; }
    const QorString& GetSource() const { return source_; }
    const QorString& GetDescription() const { return description_; }
    const QorString& GetData() const { return data_; }

    void SetId(int32_t id) { id_ = id; }
    void SetTime(const QorString& time) { time_ = time; }

    // "Message", "Menu", "Redraw", "Modifier", "Error"; "" for any other type.
    static const char* GetTypeName(int32_t type);
    const char* GetTypeName() const { return GetTypeName(type_); }

    // Save form of the event-history file: id, code, type, then time, source, description, data.
    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    int Load(const QorLoadBuffer& buffer, int offset);

private:
    int32_t id_ = 0;
    int32_t code_ = 0;
    int32_t type_ = 0;
    QorString time_;
    QorString source_;
    QorString description_;
    QorString data_;
};
