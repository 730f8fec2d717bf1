// Photon-map files (.ypm) and the photon maps' settings chunks; the first input byte picks which.
#include "FuzzSupport.h"

#include "platform/QorPrompts.h"
#include "render/QorPhotonMaps.h"

#include <memory>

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
    return 0;
}
