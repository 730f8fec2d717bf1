// The command history file (.ysh), read back as the command that loads it does.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QorScriptManager& scripts = fuzz_support::Global().GetScriptManager();
    scripts.LoadHistory(QorString(fuzz_support::AsFile(data, size, "input.ysh").c_str()));
    scripts.ClearHistory();
    return 0;
}
