/*
 * Holds the identity, flags and reference count of engine objects and stores all but the count in
 * the innermost chunk. Name and hidden flag change through ReplaceName and ReplaceHidden, whether
 * set, copied or loaded, so the change hooks see each of these paths.
 */
#include "core/QorBaseClass.h"

#include "core/QorChunkTags.h"

QorBaseClass::QorBaseClass() : name_("Undefined") {}

QorBaseClass::~QorBaseClass() = default;

void QorBaseClass::SetName(const QorString& name) {
    ReplaceName(name);
}

void QorBaseClass::ReplaceName(const QorString& name) {
    // An equal name returns early, so NameChanged is not called without a change.
    if (name_ == name)
        return;
    QorString previous = name_;
    name_ = name;
    NameChanged(previous);
}

void QorBaseClass::ReplaceHidden(uint8_t hidden) {
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    HiddenChanged();
}

void QorBaseClass::CopyFrom(const QorBaseClass& other) {
    ReplaceName(other.name_);
    ReplaceHidden(other.hidden_);
}

QorBaseClass* QorBaseClass::Clone() const {
    return nullptr;
}

int32_t QorBaseClass::GetSaveSize(int flags) const {
    // The 14 bytes are 8 of header, 4 of id and 1 for each flag.
    return name_.GetSaveSize(flags) + 14;
}

int QorBaseClass::Save(uint8_t* buffer, int offset) const {
    // The qualified call: a derived class's size must not land in the base chunk's header.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_BASE_CLASS, QorBaseClass::GetSaveSize(0));
    offset = name_.Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, id_);
    offset = QorChunk::WriteUInt8(buffer, offset, hidden_);
    return QorChunk::WriteUInt8(buffer, offset, persistent_);
}

int QorBaseClass::Load(const QorLoadBuffer& buffer, int offset) {
    // Read into locals so that a damaged chunk leaves the object untouched.
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_BASE_CLASS, header, chunk, next))
        return next;
    QorString name;
    int32_t id = -1;
    uint8_t hidden = 0;
    uint8_t persistent = 1;
    next = name.Load(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, id);
    next = QorChunk::ReadUInt8(chunk, next, hidden);
    next = QorChunk::ReadUInt8(chunk, next, persistent);
    // One check serves the four reads, each of which starts from the offset the previous one
    // returned.
    if (next < 0)
        return QOR_LOAD_FAILED;
    // NameChanged runs here while the id and flags still have their old values.
    ReplaceName(name);
    id_ = id;
    ReplaceHidden(hidden);
    persistent_ = persistent;
    return next;
}

void QorBaseClass::AddRef() {
    refCount_.fetch_add(1);
}

void QorBaseClass::Release() {
    // fetch_sub returns the count before the subtraction, so 1 means that this call removed the
    // last reference.
    if (refCount_.fetch_sub(1) == 1)
        Destroy();
}

QorString QorBaseClass::GetDescription() const {
    return QorString();
}
