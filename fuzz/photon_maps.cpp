// Photon-map files (.ypm) and the photon maps' settings chunks; the first input byte picks which.
// Whatever store a map holds afterwards has room for its photons, and every number in them is one.
#include "FuzzSupport.h"

#include "platform/QorPrompts.h"
#include "render/QorPhotonMaps.h"

#include <cmath>
#include <memory>

namespace {

bool Finite(const float (&v)[3]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void CheckStore(const QorPhotonArray& photons) {
    if (photons.GetCount() > 0 && photons.GetCapacity() < photons.GetCount())
        __builtin_trap();
    for (int32_t i = 0; i < photons.GetCount(); ++i) {
        const QorPhoton& photon = photons.GetPhoton(i);
        if (!Finite(photon.position) || !Finite(photon.power) || !Finite(photon.precomputed))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Home();
    static QorScriptedPrompts prompts;
    static QorPromptsScope scope(&prompts);
    if (size < 1 || size > (1u << 24))
        return 0;
    const int kind = data[0] % 4;
    if (kind == 3) {
        QorMediaMap map;
        map.LoadFileBytes(data + 1, static_cast<int64_t>(size - 1));
        CheckStore(map.GetPhotons());
        return 0;
    }
    std::unique_ptr<QorPhotonMap> map;
    if (kind == 0)
        map = std::make_unique<QorGlobalMap>();
    else if (kind == 1)
        map = std::make_unique<QorCausticsMap>();
    else
        map = std::make_unique<QorMediaMap>();
    map->Load(QorLoadBuffer(data + 1, static_cast<int32_t>(size - 1)), 0);
    CheckStore(map->GetPhotons());
    return 0;
}
