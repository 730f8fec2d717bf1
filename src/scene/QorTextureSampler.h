#pragma once

#include "core/QorColor.h"

#include <cstdint>

class QorResource;

// How the scene's surfaces read a texture resource, which lives in a folder above them: the
// texture of an id, and its colour at (u, v) with its own filter. The engine installs the
// textures' implementation; without one no texture is found.
class QorTextureSampler {
public:
    virtual ~QorTextureSampler() = default;
    // Null for -1, an id filed by nothing or a resource that is not a texture.
    virtual const QorResource* FindTexture(int32_t id) const = 0;
    virtual QorColor Evaluate(const QorResource& texture, double u, double v) const = 0;
};
