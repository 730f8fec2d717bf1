#include <gtest/gtest.h>

#include "engine/QorClassTable.h"
#include "support/TestFiles.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    // Every test run gets its own data, configuration and state folders.
    const std::string home = vantor_test::TestRoot();
    setenv("VANTOR_HOME", home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    // Stacks built without the global engine object make their modifiers from the built-in table.
    QorClassTable::InstallBuiltInRegistry();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    vantor_test::RemoveTestRoot();
    return result;
}
