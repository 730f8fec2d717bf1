#include <gtest/gtest.h>

#include "engine/QorClassTable.h"
#include "platform/QorAsanDefaults.h"
#include "support/PinLoadedLibraries.h"
#include "support/TestDisplay.h"
#include "support/TestFiles.h"

#include <cstdlib>
#include <string>

#ifdef VANTOR_ASAN_BUILD
#define VANTOR_TEST_LEAK_CHECK 1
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
