// The program's malloc family: every call goes to the C library's own until the crash capture's
// child switches to its region (QorChildHeap). Linked into the programs, not into the engine
// library, so only a program that asks for it stands in for the C library's heap. The C library
// supports this: its own calls (stdio, zlib's, operator new's) come here too.
#include "platform/QorChildHeap.h"
#include "platform/QorSanitizedHeap.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

// A sanitizer owns malloc: a second one in the program would hide every block from it. There the
// child allocates from the sanitizer's heap, as it always did.
#if !defined(QOR_SANITIZED_HEAP)

// The C library's own entry points (noexcept as it declares malloc: the calls become jumps).
extern "C" {
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* block, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;
void* __libc_valloc(size_t size) noexcept;
void* __libc_pvalloc(size_t size) noexcept;
void __libc_free(void* block) noexcept;
}

namespace {

using UsableSizeFunction = size_t (*)(void*);

// The C library's malloc_usable_size has no second name: it is looked up at start, never in the
// child, where the loader's lock may be held.
UsableSizeFunction gLibcUsableSize = nullptr;

size_t LibcUsableSize(void* block) {
    if (gLibcUsableSize == nullptr && !QorChildHeap::Active())
        gLibcUsableSize = reinterpret_cast<UsableSizeFunction>(dlsym(RTLD_NEXT, "malloc_usable_size"));
    return gLibcUsableSize != nullptr && block != nullptr ? gLibcUsableSize(block) : 0;
}

const bool gNoted = [] {
    QorChildHeap::NoteInterposed();
    LibcUsableSize(nullptr);
    return true;
}();

// The child's side of each call stays out of line, so the program's side is a test and a jump.
[[gnu::cold, gnu::noinline]] void* OwnBlock(size_t size, size_t alignment) {
    void* block = QorChildHeap::Allocate(size, alignment);
    if (block == nullptr)
        errno = ENOMEM;
    return block;
}

[[gnu::cold, gnu::noinline]] void* OwnZeroedBlock(size_t count, size_t size) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = OwnBlock(bytes, 16);
    if (block != nullptr)
        std::memset(block, 0, bytes);
    return block;
}

[[gnu::cold, gnu::noinline]] void* OwnResizedBlock(void* block, size_t size) {
    if (block == nullptr || QorChildHeap::Owns(block)) {
        void* grown = QorChildHeap::Reallocate(block, size);
        if (grown == nullptr)
            errno = ENOMEM;
        return grown;
    }
    // A block of the C library's heap is copied out and left where it is.
    if (size == 0)
        return nullptr;
    void* moved = OwnBlock(size, 16);
    if (moved != nullptr) {
        const size_t held = LibcUsableSize(block);
        std::memcpy(moved, block, held < size ? held : size);
    }
    return moved;
}

[[gnu::cold, gnu::noinline]] void OwnFree(void* block) {
    QorChildHeap::Free(block);
}

size_t PowerOfTwoAtLeast(size_t value) {
    size_t power = 1;
    while (power < value && power != 0)
        power <<= 1;
    return power;
}

} // namespace

extern "C" {

void* malloc(size_t size) noexcept {
    if (__builtin_expect(QorChildHeap::Active(), false))
        return OwnBlock(size, 16);
    return __libc_malloc(size);
}

void free(void* block) noexcept {
    if (__builtin_expect(QorChildHeap::Active(), false))
        return OwnFree(block);
    __libc_free(block);
}

void* calloc(size_t count, size_t size) noexcept {
    if (__builtin_expect(QorChildHeap::Active(), false))
        return OwnZeroedBlock(count, size);
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept {
    if (__builtin_expect(QorChildHeap::Active(), false))
        return OwnResizedBlock(block, size);
    return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
    if (__builtin_expect(QorChildHeap::Active(), false))
        return OwnBlock(size, PowerOfTwoAtLeast(alignment));
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = memalign(alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(size_t size) noexcept {
    if (__builtin_expect(QorChildHeap::Active(), false))
        return OwnBlock(size, static_cast<size_t>(getpagesize()));
    return __libc_valloc(size);
}

void* pvalloc(size_t size) noexcept {
    if (__builtin_expect(QorChildHeap::Active(), false)) {
        const size_t page = static_cast<size_t>(getpagesize());
        return OwnBlock((size + page - 1) & ~(page - 1), page);
    }
    return __libc_pvalloc(size);
}

size_t malloc_usable_size(void* block) noexcept {
    if (QorChildHeap::Owns(block))
        return QorChildHeap::UsableSize(block);
    return LibcUsableSize(block);
}

} // extern "C"

#endif
