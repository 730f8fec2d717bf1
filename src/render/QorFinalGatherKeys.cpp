/*
 * Parses one final gather setting from a script: a key word, then a value whose type depends on
 * the key. The result is -1 for an error, 0 for a word that is not a key here, and 1 for a setting
 * that was handled. The value is parsed even when the context is not executing, so mistakes still
 * show up, but members change and files are touched only when ShouldExecute allows it.
 */
#include "command/QorScriptContext.h"
#include "core/QorWordTable.h"
#include "render/QorPhotonMaps.h"

namespace {

// The values index kFinalGatherKeyNames, so both must keep the same order. The first six also
// index the flags array in ScriptSetFinalGather.
enum FinalGatherKey {
    kFinalGatherEnable,
    kFinalGatherLock,
    kFinalGatherGradients,
    kFinalGatherViewCache,
    kFinalGatherDirect,
    kFinalGatherPhotonMap,
    kFinalGatherAllowedWeight,
    kFinalGatherRequiredWeight,
    kFinalGatherSamples,
    kFinalGatherMinDistance,
    kFinalGatherMaxAngle,
    kFinalGatherMaxRadius,
    kFinalGatherFile,
    kFinalGatherLoad,
    kFinalGatherSave,
    kFinalGatherAutoLoad,
    kFinalGatherAutoSave,
    kFinalGatherOutput,
    kFinalGatherKeyCount
};

constexpr const char* kFinalGatherKeyNames[kFinalGatherKeyCount] = {
    "enable",        "lock",           "gradients", "viewcache",   "direct",   "photonmap",
    "allowedweight", "requiredweight", "samples",   "mindistance", "maxangle", "maxradius",
    "file",          "load",           "save",      "autoload",    "autosave", "output"};

constexpr const char* kOutputExpected = "[irradiance, radiance, global, final] value expected.";
constexpr const char* kFinalGatherFilenameExpected = "Filename expected.";

} // namespace

int QorGlobalMap::ScriptSetFinalGather(QorScriptContext& context) {
    if (!context.ParseSymbolOrString())
        return -1;
    const int key = QorFindWord(context.GetLastText(), kFinalGatherKeyNames, kFinalGatherKeyCount);
    if (key < 0)
        return 0;

    switch (key) {
    case kFinalGatherOutput: {
        QorString value;
        if (!context.GetString(value, kOutputExpected))
            return -1;
        // The position in this list is the stored mode: irradiance is 0 and final is 3.
        static constexpr const char* kNames[4] = {"irradiance", "radiance", "global", "final"};
        const int mode = QorFindWord(value, kNames, 4);
        if (mode < 0)
            return context.SetError(kOutputExpected);
        if (context.ShouldExecute())
            output = mode;
        return 1;
    }
    case kFinalGatherFile:
    case kFinalGatherLoad:
    case kFinalGatherSave: {
        QorString name;
        if (!context.GetString(name, kFinalGatherFilenameExpected))
            return -1;
        if (!context.ShouldExecute())
            return 1;
        // Loading and saving happen at once, while the script runs. The name is remembered only
        // after success, so a failed load keeps the former name; the file key just sets it.
        if (key == kFinalGatherLoad && !LoadCache(name))
            return context.SetError("Failed to load final gather file.");
        if (key == kFinalGatherSave && !SaveCache(name))
            return context.SetError("Failed to save final gather file.");
        SetCacheFileName(name);
        return 1;
    }
    case kFinalGatherSamples: {
        // Any value is kept; the gather takes it within its cap where it shoots.
        int32_t value = 0;
        if (!context.GetFiniteInt(value, QorScriptContext::kIntExpected))
            return -1;
        if (context.ShouldExecute())
            samples = value;
        return 1;
    }
    case kFinalGatherAllowedWeight:
    case kFinalGatherRequiredWeight:
    case kFinalGatherMinDistance:
    case kFinalGatherMaxAngle:
    case kFinalGatherMaxRadius: {
        double value = 0.0;
        if (!context.GetFiniteFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        // The conditional chain below yields the member itself, not a copy, so the assignment
        // writes to the chosen setting. maxradius is what remains after the other four.
        if (!context.ShouldExecute())
            return 1;
        (key == kFinalGatherAllowedWeight    ? allowedweight
         : key == kFinalGatherRequiredWeight ? requiredweight
         : key == kFinalGatherMinDistance    ? mindistance
         : key == kFinalGatherMaxAngle       ? maxangle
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
    // Must follow the enum: direct is key 4, so flags[4] points to it. Past photonmap only
    // autoload and autosave can reach this point.
    uint8_t* flags[] = {&gatherEnable, &gatherLock, &gradients, &viewcache, &direct, &photonmap};
    if (key <= kFinalGatherPhotonMap)
        *flags[key] = flag;
    else
        (key == kFinalGatherAutoLoad ? gatherAutoload : gatherAutosave) = flag;
    return 1;
}
