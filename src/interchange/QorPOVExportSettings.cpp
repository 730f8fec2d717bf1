/*
 * Stores these settings as a chunk with no body, and loads one by reading its header and returning
 * the header's end as the next offset.
 */
#include "interchange/QorPOVExportSettings.h"

#include "core/QorChunkTags.h"

int QorPOVExportSettings::Save(uint8_t* buffer, int offset) const {
    return QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_POVRAY_EXPORT_SETTINGS,
                                 QorPOVExportSettings::GetSaveSize(0));
}

int QorPOVExportSettings::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    if (QorChunk::ReadHeader(buffer, offset, header) == QOR_LOAD_FAILED)
        return QOR_LOAD_FAILED;
    return header.end;
}
