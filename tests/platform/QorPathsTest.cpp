/*
 * Checks which folders are chosen for data, configuration and state from the environment. Each
 * test sets or clears the variables it depends on through ScopedEnv objects, then asks QorPaths,
 * so the answers must follow the environment as it is at the call. VANTOR_HOME comes first, then
 * the XDG variables, then folders below HOME.
 */
#include "platform/QorPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Restores one environment variable when it leaves scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // An unset variable and one set to an empty string differ, so had_ records which it
            // was. The value is copied because setenv may invalidate the pointer from getenv.
            had_ = true;
            old_ = old;
        }
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(QorPaths, VantorHomeWinsForEveryFolder) {
    ScopedEnv home("VANTOR_HOME", "/srv/vh");
    EXPECT_EQ(QorPaths::DataFolder(), "/srv/vh");
    EXPECT_EQ(QorPaths::ConfigFolder(), "/srv/vh");
    EXPECT_EQ(QorPaths::StateFolder(), "/srv/vh");
    EXPECT_EQ(QorPaths::ConfigFilePath(), "/srv/vh/Vantor.config");
}

TEST(QorPaths, XdgFoldersWithoutVantorHome) {
    // Cleared first, since a VANTOR_HOME in the environment of the test run would win over the
    // values below.
    ScopedEnv vh("VANTOR_HOME", nullptr);
    ScopedEnv data("XDG_DATA_HOME", "/x/data");
    ScopedEnv config("XDG_CONFIG_HOME", "/x/config");
    ScopedEnv state("XDG_STATE_HOME", "/x/state");
    EXPECT_EQ(QorPaths::DataFolder(), "/x/data/vantor");
    EXPECT_EQ(QorPaths::ConfigFilePath(), "/x/config/vantor/Vantor.config");
    EXPECT_EQ(QorPaths::StateFolder(), "/x/state/vantor");
}

TEST(QorPaths, UnsetOrRelativeXdgFallsBackBelowHome) {
    ScopedEnv vh("VANTOR_HOME", nullptr);
    ScopedEnv home("HOME", "/h");
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", "relative/path");
    ScopedEnv state("XDG_STATE_HOME", "");
    EXPECT_EQ(QorPaths::DataFolder(), "/h/.local/share/vantor");
    EXPECT_EQ(QorPaths::ConfigFolder(), "/h/.config/vantor");
    EXPECT_EQ(QorPaths::StateFolder(), "/h/.local/state/vantor");
}

} // namespace
