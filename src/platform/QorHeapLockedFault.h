#pragma once

// A fault staged inside the C library's heap with its main arena's lock held, as a crash in malloc
// or free (a heap-corruption abort among them) comes: for the crash tests and the test builds'
// trigger. malloc_stats prints each arena's figures to stderr while it holds that arena's lock;
// stderr is swapped for an unbuffered stream whose first write raises the signal. Without the C
// library's heap (under the sanitizers) nothing is printed, and the signal is raised afterwards,
// with no lock held.
namespace QorHeapLockedFault {

// before (may be null) runs inside the locked heap just before the signal; it must not allocate.
void Raise(int signal, void (*before)(void* context) = nullptr, void* context = nullptr);

} // namespace QorHeapLockedFault
