/*
 * Formats elapsed time and hit ratios as short fixed-form texts, with fallbacks for a negative
 * time and for no tests.
 */
#include "render/QorRenderProgressText.h"

#include <cmath>
#include <cstdio>

std::string QorRenderProgressText::FormatTime(int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    char text[32];
    // 90061 seconds gives 1:01:01:01; ten full days wrap to 0.
    std::snprintf(text, sizeof text, "%d:%02d:%02d:%02d", static_cast<int>(seconds / 86400 % 10),
                  static_cast<int>(seconds / 3600 % 24), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
    return text;
}

std::string QorRenderProgressText::FormatHitRatio(int64_t tests, int64_t hits) {
    if (tests == 0)
        return "---";
    double ratio = static_cast<double>(hits) / static_cast<double>(tests);
    // Adding 0.5 before cutting rounds to the nearest: 2 of 3 becomes 0.66667, shown as 66.667%.
    ratio = std::trunc(ratio * 100000.0 + 0.5) / 100000.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3f%%", ratio * 100.0);
    return text;
}
