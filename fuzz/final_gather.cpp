// Final-gather files (.yfg) loaded over a cache that already holds samples: a refused file must
// leave them, an accepted one must give a cache that saves again and whose samples are numbers
// with a normal that has a direction and a distance above zero.
#include "FuzzSupport.h"

#include "platform/QorPrompts.h"
#include "render/QorPhotonMaps.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Home();
    static QorScriptedPrompts prompts;
    static QorPromptsScope scope(&prompts);
    if (size > (1u << 24))
        return 0;
    QorGlobalMap map;
    map.ResetCache(1.0);
    auto* sample = new QorIrradianceSample();
    sample->normal[1] = 1.0;
    sample->harmonicDistance = 1.0;
    map.InsertSample(sample);
    if (map.LoadCacheBytes(data, static_cast<int64_t>(size))) {
        std::vector<QorIrradianceSample*> samples;
        map.GetCache()->CollectSamples(samples);
        for (const QorIrradianceSample* loaded : samples) {
            if (!QorIsSoundSample(*loaded))
                __builtin_trap();
        }
        std::vector<uint8_t> bytes;
        map.CacheImage(bytes);
    } else if (map.GetCache() == nullptr || map.GetCache()->CountSamples() != 1) {
        __builtin_trap();
    }
    return 0;
}
