#pragma once

#include "core/QorColor.h"
#include "raster/QorGLRenderObject.h"
#include "viewport/QorGLDeviceState.h"

#include <vector>

class QorDrawingSystem;

// A material as the views draw it (render-object kind 7): diffuse = ambient = its preview colour
// (white when the material is missing or previews as a texture), specular 0.5, power 4, and the
// preview pixels as a texture when it previews as one. A plain colour object carries no ids.
class QorGLMaterialObject : public QorGLRenderObject {
public:
    // For a material of a node.
    QorGLMaterialObject(QorDrawingSystem& system, int32_t nodeId, int32_t materialId);
    // A plain colour.
    QorGLMaterialObject(QorDrawingSystem& system, const QorColor& color);
    ~QorGLMaterialObject() override;

    bool Build() override;
    // Makes it the current material and texture (the texture made at the first use).
    void Apply();
    const QorGLMaterial& GetMaterial() const { return material_; }

private:
    QorDrawingSystem& system_;
    QorGLMaterial material_;
    QorColor fallback_;
    bool useTexture_;
    std::vector<uint32_t> pixels_;
    int32_t size_ = 0;
    unsigned texture_ = 0;
};
