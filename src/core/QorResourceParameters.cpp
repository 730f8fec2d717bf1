/*
 * Stores one animatable parameter table as a tagged chunk and hands copying, key and time calls
 * straight to that table.
 */
#include "core/QorResourceParameters.h"

#include "core/QorChunkTags.h"

QorResourceParameters::~QorResourceParameters() = default;

void QorResourceParameters::CopyFrom(const QorResourceParameters& other) {
    if (&other != this)
        parameters_.CopyFrom(other.parameters_);
}

QorResourceParameters* QorResourceParameters::Clone() const {
    auto* copy = new QorResourceParameters();
    copy->CopyFrom(*this);
    return copy;
}

int32_t QorResourceParameters::GetSaveSize(int flags) const {
    return parameters_.GetSaveSize(flags) + 8;
}

int QorResourceParameters::Save(uint8_t* buffer, int offset) const {
    // The qualified call ties the length to the base layout written here, even when a derived
    // class overrides GetSaveSize.
    offset =
        QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_RESOURCE_PARAMETERS, QorResourceParameters::GetSaveSize(0));
    return parameters_.Save(buffer, offset);
}

int QorResourceParameters::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    // When Open turns the chunk down, next already holds the value to return.
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_RESOURCE_PARAMETERS, header, chunk, next))
        return next;
    if (parameters_.Load(chunk, next) < 0)
        return QOR_LOAD_FAILED;
    // Continues at the chunk's stated end, not where the table stopped reading, so bytes after the
    // table are stepped over.
    return header.end;
}

bool QorResourceParameters::HasKeyAt(double time) const {
    return parameters_.HasKeyAt(time);
}

void QorResourceParameters::ApplyAtTime(double time) {
    parameters_.ApplyAtTime(time);
}

void QorResourceParameters::SetKeysAtCurrentTime() {
    parameters_.SetKeysAtCurrentTime();
}
