// A configuration file that is no file (a FIFO nobody writes, /dev/zero, a folder, a socket): the
// start-up's read refuses it at once, keeps every setting and leaves the special file in place.

#include "core/QorConfigRecords.h"
#include "engine/QorConfigFile.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "support/CallWatchdog.h"
#include "support/NonRegularFiles.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

TEST(QorConfigNonRegularFilesTest, TheReadRefusesThemAtOnceAndKeepsTheSettings) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    const std::string path = vantor_test::MakeTempDir("config-special") + "/Vantor.config";
    vantor_test::NonRegularFiles specials;
    for (const vantor_test::SpecialKind kind : vantor_test::kSpecialKinds) {
        SCOPED_TRACE(vantor_test::SpecialKindName(kind));
        ASSERT_TRUE(specials.Make(kind, path));
        const auto before = std::filesystem::symlink_status(path).type();
        global.GetPreferences()->undoDepth = 17;
        vantor_test::CallWatchdog watchdog(std::string("reading a configuration at a ") +
                                           vantor_test::SpecialKindName(kind));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(global.LoadConfig(path), QorConfigLoadResult::kCannotOpen);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(global.GetPreferences()->undoDepth, 17);
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before);
    }
}

} // namespace
