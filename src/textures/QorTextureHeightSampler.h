#pragma once

#include "scene/QorTextureSampler.h"

// The texture resources as the scene's surfaces read them: found by id through the texture
// sources' resource manager, evaluated with their own filter.
class QorTextureHeightSampler : public QorTextureSampler {
public:
    // The one the engine installs.
    static const QorTextureHeightSampler& Instance();

    const QorResource* FindTexture(int32_t id) const override;
    QorColor Evaluate(const QorResource& texture, double u, double v) const override;
};
