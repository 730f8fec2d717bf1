#pragma once

// The sanitizer runtime's own defaults for a program built with AddressSanitizer; ASAN_OPTIONS from
// the environment still decides over them. Include it in exactly one source file of a program.
//
// Its __tls_get_addr hook is off: for a thread-local block a library loaded at run time allocates (the
// GL driver's, on each of llvmpipe's threads), the hook takes a block that happens to start 16 bytes
// past a page boundary for a glibc 2.19 block and reads the two words in front of it, the allocator's
// chunk header, as that block's address and size. The leak check's tracer then scans that range and
// dies at exit ("Tracer caught signal 11"), a fault seen now and then, not a leak. Without the hook the
// blocks are still scanned, as heap blocks reached from the thread's block table.

#if defined(__SANITIZE_ADDRESS__)
#define VANTOR_ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOR_ASAN_BUILD 1
#endif
#endif

#ifdef VANTOR_ASAN_BUILD
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
