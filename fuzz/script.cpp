// A script file (.ysl): read, tokenised and every statement parsed by its handler in test mode,
// which changes nothing.
#include "FuzzSupport.h"

#include "command/QorScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QorGlobal& global = fuzz_support::Global();
    QorScript script;
    if (script.Load(QorString(fuzz_support::AsFile(data, size, "input.ysl").c_str())))
        script.Test(global.GetScriptManager());
    return 0;
}
