#pragma once

#include "core/QorColor.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureSources.h"

#include <cstdint>
#include <memory>
#include <string>

// The small helpers several texture types share.
namespace QorTextureCommon {

// The smallest filter weight sum a sample is divided by.
inline constexpr double kMinWeightSum = 1e-14;

inline QorColor OpaqueBlack() {
    return QorColor(0.0f, 0.0f, 0.0f, 1.0f);
}

// One stored pixel (B, G, R, A from the low byte up) as a colour.
inline QorColor PixelColour(uint32_t pixel) {
    const uint8_t bgra[4] = {static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 8),
                             static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 24)};
    QorColor colour;
    colour.FromBGRA(bgra);
    return colour;
}

// A coordinate limited to 0 .. size - 1 (NaN to 0).
inline int32_t LimitIndex(double value, int32_t size) {
    if (!(value >= 0.0))
        return 0;
    if (value > static_cast<double>(size - 1))
        return size - 1;
    return static_cast<int32_t>(value);
}

// folder/name with one separator; an empty folder gives the name alone.
inline std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The definition of texture resource id, or null when there is no such texture.
inline std::shared_ptr<QorTextureDefinition> DefinitionOf(int32_t id) {
    const QorTexture* texture = QorTextureSources::Find(id);
    return texture != nullptr ? texture->GetDefinition() : nullptr;
}

} // namespace QorTextureCommon
