#include "platform/QorCrashThreadNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Thread ids no real thread of the test has.
constexpr pid_t kRenamed = 0x7FFF0001;
constexpr pid_t kOther = 0x7FFF0002;

// A crash report on one thread reads a name while its thread renames itself: the report must
// get one whole name, never the start of one and the end of the other.
TEST(QorCrashThreadNames, ThreadNameRaceWithCrashReportNeverTearsTheName) {
    const std::string first(QorCrashThreadNames::kNameSize - 1, 'a');
    const std::string second(QorCrashThreadNames::kNameSize - 1, 'b');
    ASSERT_TRUE(QorCrashThreadNames::Publish(kRenamed, first.c_str()));
    std::atomic<bool> stop{false};
    // The renamer gives way between names, so that reads also land between writes on a busy machine.
    std::thread renamer([&] {
        for (int i = 0; !stop.load(); ++i) {
            QorCrashThreadNames::Publish(kRenamed, (i & 1) != 0 ? first.c_str() : second.c_str());
            std::this_thread::yield();
        }
    });
    int whole = 0, torn = 0;
    for (int i = 0; i < 200000; ++i) {
        char name[QorCrashThreadNames::kNameSize];
        if (!QorCrashThreadNames::Read(kRenamed, name, sizeof(name)))
            continue;
        if (name == first || name == second)
            ++whole;
        else
            ++torn;
    }
    stop.store(true);
    renamer.join();
    // Once the writes end, a read gives the last name whole.
    char last[QorCrashThreadNames::kNameSize];
    ASSERT_TRUE(QorCrashThreadNames::Read(kRenamed, last, sizeof(last)));
    EXPECT_TRUE(last == first || last == second);
    QorCrashThreadNames::Forget(kRenamed);
    EXPECT_EQ(torn, 0) << whole;
}

TEST(QorCrashThreadNames, NamesAreKeptPerThreadCutToTheirSizeAndForgotten) {
    const std::string longName(200, 'x');
    ASSERT_TRUE(QorCrashThreadNames::Publish(kRenamed, "Render Thread"));
    ASSERT_TRUE(QorCrashThreadNames::Publish(kOther, longName.c_str()));
    char name[QorCrashThreadNames::kNameSize];
    ASSERT_TRUE(QorCrashThreadNames::Read(kRenamed, name, sizeof(name)));
    EXPECT_STREQ(name, "Render Thread");
    ASSERT_TRUE(QorCrashThreadNames::Read(kOther, name, sizeof(name)));
    EXPECT_EQ(std::string(name), longName.substr(0, QorCrashThreadNames::kNameSize - 1));
    char small[7];
    ASSERT_TRUE(QorCrashThreadNames::Read(kRenamed, small, sizeof(small)));
    EXPECT_STREQ(small, "Render");

    QorCrashThreadNames::Forget(kRenamed);
    QorCrashThreadNames::Forget(kOther);
    EXPECT_FALSE(QorCrashThreadNames::Read(kRenamed, name, sizeof(name)));
    EXPECT_STREQ(name, "");
}

} // namespace
