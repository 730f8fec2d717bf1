#pragma once

#include <cstdint>

class QorDrawingSystem;

// The cached material object of a material: used while the material's id is valid and its dirty
// flag clear; otherwise the old object is released, a new one built and added, its id stored in
// the material and the flag cleared. -1 when the material does not exist.
namespace QorGLMaterialCache {

int32_t GetMaterialObject(QorDrawingSystem& system, int32_t nodeId, int32_t materialId);

} // namespace QorGLMaterialCache
