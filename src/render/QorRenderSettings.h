#pragma once

#include "core/QorChunk.h"

#include <cstdint>

// How frames are rendered. Until the renderer exists it keeps only the render camera, which the
// default scene sets; its chunk carries just that.
//
// Chunk 0x8400: header | render camera node id i32 (-1 none). A longer chunk is read past.
class QorRenderSettings {
public:
    static constexpr int32_t kSaveSize = 12;

    int32_t renderCamera = -1;

    QorRenderSettings() { Reset(); }
    void Reset();

    int32_t GetSaveSize(int flags) const { return kSaveSize; }
    int Save(uint8_t* buffer, int offset) const;
    // Another tag or version is skipped by its length; damage fails and changes nothing.
    int Load(const QorLoadBuffer& buffer, int offset);
};
