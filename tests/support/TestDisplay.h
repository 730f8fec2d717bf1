#pragma once

namespace vantor_test {

// When ctest hands this test one of the X displays of its resource pool (scripts/test starts one
// server per parallel job), points DISPLAY at it, so interface tests run side by side without
// sharing focus, pointer or keyboard state. Without a pool DISPLAY is left alone.
void UseAllottedDisplay();

} // namespace vantor_test
