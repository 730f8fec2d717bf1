#pragma once

// QOR_SANITIZED_HEAP is defined where a sanitizer (AddressSanitizer, ThreadSanitizer,
// MemorySanitizer) owns malloc: there the C library's heap and its settings are not the program's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QOR_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QOR_SANITIZED_HEAP 1
#endif
#endif
