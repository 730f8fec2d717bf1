#pragma once

#include "core/QorChunk.h"

#include <cstdint>

// The POV-Ray export settings saved with the scene. Until the exporter exists they hold nothing:
// the chunk is written empty (the header alone) and a stored one is read past by its length.
//
// Chunk 0x8700.
class QorPOVExportSettings {
public:
    int32_t GetSaveSize(int flags) const { return QorChunk::kHeaderSize; }
    int Save(uint8_t* buffer, int offset) const;
    int Load(const QorLoadBuffer& buffer, int offset);
};
