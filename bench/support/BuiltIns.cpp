#include "engine/QorClassTable.h"
#include "platform/QorLargePageHeap.h"

namespace {

// Benchmarks measure the heap the program runs with: started again with large pages, as the program
// starts itself. The C library hands its start-up arguments to such functions.
__attribute__((constructor(101))) void RestartWithLargePageHeap(int, char** argv, char**) {
    QorLargePageHeap::Restart(argv);
}

// Benchmarks build stacks without the global engine object: their modifiers come from the built-in
// table, installed before any benchmark runs.
const bool kBuiltInsInstalled = [] {
    QorClassTable::InstallBuiltInRegistry();
    return true;
}();

} // namespace
