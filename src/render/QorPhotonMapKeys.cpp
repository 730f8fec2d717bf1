#include "command/QorScriptContext.h"
#include "core/QorWordTable.h"
#include "render/QorPhotonMaps.h"

namespace {

enum Key {
    kEnable,
    kLock,
    kDensity,
    kStoreDirect,
    kFilter,
    kProjectionMaps,
    kSearchCount,
    kSearchRadius,
    kSearchDensity,
    kLightIterations,
    kMediaSteps,
    kCooef,
    kFile,
    kLoad,
    kSave,
    kAutoLoad,
    kAutoSave,
    kIrradianceEnable,
    kIrradianceLock,
    kKeyCount
};

constexpr const char* kKeyNames[kKeyCount] = {
    "enable",        "lock",         "density",       "storedirect",     "filter",     "projectionmaps",
    "searchcount",   "searchradius", "searchdensity", "lightiterations", "mediasteps", "cooef",
    "file",          "load",         "save",          "autoload",        "autosave",   "irradianceenable",
    "irradiancelock"};

constexpr const char* kDensityExpected = "[radial, convex, fixed] value expected.";
constexpr const char* kFilenameExpected = "Filename expected.";

} // namespace

int QorPhotonMap::ScriptSet(QorScriptContext& context) {
    if (!context.ParseSymbolOrString())
        return -1;
    const int key = QorFindWord(context.GetLastText(), kKeyNames, kKeyCount);
    if (key < 0)
        return 0;

    switch (key) {
    case kDensity: {
        QorString value;
        if (!context.GetString(value, kDensityExpected))
            return -1;
        static constexpr const char* kNames[3] = {"radial", "convex", "fixed"};
        const int method = QorFindWord(value, kNames, 3);
        if (method < 0)
            return context.SetError(kDensityExpected);
        if (context.ShouldExecute()) {
            convex = method == 1 ? 1 : 0;
            fixed = method == 2 ? 1 : 0;
        }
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
        if (key == kLoad && !LoadFile(name))
            return context.SetError("Failed to load photon map.");
        if (key == kSave && !SaveFile(name))
            return context.SetError("Failed to save photon map.");
        file_ = name;
        return 1;
    }
    case kSearchCount:
    case kLightIterations:
    case kMediaSteps: {
        int32_t value = 0;
        if (!context.GetInt(value, QorScriptContext::kIntExpected))
            return -1;
        if (context.ShouldExecute())
            (key == kSearchCount ? searchcount : key == kLightIterations ? lightiterations : mediasteps) = value;
        return 1;
    }
    case kSearchRadius:
    case kSearchDensity:
    case kCooef: {
        double value = 0.0;
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (context.ShouldExecute())
            (key == kSearchRadius ? searchradius : key == kSearchDensity ? searchdensity : cooef) = value;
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
    switch (key) {
    case kEnable:
        enable = flag;
        break;
    case kLock:
        lock = flag;
        break;
    case kStoreDirect:
        storedirect = flag;
        break;
    case kFilter:
        filter = flag;
        break;
    case kProjectionMaps:
        projectionmaps = flag;
        break;
    case kAutoLoad:
        autoload = flag;
        break;
    case kAutoSave:
        autosave = flag;
        break;
    case kIrradianceEnable:
    case kIrradianceLock:
        // The caustics map has no precomputed values: the key is taken and changes nothing.
        if (kind == kGlobal || kind == kMedia)
            (key == kIrradianceEnable ? irradianceenable : irradiancelock) = flag;
        break;
    default:
        break;
    }
    return 1;
}
