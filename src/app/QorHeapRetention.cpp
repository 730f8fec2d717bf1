#include "app/QorHeapRetention.h"

#include "platform/QorSanitizedHeap.h"

#include <malloc.h>

namespace QorHeapRetention {

void KeepFreedMemory() {
#ifndef QOR_SANITIZED_HEAP
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // The heap grows by whole large pages' worth at a time.
    mallopt(M_TOP_PAD, 16 << 20);
#endif
}

} // namespace QorHeapRetention
