#pragma once

#include "core/QorChunk.h"

#include <cstdint>

// Seven switches that say which kinds of scene element the views show, or let the user select: the
// editing state keeps one of each. Every flag is 1 after construction and after Reset.
//
// Chunk 0x8510, 14 bytes: header | objects, curves, lights, cameras, grid, pivots (one byte each).
// Grid is stored before pivots, the reverse of the record's order, and read back the same crossed
// way; the axis flag is not stored, so loading leaves it as it was.
class QorDisplayFilter {
public:
    static constexpr int32_t kChunkSize = 14;

    uint8_t objects = 1;
    uint8_t curves = 1;
    uint8_t lights = 1;
    uint8_t cameras = 1;
    uint8_t pivots = 1;
    uint8_t grid = 1;
    uint8_t axis = 1;

    void Reset();

    int32_t GetSaveSize(int flags) const { return kChunkSize; }
    int Save(uint8_t* buffer, int offset) const;
    // Another tag or version is skipped by its length and the filter kept; a chunk shorter than 14
    // bytes or cut short fails with QOR_LOAD_FAILED and changes nothing.
    int Load(const QorLoadBuffer& buffer, int offset);

    bool operator==(const QorDisplayFilter&) const = default;
};
