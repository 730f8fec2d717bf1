/*
 * Stores the options of a POV-Ray export as one chunk and reads them back. Save writes the header,
 * the two strings and then the fields in the order VisitOptions hands them over. Load relies on
 * that same order, so a change to the visitor changes the stored layout. The executable path is
 * set on construction and is not stored.
 */
#include "interchange/pov/QorPOVExportSettings.h"

#include "core/QorChunkTags.h"
#include "interchange/pov/QorPOVExporter.h"

#include <type_traits>

QorPOVExportSettings::QorPOVExportSettings()
    : filePrefix("YVPOVScene"), executablePath_(QorPOVExporter::GetPOVRayHome() + QorString("povray")) {}

// Save puts this size into the chunk header, so it has to agree with the bytes written there.
int32_t QorPOVExportSettings::GetSaveSize(int flags) const {
    return kFixedSize + outputFolder.GetSaveSize(flags) + filePrefix.GetSaveSize(flags);
}

int QorPOVExportSettings::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_POVRAY_EXPORT_SETTINGS, GetSaveSize(0));
    offset = outputFolder.Save(buffer, offset);
    offset = filePrefix.Save(buffer, offset);
    // The visitor only reads: the record is not changed by saving it.
    const_cast<QorPOVExportSettings*>(this)->VisitOptions([&](auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<T, QorColor>) {
            for (float component : {field.r, field.g, field.b, field.a})
                offset = QorChunk::WriteFloat(buffer, offset, component);
        } else {
            offset = QorChunk::WriteRaw<T>(buffer, offset, field);
        }
    });
    return offset;
}

int QorPOVExportSettings::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_POVRAY_EXPORT_SETTINGS, header, chunk, next))
        return next;
    // Read into a copy, taken over only when the whole record was there.
    QorPOVExportSettings loaded = *this;
    int at = loaded.outputFolder.Load(chunk, next);
    if (at != QOR_LOAD_FAILED)
        at = loaded.filePrefix.Load(chunk, at);
    // One check covers all the options, so the reads below need no test of their own. A record cut
    // short leaves the settings unchanged but still returns the chunk's end, where the caller can
    // go on.
    if (at == QOR_LOAD_FAILED || !chunk.Has(at, kOptionSize))
        return header.end;
    loaded.VisitOptions([&](auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<T, QorColor>) {
            for (float* component : {&field.r, &field.g, &field.b, &field.a})
                at = QorChunk::ReadFloat(chunk, at, *component);
        } else if constexpr (std::is_same_v<T, uint8_t>) {
            at = QorChunk::ReadUInt8(chunk, at, field);
        } else if constexpr (std::is_same_v<T, int32_t>) {
            at = QorChunk::ReadInt32(chunk, at, field);
        } else {
            // Fields of a type not named above are read as doubles, so a new type in VisitOptions
            // needs its own branch.
            at = QorChunk::ReadDouble(chunk, at, field);
        }
    });
    *this = loaded;
    return header.end;
}
