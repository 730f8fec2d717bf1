// The scene root chunk read straight into the engine, past the compression of the file.
#include "FuzzSupport.h"

#include "core/QorChunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QorGlobal& global = fuzz_support::Global();
    if (size > (1u << 24))
        return 0;
    global.Load(QorLoadBuffer(data, static_cast<int32_t>(size)), 0);
    global.Reset();
    return 0;
}
