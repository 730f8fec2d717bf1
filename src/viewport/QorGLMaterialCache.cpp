/*
 * Returns a material's stored object id while it is still usable, and otherwise replaces the
 * object and writes the new id back through the preview's pointers.
 */
#include "viewport/QorGLMaterialCache.h"

#include "raster/QorMaterialPreview.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLMaterialObject.h"

int32_t QorGLMaterialCache::GetMaterialObject(QorDrawingSystem& system, int32_t nodeId, int32_t materialId) {
    QorMaterialPreview preview;
    if (!QorMaterialPreviews::Find(materialId, preview) || preview.renderObjectId == nullptr ||
        preview.dirty == nullptr)
        return -1;
    const int32_t cached = *preview.renderObjectId;
    // The id alone is not enough, since the material may still hold one whose object the drawing
    // system no longer has.
    if (cached >= 0 && *preview.dirty == 0 && system.FindRenderObject(cached) != nullptr)
        return cached;
    system.ReleaseRenderObject(cached);
    std::unique_ptr<QorGLRenderObject> object = std::make_unique<QorGLMaterialObject>(system, nodeId, materialId);
    object->Build();
    const int32_t id = system.AddRenderObject(object);
    *preview.renderObjectId = id;
    *preview.dirty = 0;
    return id;
}
