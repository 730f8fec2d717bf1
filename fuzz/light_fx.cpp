// Light-effect files (.yfx), read over the effects of a fresh light.
#include "FuzzSupport.h"

#include "scene/QorLightFX.h"
#include "scene/QorLightFXFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Home();
    if (size > (1u << 24))
        return 0;
    QorLightFX effects;
    if (QorLightFXFile::Decode(data, size, effects) == QorLightFXFile::Result::kOk) {
        std::vector<uint8_t> again(static_cast<size_t>(effects.GetSaveSize(0)));
        if (effects.Save(again.data(), 0) != static_cast<int>(again.size()))
            __builtin_trap();
    }
    return 0;
}
