#pragma once

namespace vantor_test {

// When ctest hands this test one of the X displays of its resource pool (scripts/test starts one
// server per parallel job), points DISPLAY at it, so interface tests run side by side without
// sharing focus, pointer or keyboard state. Without a pool DISPLAY is left alone.
void UseAllottedDisplay();

// How long a test waits for a window to be shown or activated: Qt's own 5 s is too short for a
// sanitizer build on a loaded machine, and the wait ends as soon as the window is there.
inline constexpr int kWindowWaitMs = 60000;

} // namespace vantor_test
