#include "engine/QorClassTable.h"

namespace {

// Benchmarks build stacks without the global engine object: their modifiers come from the built-in
// table, installed before any benchmark runs.
const bool kBuiltInsInstalled = [] {
    QorClassTable::InstallBuiltInRegistry();
    return true;
}();

} // namespace
