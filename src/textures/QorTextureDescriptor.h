#pragma once

#include "core/QorString.h"

#include <cstdint>

class QorTexture;
class QorTextureDefinition;

// What the engine knows of one texture type without an instance of it: a static object per type,
// listed by the texture registry.
class QorTextureDescriptor {
public:
    // The dimension of a derived type, which evaluates another texture.
    static constexpr int32_t kDerived = 0;
    static constexpr int32_t k2D = 1;
    static constexpr int32_t k3D = 2;

    virtual ~QorTextureDescriptor();

    // A new definition of the type with its defaults for the owner, whose type id is GetTypeId;
    // the caller owns it. Null for a type this program does not build.
    virtual QorTextureDefinition* Create(QorTexture* owner) const = 0;
    // The display name, as the editor's type list shows it.
    virtual QorString GetName() const = 0;
    virtual int32_t GetTypeId() const = 0;
    // k2D, k3D or kDerived.
    virtual int32_t GetDimension() const = 0;
};
