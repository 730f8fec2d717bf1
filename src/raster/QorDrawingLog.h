#pragma once

#include <cstdint>
#include <string>

// The drawing system's few diagnostic lines (a mesh too large for memory, an exhausted id
// counter): written to the standard error and counted, so tests can see that a line was written.
namespace QorDrawingLog {

void Line(const std::string& text);
int64_t GetLineCount();

} // namespace QorDrawingLog
