// The configuration file's bytes read into the engine's own records.
#include "FuzzSupport.h"

#include "command/QorCommandTable.h"
#include "engine/QorConfigFile.h"

// Reads each input straight into the records of the one engine shared by the whole run; nothing is
// reset here, so what one input changes is still there for the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QorGlobal& global = fuzz_support::Global();
    QorConfigRecords records{*global.GetPreferences(),   *global.GetColorScheme(), *global.GetViewGrid(),
                             *global.GetAnimationGrid(), *global.GetImagePaths(),  QorGetCommandTable()};
    QorConfigFile::ReadImage(records, data, static_cast<int64_t>(size));
    return 0;
}
