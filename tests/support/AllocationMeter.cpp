#include "support/AllocationMeter.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <cerrno>

namespace {

std::atomic<int64_t> gHeld{0};
std::atomic<int64_t> gBase{0};
std::atomic<int64_t> gPeak{0};

void Took(size_t bytes) {
    const int64_t held =
        gHeld.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed) + static_cast<int64_t>(bytes);
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (held > peak && !gPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}

void Gave(size_t bytes) {
    gHeld.fetch_sub(static_cast<int64_t>(bytes), std::memory_order_relaxed);
}

} // namespace

// AddressSanitizer and ThreadSanitizer own malloc: a second malloc in the program would hide every block
// from them (ThreadSanitizer then dies at start-up). Under them the meter listens to their hooks instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTOR_METER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VANTOR_METER_HOOKS 1
#endif
#endif

#if defined(VANTOR_METER_HOOKS)

// The sanitizer runtime's own interface (its header is not installed with every compiler).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

void OnMalloc(const volatile void*, size_t size) {
    Took(size);
}
void OnFree(const volatile void* p) {
    Gave(__sanitizer_get_allocated_size(p));
}

void Hook() {
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    (void)hooked;
}

} // namespace

#else

// Every block is counted by the size the C library gives it, when taken and when given back, so
// the count never drifts.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
size_t malloc_usable_size(void*);

void* malloc(size_t size) {
    void* p = __libc_malloc(size);
    if (p != nullptr)
        Took(malloc_usable_size(p));
    return p;
}

void* calloc(size_t count, size_t size) {
    void* p = __libc_calloc(count, size);
    if (p != nullptr)
        Took(malloc_usable_size(p));
    return p;
}

void* realloc(void* old, size_t size) {
    const size_t before = old != nullptr ? malloc_usable_size(old) : 0;
    // A request that fails leaves the old block in place: count the new one as asked first.
    Took(size);
    void* p = __libc_realloc(old, size);
    Gave(size);
    if (p != nullptr || size == 0) {
        Gave(before);
        if (p != nullptr)
            Took(malloc_usable_size(p));
    }
    return p;
}

void free(void* p) {
    if (p != nullptr)
        Gave(malloc_usable_size(p));
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size) {
    void* p = __libc_memalign(alignment, size);
    if (p != nullptr)
        Took(malloc_usable_size(p));
    return p;
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {
void Hook() {}
} // namespace

#endif

namespace AllocationMeter {

void Start() {
    Hook();
    const int64_t held = gHeld.load();
    gBase.store(held);
    gPeak.store(held);
}

size_t Peak() {
    const int64_t peak = gPeak.load() - gBase.load();
    return peak > 0 ? static_cast<size_t>(peak) : 0;
}

} // namespace AllocationMeter
