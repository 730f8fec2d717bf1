// One model reader (VANTOR_FUZZ_FORMAT: obj, wobj, stl, 3ds, ase or x) importing the input into the scene,
// which is emptied again after every input that left anything in it.
#include "FuzzSupport.h"

#include "interchange/import/QorImport3DS.h"
#include "interchange/import/QorImportASE.h"
#include "interchange/import/QorImportOBJ.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "interchange/import/QorImportX.h"

#include "command/QorScriptManager.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorResourceManager.h"
#include "scene/QorWorld.h"

#include <string_view>

namespace {

// What tells whether an input touched the scene, read before it runs.
struct Marks {
    explicit Marks(QorGlobal& global)
        : nodeId(global.GetWorld()->GetNextId()), resourceId(global.GetResourceManager().GetNextId()),
          undo(global.GetHistory().GetUndoCount()) {}
    bool operator==(const Marks&) const = default;
    int32_t nodeId;
    int32_t resourceId;
    int32_t undo;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QorGlobal& global = fuzz_support::Global();
    const Marks before(global);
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
    // An input that made a node or a resource, kept or not, gets a new scene: one it made and
    // took out again still leaves its traces (a bucket of the id table grown, the next id moved
    // on), and memory an input keeps makes libFuzzer search the whole heap for a leak after it,
    // which costs more than the input itself. Most inputs make nothing and cost no new scene.
    if (!(Marks(global) == before))
        global.Reset();
    // The input's events and the command lines its materials ran go with it: memory an input keeps
    // makes libFuzzer search the whole heap for a leak after it, which costs more than the input.
    global.GetEventLog().RemoveOldest(global.GetEventLog().GetCount());
    if (global.GetScriptManager().GetHistoryCount() > 0)
        global.GetScriptManager().ClearHistory();
    return 0;
}
