#pragma once

// Counts the calls to the C library's allocator (malloc, calloc, realloc), by every thread and by the
// thread that reads the count, so a benchmark can say how many blocks one step of its work takes.
// It replaces malloc in the whole program: include it in exactly one source file of a benchmark, and
// never in a sanitized build (the sanitizers own malloc).

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace bench_malloc {

inline std::atomic<int64_t> allCalls{0};
// Counted apart for the thread that asks (the interface thread): the program's own draw path.
inline thread_local int64_t ownCalls = 0;

inline void Count() {
    allCalls.fetch_add(1, std::memory_order_relaxed);
    ++ownCalls;
}

// The calls so far, by every thread and by this one.
struct Calls {
    int64_t all = 0;
    int64_t own = 0;
};
inline Calls Read() {
    return Calls{allCalls.load(std::memory_order_relaxed), ownCalls};
}

} // namespace bench_malloc

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t size) {
    bench_malloc::Count();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    bench_malloc::Count();
    return __libc_calloc(count, size);
}

void* realloc(void* old, size_t size) {
    bench_malloc::Count();
    return __libc_realloc(old, size);
}
}
