#pragma once

#include <cstddef>

// Measures the heap a piece of code asks for: the peak of the bytes held from Start on, counted
// at every malloc, new, realloc and free of the process (the libraries' own included). Linked
// only into the test programs that measure: outside a sanitizer build it stands in for malloc and
// passes every call on to the C library's; under AddressSanitizer or ThreadSanitizer it uses the
// sanitizer's hooks.
namespace AllocationMeter {

void Start();
// The most bytes held at once since Start, beyond what was held at Start.
size_t Peak();

} // namespace AllocationMeter
