/*
 * Turns a material preview into device state in two steps. Build copies the colour or the pixels
 * into memory without using GL, and Apply sets the material and creates the texture when it first
 * has pixels and GL.
 */
#include "viewport/QorGLMaterialObject.h"

#include "raster/QorMaterialPreview.h"
#include "viewport/QorDrawingSystem.h"

#include <QOpenGLContext>

QorGLMaterialObject::QorGLMaterialObject(QorDrawingSystem& system, int32_t nodeId, int32_t materialId)
    : QorGLRenderObject(kMaterial, nodeId, materialId, 0), system_(system), fallback_{1.0f, 1.0f, 1.0f, 1.0f},
      useTexture_(true) {}

QorGLMaterialObject::QorGLMaterialObject(QorDrawingSystem& system, const QorColor& color)
    : QorGLRenderObject(kMaterial, -1, -1, 0), system_(system), fallback_(color), useTexture_(false) {}

QorGLMaterialObject::~QorGLMaterialObject() {
    // Deleting a texture needs a current context, so without one the call is skipped.
    if (texture_ != 0 && system_.GL() != nullptr && QOpenGLContext::currentContext() != nullptr)
        system_.GL()->glDeleteTextures(1, &texture_);
}

bool QorGLMaterialObject::Build() {
    QorColor color = fallback_;
    pixels_.clear();
    size_ = 0;
    QorMaterialPreview preview;
    if (QorMaterialPreviews::Find(GetResourceId(), preview)) {
        // Mode 0 replaces the fallback colour. In other modes the fallback stays, and a preview of
        // size 256 copies 65536 pixels, while size 0 or 4097 copies none.
        if (preview.mode == 0)
            color = preview.color;
        else if (useTexture_ && preview.pixels != nullptr && preview.size > 0 && preview.size <= 4096) {
            size_ = preview.size;
            pixels_.assign(preview.pixels, preview.pixels + static_cast<size_t>(size_) * static_cast<size_t>(size_));
        }
    }
    material_.diffuse = material_.ambient = color;
    material_.specular = QorColor{0.5f, 0.5f, 0.5f, 1.0f};
    material_.emissive = QorColor{0.0f, 0.0f, 0.0f, 1.0f};
    material_.power = 4.0f;
    return true;
}

void QorGLMaterialObject::Apply() {
    QorGLDeviceState& state = system_.State();
    state.material = material_;
    if (texture_ == 0 && !pixels_.empty() && system_.GL() != nullptr) {
        QOpenGLFunctions_3_3_Core& gl = *system_.GL();
        gl.glGenTextures(1, &texture_);
        gl.glBindTexture(GL_TEXTURE_2D, texture_);
        // Only level 0 is supplied, and GL's default minifying filter expects mipmaps, so without
        // this the texture would be incomplete.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size_, size_, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        // The texture was bound directly through GL, so the drawing system has to drop its record
        // of what is bound.
        system_.ForgetTextureBinding();
        // The texture now holds the image, so the copy in memory is given up.
        pixels_.clear();
        pixels_.shrink_to_fit();
    }
    state.texture = texture_;
}
