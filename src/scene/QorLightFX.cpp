#include "scene/QorLightFX.h"

#include "core/QorChunkTags.h"

QorLightFX::QorLightFX() = default;

QorLightFX::~QorLightFX() = default;

void QorLightFX::CopyFrom(const QorLightFX& other) {
    if (&other == this)
        return;
    QorAnimatable::CopyFrom(other);
    settings_ = other.settings_;
}

QorLightFX* QorLightFX::Clone() const {
    auto* copy = new QorLightFX();
    copy->CopyFrom(*this);
    return copy;
}

int32_t QorLightFX::GetSaveSize(int flags) const {
    return QorAnimatable::GetSaveSize(flags) + QorChunk::kHeaderSize + kSettingsSize;
}

int QorLightFX::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_LIGHT_EFFECTS, QorLightFX::GetSaveSize(0));
    offset = QorAnimatable::Save(buffer, offset);
    return QorChunk::WriteBytes(buffer, offset, settings_.data(), kSettingsSize);
}

int QorLightFX::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int start = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_LIGHT_EFFECTS, header, chunk, start))
        return start;

    // The settings are read before the table, whose own load is all or nothing, so that a
    // damaged chunk changes nothing.
    QorChunkHeader table;
    if (QorChunk::ReadHeader(chunk, start, table) < 0)
        return QOR_LOAD_FAILED;
    Settings settings{};
    if (QorChunk::ReadBytes(chunk, table.end, settings.data(), kSettingsSize) < 0)
        return QOR_LOAD_FAILED;
    if (QorAnimatable::Load(chunk, start) < 0)
        return QOR_LOAD_FAILED;
    settings_ = settings;
    return header.end;
}
