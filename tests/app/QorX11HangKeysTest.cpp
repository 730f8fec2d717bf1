#include "app/QorX11HangKeys.h"

#include <gtest/gtest.h>

namespace {

// Nobody holds F11 and F12 in a test run; without an X server the poll never fires either.
TEST(QorX11HangKeys, NoKeysAreHeldWithOrWithoutAServer) {
    QorX11HangKeys keys;
    const bool open = keys.Open();
    EXPECT_EQ(keys.IsOpen(), open);
    EXPECT_FALSE(keys.BothDown());
    EXPECT_FALSE(keys.Poller()());
}

} // namespace
