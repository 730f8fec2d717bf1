#include <gtest/gtest.h>

#include "engine/QorClassTable.h"
#include "support/PinLoadedLibraries.h"
#include "support/TestDisplay.h"
#include "support/TestFiles.h"

#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define VANTOR_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOR_TEST_LEAK_CHECK 1
#endif
#endif

#ifdef VANTOR_TEST_LEAK_CHECK
// The sanitizer runtime's own defaults for the test programs; ASAN_OPTIONS from the environment still
// decides over them. Its __tls_get_addr hook is off: for a thread-local block a library loaded at run
// time allocates (the GL driver's, on each of llvmpipe's threads), the hook takes a block that happens
// to start 16 bytes past a page boundary for a glibc 2.19 block and reads the two words in front of it,
// the allocator's chunk header, as that block's address and size. The leak check's tracer then scans
// that range and dies at exit ("Tracer caught signal 11"), a fault seen now and then, not a leak. Without
// the hook the blocks are still scanned, as heap blocks reached from the thread's block table.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace {

#ifdef VANTOR_TEST_LEAK_CHECK
// After each test, the libraries it loaded (the GL driver with the first context) are kept to the end,
// so the leak check at exit still finds them loaded: its blocks are named and suppressed by library.
class PinLibrariesAfterEachTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& /*info*/) override { vantor_test::PinLoadedLibraries(); }
};
#endif

} // namespace

int main(int argc, char** argv) {
    // Every test run gets its own data, configuration and state folders.
    const std::string home = vantor_test::TestRoot();
    setenv("VANTOR_HOME", home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    vantor_test::UseAllottedDisplay();
    // Stacks built without the global engine object make their modifiers from the built-in table.
    QorClassTable::InstallBuiltInRegistry();
    ::testing::InitGoogleTest(&argc, argv);
#ifdef VANTOR_TEST_LEAK_CHECK
    ::testing::UnitTest::GetInstance()->listeners().Append(new PinLibrariesAfterEachTest);
#endif
    const int result = RUN_ALL_TESTS();
    vantor_test::RemoveTestRoot();
    return result;
}
