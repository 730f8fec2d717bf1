#pragma once

#include <cstdint>
#include <string>

// The texts of the render progress dialog that are worked out from numbers.
namespace QorRenderProgressText {

// d:hh:mm:ss with the days as one digit (mod 10); hours, minutes and seconds with two.
std::string FormatTime(int64_t seconds);

// "---" without tests; else hits / tests kept to five decimals, as a percentage with three
// ("37.500%").
std::string FormatHitRatio(int64_t tests, int64_t hits);

} // namespace QorRenderProgressText
