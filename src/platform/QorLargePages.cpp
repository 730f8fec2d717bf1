#include "platform/QorLargePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace QorLargePages {

size_t GetSize() {
#ifdef MADV_HUGEPAGE
    // The size transparent large pages have on x86-64 and on arm64 with 4 KiB pages.
    return size_t{2} << 20;
#else
    return 0;
#endif
}

size_t Prefer(void* start, size_t bytes) {
    const size_t page = GetSize();
    if (start == nullptr || page == 0 || bytes < page)
        return 0;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(start);
    if (begin > UINTPTR_MAX - bytes)
        return 0;
    const uintptr_t first = (begin + page - 1) / page * page;
    const uintptr_t last = (begin + bytes) / page * page;
    if (last <= first)
        return 0;
#ifdef MADV_HUGEPAGE
    // Advice only: a kernel without large pages for this range refuses, and the memory works as before.
    if (madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) != 0)
        return 0;
#endif
    return last - first;
}

} // namespace QorLargePages
