/*
 * Keeps a list of texture type descriptors and the fixed table of built-in ones. Get returns the
 * installed registry if there is one, else a shared one filled from the table on first use.
 * FindByTypeId leads from a type id to its descriptor, and a built-in descriptor's Create then
 * makes the definition through the factory pointer in its table row. The registry is handed
 * pointers, so a registered descriptor has to outlive it.
 */
#include "textures/QorTextureRegistry.h"

#include "textures/QorTextureBitmap.h"
#include "textures/QorTextureChecker.h"
#include "textures/QorTextureColorMap.h"
#include "textures/QorTextureHDR.h"
#include "textures/QorTextureHeightMap.h"
#include "textures/QorTextureMarble3D.h"
#include "textures/QorTextureMovie.h"
#include "textures/QorTextureNoise.h"
#include "textures/QorTextureRamp.h"
#include "textures/QorTextureTile.h"
#include "textures/QorTextureTurbulence.h"
#include "textures/QorTextureWaves.h"
#include "textures/QorTextureWood3D.h"

namespace {

// One instance per type gives the table plain function pointers of the same signature; the caller
// receives a raw pointer from new.
template <typename Type> QorTextureDefinition* Create(QorTexture* owner) {
    return new Type(owner);
}

// The seventeen texture types, in the order of the editor's type list. A type's factory is filled
// in when its class is built; until then its textures load with their definition kept unread.
const QorTextureTypeDescriptor kBuiltInTypes[QorTextureRegistry::kBuiltInCount] = {
    {"2D Bitmap", 0x100, 0x5080, QorTextureDescriptor::k2D, "QorTextureBitmap", "2dbitmap", &Create<QorTextureBitmap>},
    {"2D Ramp", 0x101, 0x5081, QorTextureDescriptor::k2D, "QorTextureRamp", "2dramp", &Create<QorTextureRamp>},
    // The waves' items are stored in chunks 0x5083.
    {"2D Waves", 0x102, 0x5082, QorTextureDescriptor::k2D, "QorTextureWaves", "2dwaves", &Create<QorTextureWaves>},
    {"2D Noise", 0x103, 0x5084, QorTextureDescriptor::k2D, "QorTextureNoise", "2dnoise", &Create<QorTextureNoise>},
    {"2D Height Map", 0x104, 0x5085, QorTextureDescriptor::k2D, "QorTextureHeightMap", "2dheightmap",
     &Create<QorTextureHeightMap>},
    {"2D Checker", 0x105, 0x5086, QorTextureDescriptor::k2D, "QorTextureChecker", "2dchecker",
     &Create<QorTextureChecker>},
    {"2D HDR Image", 0x106, 0x5087, QorTextureDescriptor::k2D, "QorTextureHDR", "2dhdr", &Create<QorTextureHDR>},
    {"2D OpenEXR Image", 0x107, 0x5088, QorTextureDescriptor::k2D, "QorTextureEXR", "2dexr", &Create<QorTextureEXR>},
    {"2D Movie", 0x108, 0x5089, QorTextureDescriptor::k2D, "QorTextureMovie", "2dmovie", &Create<QorTextureMovie>},
    {" * Color Map", 0x120, 0x5020, QorTextureDescriptor::kDerived, "QorTextureColorMap", "colormap",
     &Create<QorTextureColorMap>},
    {" * Turbulence", 0x121, 0x5030, QorTextureDescriptor::kDerived, "QorTextureTurbulence", "turbulence",
     &Create<QorTextureTurbulence>},
    {" * Tile", 0x122, 0x5040, QorTextureDescriptor::kDerived, "QorTextureTile", "", &Create<QorTextureTile>},
    {"3D Noise", 0x110, 0x50b0, QorTextureDescriptor::k3D, "QorTextureNoise3D", "3dnoise", &Create<QorTextureNoise3D>},
    {"3D Checker", 0x111, 0x50b1, QorTextureDescriptor::k3D, "QorTextureChecker3D", "3dchecker",
     &Create<QorTextureChecker3D>},
    {"3D Wood", 0x112, 0x50b2, QorTextureDescriptor::k3D, "QorTextureWood3D", "3dwood", &Create<QorTextureWood3D>},
    {"3D Marble", 0x113, 0x50b3, QorTextureDescriptor::k3D, "QorTextureMarble3D", "3dmarble",
     &Create<QorTextureMarble3D>},
    {"3D Granite", 0x114, 0x50b4, QorTextureDescriptor::k3D, "QorTextureGranite3D", "3dgranite",
     &Create<QorTextureGranite3D>},
};

} // namespace

std::atomic<QorTextureRegistry*> QorTextureRegistry::installed_{nullptr};

QorTextureDefinition* QorTextureTypeDescriptor::Create(QorTexture* owner) const {
    // A type without a factory yields null, which the caller has to expect.
    return create_ != nullptr ? create_(owner) : nullptr;
}

// Null is ignored. Type ids are not compared with those present, so a second descriptor with the
// same id is listed, but FindByTypeId goes on returning the first.
void QorTextureRegistry::Register(const QorTextureDescriptor* descriptor) {
    if (descriptor != nullptr)
        descriptors_.Append(descriptor);
}

const QorTextureDescriptor* QorTextureRegistry::GetAt(int index) const {
    return descriptors_.GetAt(index);
}

const QorTextureDescriptor* QorTextureRegistry::FindByTypeId(int32_t typeId) const {
    const int32_t count = descriptors_.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const QorTextureDescriptor* descriptor = descriptors_.GetAt(i);
        if (descriptor != nullptr && descriptor->GetTypeId() == typeId)
            return descriptor;
    }
    return nullptr;
}

// Appends the table in its order, so on an empty registry the list positions equal the
// GetBuiltInType indexes. A second call appends them all again.
void QorTextureRegistry::RegisterBuiltInTypes() {
    for (const QorTextureTypeDescriptor& descriptor : kBuiltInTypes)
        Register(&descriptor);
}

// Reads the table itself, whatever is installed or registered; an index outside it gives null.
const QorTextureTypeDescriptor* QorTextureRegistry::GetBuiltInType(int index) {
    return index >= 0 && index < kBuiltInCount ? &kBuiltInTypes[index] : nullptr;
}

QorTextureRegistry& QorTextureRegistry::Get() {
    if (QorTextureRegistry* registry = installed_.load())
        return *registry;
    // The static is initialised once even when several threads arrive together, and is filled
    // before any of them gets it. It is never deleted, so references stay usable while other
    // statics are destroyed at exit.
    static QorTextureRegistry* const builtIn = [] {
        auto* registry = new QorTextureRegistry();
        registry->RegisterBuiltInTypes();
        return registry;
    }();
    return *builtIn;
}

// Null brings the built-in registry back. Nothing is filled or taken over here: the caller
// registers the types and keeps the registry alive while it is installed. A reference already
// taken from Get still names the earlier one.
void QorTextureRegistry::Install(QorTextureRegistry* registry) {
    installed_.store(registry);
}
