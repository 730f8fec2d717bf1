// The event history file (.yeh) read into an event log of its own.
#include "FuzzSupport.h"

#include "core/QorEventManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QorEventManager log;
    log.Load(fuzz_support::AsFile(data, size, "input.yeh"));
    return 0;
}
