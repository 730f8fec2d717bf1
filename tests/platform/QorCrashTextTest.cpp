#include "platform/QorCrashText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace {

// The dump names a thread that ended before its name was read from this buffer: it must come back
// empty, not holding the name of the thread read before.
TEST(CrashText, ReadSmallFileOfAMissingFileLeavesAnEmptyText) {
    char buffer[32];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(QorCrashText::ReadSmallFile("/proc/self/task/0/comm", buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, "");
}

struct MaskCase {
    const char* status;
    int signal;
    bool held;
};

TEST(CrashText, MaskHoldsSignalReadsTheBitOfTheKeyedMask) {
    const char* kStatus = "Name:\tprobe\nSigPnd:\t0000000000000000\nSigBlk:\t0000004000000001\nSigIgn:\t0\n";
    const MaskCase cases[] = {
        {kStatus, SIGHUP, true},  // bit 0
        {kStatus, SIGINT, false}, // bit 1
        {kStatus, 39, true},      // bit 38: the dump's real-time signal
        {kStatus, 40, false},     //
        {kStatus, 64, false},     // the last bit
        {kStatus, 0, false},      // no such signal
        {kStatus, 65, false},     // past the mask
        {"SigBlk:\tffffffffffffffff\n", 64, true},
        {"SigBlk:\tFFFFFFFE7FFEFEFF\n", 9, false}, // upper-case digits
        {"SigBlk:\tFFFFFFFE7FFEFEFF\n", 10, true},
        {"SigPnd:\tffffffffffffffff\n", SIGHUP, false}, // the key is missing
        {"", SIGHUP, false},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(QorCrashText::MaskHoldsSignal(c.status, "SigBlk:", c.signal), c.held)
            << c.status << " signal " << c.signal;
}

} // namespace
