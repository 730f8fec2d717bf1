#include "command/QorScriptContext.h"
#include "core/QorWordTable.h"
#include "render/QorPhotonMaps.h"

namespace {

enum Key {
    kEnable,
    kLock,
    kGradients,
    kViewCache,
    kDirect,
    kPhotonMap,
    kAllowedWeight,
    kRequiredWeight,
    kSamples,
    kMinDistance,
    kMaxAngle,
    kMaxRadius,
    kFile,
    kLoad,
    kSave,
    kAutoLoad,
    kAutoSave,
    kOutput,
    kKeyCount
};

constexpr const char* kKeyNames[kKeyCount] = {
    "enable",        "lock",           "gradients", "viewcache",   "direct",   "photonmap",
    "allowedweight", "requiredweight", "samples",   "mindistance", "maxangle", "maxradius",
    "file",          "load",           "save",      "autoload",    "autosave", "output"};

constexpr const char* kOutputExpected = "[irradiance, radiance, global, final] value expected.";
constexpr const char* kFilenameExpected = "Filename expected.";

} // namespace

int QorGlobalMap::ScriptSetFinalGather(QorScriptContext& context) {
    if (!context.ParseSymbolOrString())
        return -1;
    const int key = QorFindWord(context.GetLastText(), kKeyNames, kKeyCount);
    if (key < 0)
        return 0;

    switch (key) {
    case kOutput: {
        QorString value;
        if (!context.GetString(value, kOutputExpected))
            return -1;
        static constexpr const char* kNames[4] = {"irradiance", "radiance", "global", "final"};
        const int mode = QorFindWord(value, kNames, 4);
        if (mode < 0)
            return context.SetError(kOutputExpected);
        if (context.ShouldExecute())
            output = mode;
        return 1;
    }
    case kFile:
    case kLoad:
    case kSave: {
        QorString name;
        if (!context.GetString(name, kFilenameExpected))
            return -1;
        if (!context.ShouldExecute())
            return 1;
        if (key == kLoad && !LoadCache(name))
            return context.SetError("Failed to load final gather file.");
        if (key == kSave && !SaveCache(name))
            return context.SetError("Failed to save final gather file.");
        SetCacheFileName(name);
        return 1;
    }
    case kSamples: {
        // Any value is kept; the gather takes it within its cap where it shoots.
        int32_t value = 0;
        if (!context.GetInt(value, QorScriptContext::kIntExpected))
            return -1;
        if (context.ShouldExecute())
            samples = value;
        return 1;
    }
    case kAllowedWeight:
    case kRequiredWeight:
    case kMinDistance:
    case kMaxAngle:
    case kMaxRadius: {
        double value = 0.0;
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (!context.ShouldExecute())
            return 1;
        (key == kAllowedWeight    ? allowedweight
         : key == kRequiredWeight ? requiredweight
         : key == kMinDistance    ? mindistance
         : key == kMaxAngle       ? maxangle
                                  : maxradius) = value;
        return 1;
    }
    default:
        break;
    }
    bool value = false;
    if (!context.GetBool(value, QorScriptContext::kBoolExpected))
        return -1;
    if (!context.ShouldExecute())
        return 1;
    const uint8_t flag = value ? 1 : 0;
    uint8_t* flags[] = {&gatherEnable, &gatherLock, &gradients, &viewcache, &direct, &photonmap};
    if (key <= kPhotonMap)
        *flags[key] = flag;
    else
        (key == kAutoLoad ? gatherAutoload : gatherAutosave) = flag;
    return 1;
}
