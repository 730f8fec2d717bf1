// The scene file: the wrapper, then the scene root chunk read into the engine.
#include "FuzzSupport.h"

#include "core/QorChunk.h"
#include "core/QorSceneFile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QorGlobal& global = fuzz_support::Global();
    std::vector<uint8_t> chunk;
    if (!QorSceneFile::Unwrap(data, static_cast<int64_t>(size), chunk))
        return 0;
    global.Load(QorLoadBuffer(chunk.data(), static_cast<int32_t>(chunk.size())), 0);
    // The next input starts from an empty scene with nothing to undo.
    global.Reset();
    return 0;
}
