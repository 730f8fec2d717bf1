#pragma once

// How the C library's heap keeps what the program frees. A frame of the views (and the GL driver
// drawing it) takes and frees tens of megabytes; by default the heap gives the freed top back to the
// system and maps large blocks afresh, so the next frame faults every page in again, each large
// page zeroed anew. Kept, the next frame finds the same memory.
namespace QorHeapRetention {

// Freed memory stays with the program up to a bound (256 MB at the heap's top), and blocks up to
// 32 MB come from the heap rather than mappings of their own. Call once, early; does nothing under a
// sanitizer, whose heap is its own.
void KeepFreedMemory();

} // namespace QorHeapRetention
