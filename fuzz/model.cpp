// One model reader (VANTOR_FUZZ_FORMAT: obj, wobj, stl, 3ds, ase or x) importing the input into the scene,
// which is emptied again after every input that left anything in it.
#include "FuzzSupport.h"

#include "interchange/import/QorImport3DS.h"
#include "interchange/import/QorImportASE.h"
#include "interchange/import/QorImportOBJ.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "interchange/import/QorImportX.h"

#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorResourceManager.h"
#include "scene/QorWorld.h"

#include <string_view>

namespace {

// Whether the input left a node beside the root, a resource or an undo record behind.
bool Changed(QorGlobal& global) {
    if (global.GetWorld()->GetNodeCount(true) > 1 || global.GetHistory().GetUndoCount() > 0)
        return true;
    for (int32_t kind = 0; kind < QorResourceManager::kKindListCount; ++kind)
        if (global.GetResourceManager().GetCount(kind, true) > 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QorGlobal& global = fuzz_support::Global();
    constexpr std::string_view format = VANTOR_FUZZ_FORMAT;
    const QorString path(fuzz_support::AsFile(data, size, "model.in").c_str());
    if (format == "obj") {
        QorImportOBJ reader(global.GetWorld());
        reader.Read(path);
    } else if (format == "wobj") {
        QorImportWaveOBJ reader(global.GetWorld(), &global.GetScriptManager());
        reader.Import(path);
    } else if (format == "stl") {
        QorImportSTL reader(global.GetWorld());
        reader.Read(path);
    } else if (format == "3ds") {
        QorImport3DS reader(global.GetWorld(), &global.GetScriptManager());
        QorString error;
        reader.Read(path, &error);
    } else if (format == "ase") {
        QorImportASE reader(global.GetWorld(), &global.GetScriptManager());
        reader.Import(path, true);
    } else if (format == "x") {
        QorImportX reader(global.GetWorld(), &global.GetScriptManager());
        reader.Import(path);
    }
    // Most inputs build nothing: the scene is made anew only when one did, since making it is
    // most of an input's time.
    if (Changed(global))
        global.Reset();
    // The input's events go with it: memory an input keeps makes libFuzzer run a whole-heap leak
    // search after it, which would cost more than the input itself.
    global.GetEventLog().RemoveOldest(global.GetEventLog().GetCount());
    return 0;
}
