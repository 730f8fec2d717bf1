// Render configuration files (.rcf), read over the four objects they configure.
#include "FuzzSupport.h"

#include "platform/QorPrompts.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderConfigFile.h"
#include "render/QorRenderSettings.h"

// Loads each input into newly built settings and maps, so no loaded value carries over to the next
// input; only the prompts persist between calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Home();
    static QorScriptedPrompts prompts;
    // Declared after the prompts it points to, so it is destroyed before them at exit.
    static QorPromptsScope scope(&prompts);
    // Exactly 16 MiB (16777216 bytes) still loads.
    if (size > (1u << 24))
        return 0;
    QorRenderSettings settings;
    QorGlobalMap global;
    QorCausticsMap caustics;
    QorMediaMap media;
    QorRenderConfigFile::LoadBytes(data, static_cast<int64_t>(size), {&settings, &global, &caustics, &media});
    return 0;
}
