/*
 * Gives the scene one shared sampler for texture resources: FindTexture looks an id up through
 * QorTextureSources, and Evaluate answers opaque black for a resource that is not a QorTexture.
 */
#include "textures/QorTextureHeightSampler.h"

#include "textures/QorTexture.h"
#include "textures/QorTextureSources.h"

const QorTextureHeightSampler& QorTextureHeightSampler::Instance() {
    static const QorTextureHeightSampler sampler;
    return sampler;
}

const QorResource* QorTextureHeightSampler::FindTexture(int32_t id) const {
    return QorTextureSources::Find(id);
}

QorColor QorTextureHeightSampler::Evaluate(const QorResource& texture, double u, double v) const {
    const auto* t = dynamic_cast<const QorTexture*>(&texture);
    return t != nullptr ? t->Evaluate(u, v) : QorColor(0.0f, 0.0f, 0.0f, 1.0f);
}
