#include "app/QorX11HangKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Nobody holds F11 and F12 in a test run; without an X server the poll never fires either.
TEST(QorX11HangKeys, NoKeysAreHeldWithOrWithoutAServer) {
    QorX11HangKeys keys;
    const bool open = keys.Open();
    EXPECT_EQ(keys.IsOpen(), open);
    EXPECT_FALSE(keys.BothDown());
    EXPECT_FALSE(keys.Poller()());
}

// Under a display the poll's own requests are answered, one reply each, however many are asked in
// a row; the keymap read through the socket agrees that no key is held.
TEST(QorX11HangKeys, EachPollReadsTheServersKeymap) {
    QorX11HangKeys keys;
    if (!keys.Open())
        GTEST_SKIP() << "needs an X display";
    for (int poll = 0; poll < 20; ++poll) {
        uint8_t map[32];
        std::memset(map, 0xFF, sizeof(map));
        ASSERT_TRUE(keys.QueryKeymap(map)) << poll;
        EXPECT_EQ(std::count(map, map + 32, uint8_t{0}), 32) << poll;
    }
}

} // namespace
