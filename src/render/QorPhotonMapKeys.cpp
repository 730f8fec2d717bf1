/*
 * Applies one named setting of a photon map from a script. The name is looked up in a word table
 * and its index, used as an enum value, selects how the value is parsed: a density word, a file
 * name, an integer, a float or, for the remaining keys, a boolean. Values are parsed even when the
 * context is not executing, but settings and files are touched only when it is.
 */
#include "command/QorScriptContext.h"
#include "core/QorWordTable.h"
#include "render/QorPhotonMaps.h"

namespace {

// The values index kPhotonMapKeyNames, so a new key goes at the same position in both, before
// kPhotonMapKeyCount. A forgotten name would still compile and leave a null entry at the table's
// end.
enum PhotonMapKey {
    kPhotonMapEnable,
    kPhotonMapLock,
    kPhotonMapDensity,
    kPhotonMapStoreDirect,
    kPhotonMapFilter,
    kPhotonMapProjectionMaps,
    kPhotonMapSearchCount,
    kPhotonMapSearchRadius,
    kPhotonMapSearchDensity,
    kPhotonMapLightIterations,
    kPhotonMapMediaSteps,
    kPhotonMapCooef,
    kPhotonMapFile,
    kPhotonMapLoad,
    kPhotonMapSave,
    kPhotonMapAutoLoad,
    kPhotonMapAutoSave,
    kPhotonMapIrradianceEnable,
    kPhotonMapIrradianceLock,
    kPhotonMapKeyCount
};

constexpr const char* kPhotonMapKeyNames[kPhotonMapKeyCount] = {
    "enable",        "lock",         "density",       "storedirect",     "filter",     "projectionmaps",
    "searchcount",   "searchradius", "searchdensity", "lightiterations", "mediasteps", "cooef",
    "file",          "load",         "save",          "autoload",        "autosave",   "irradianceenable",
    "irradiancelock"};

constexpr const char* kDensityExpected = "[radial, convex, fixed] value expected.";
constexpr const char* kPhotonMapFilenameExpected = "Filename expected.";

} // namespace

// Returns 1 when the key was taken, 0 when the name is not one of these keys, and -1 when the key
// or its value could not be read. Other errors return what SetError gives.
int QorPhotonMap::ScriptSet(QorScriptContext& context) {
    if (!context.ParseSymbolOrString())
        return -1;
    const int key = QorFindWord(context.GetLastText(), kPhotonMapKeyNames, kPhotonMapKeyCount);
    if (key < 0)
        return 0;

    switch (key) {
    case kPhotonMapDensity: {
        QorString value;
        if (!context.GetString(value, kDensityExpected))
            return -1;
        static constexpr const char* kNames[3] = {"radial", "convex", "fixed"};
        const int method = QorFindWord(value, kNames, 3);
        if (method < 0)
            return context.SetError(kDensityExpected);
        if (context.ShouldExecute()) {
            // Both flags are written each time, so the methods exclude one another; radial is both
            // at 0.
            convex = method == 1 ? 1 : 0;
            fixed = method == 2 ? 1 : 0;
        }
        return 1;
    }
    case kPhotonMapFile:
    case kPhotonMapLoad:
    case kPhotonMapSave: {
        QorString name;
        if (!context.GetString(name, kPhotonMapFilenameExpected))
            return -1;
        if (!context.ShouldExecute())
            return 1;
        // A failed load or save returns before the name is kept, so file_ still holds the previous
        // one. The plain file key only keeps the name, which the automatic load and save use
        // later.
        if (key == kPhotonMapLoad && !LoadFile(name))
            return context.SetError("Failed to load photon map.");
        if (key == kPhotonMapSave && !SaveFile(name))
            return context.SetError("Failed to save photon map.");
        file_ = name;
        return 1;
    }
    case kPhotonMapSearchCount:
    case kPhotonMapLightIterations:
    case kPhotonMapMediaSteps: {
        int32_t value = 0;
        if (!context.GetFiniteInt(value, QorScriptContext::kIntExpected))
            return -1;
        // The conditional selects the member to assign, which needs all three to have the same
        // type. Zero and negative values are stored as given; ClampedSearchCount limits the search
        // count later.
        if (context.ShouldExecute())
            (key == kPhotonMapSearchCount       ? searchcount
             : key == kPhotonMapLightIterations ? lightiterations
                                                : mediasteps) = value;
        return 1;
    }
    case kPhotonMapSearchRadius:
    case kPhotonMapSearchDensity:
    case kPhotonMapCooef: {
        double value = 0.0;
        if (!context.GetFiniteFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (context.ShouldExecute())
            (key == kPhotonMapSearchRadius    ? searchradius
             : key == kPhotonMapSearchDensity ? searchdensity
                                              : cooef) = value;
        return 1;
    }
    // The remaining keys share the boolean read below. A key of another type needs its own case
    // above, or its value would be parsed as a boolean.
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
    case kPhotonMapEnable:
        enable = flag;
        break;
    case kPhotonMapLock:
        lock = flag;
        break;
    case kPhotonMapStoreDirect:
        storedirect = flag;
        break;
    case kPhotonMapFilter:
        filter = flag;
        break;
    case kPhotonMapProjectionMaps:
        projectionmaps = flag;
        break;
    case kPhotonMapAutoLoad:
        autoload = flag;
        break;
    case kPhotonMapAutoSave:
        autosave = flag;
        break;
    case kPhotonMapIrradianceEnable:
    case kPhotonMapIrradianceLock:
        // The caustics map has no precomputed values: the key is taken and changes nothing.
        if (kind == kGlobal || kind == kMedia)
            (key == kPhotonMapIrradianceEnable ? irradianceenable : irradiancelock) = flag;
        break;
    default:
        break;
    }
    return 1;
}
