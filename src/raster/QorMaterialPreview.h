#pragma once

#include "core/QorColor.h"

#include <cstdint>

// What the drawing reads of a material: how its preview shows (0 colour, 1 texture), the colour,
// the preview pixels (size x size, 32-bit BGRA) and where the material keeps the id of its cached
// render object and the dirty flag that asks for a rebuild. The materials install the lookup;
// without one every material counts as missing and surfaces draw in their node's colour.
struct QorMaterialPreview {
    int32_t mode = 0;
    QorColor color{1.0f, 1.0f, 1.0f, 1.0f};
    const uint32_t* pixels = nullptr;
    int32_t size = 0;
    int32_t* renderObjectId = nullptr;
    uint8_t* dirty = nullptr;
};

namespace QorMaterialPreviews {

// Fills the preview of the material with that id; false when there is none.
using Lookup = bool (*)(int32_t materialId, QorMaterialPreview& preview);
void SetLookup(Lookup lookup);
bool Find(int32_t materialId, QorMaterialPreview& preview);

} // namespace QorMaterialPreviews
