// One model reader (VANTOR_FUZZ_FORMAT: obj, wobj, stl, 3ds, ase or x) importing the input into the scene,
// which is emptied again after every input.
#include "FuzzSupport.h"

#include "interchange/import/QorImport3DS.h"
#include "interchange/import/QorImportASE.h"
#include "interchange/import/QorImportOBJ.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "interchange/import/QorImportX.h"

#include <string_view>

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
    global.Reset();
    return 0;
}
