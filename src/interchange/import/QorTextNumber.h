#pragma once

#include <cstddef>
#include <cstdint>

// Numbers in model text files, read exactly as the C++ stream extraction (`>> double`, `>> int`)
// reads them in the C locale: the same characters are taken, the same value results and the same
// texts fail. The stream is slow and follows the global locale; these scanners are neither.
//
// A scan starts at the number's first character (white space is the caller's) and looks at no
// byte at or past `end`. When the number may go on past `end` and `end` is not the end of the
// text, the scan answers kNeedMore and the caller scans again over a longer window.
namespace QorTextNumber {

enum class Status { kOk, kFail, kNeedMore };

struct Scan {
    Status status = Status::kFail;
    // The characters the stream takes, whether the number reads or not.
    size_t consumed = 0;
};

// Sign, digits, one point, an exponent after at least one digit: what the stream gathers. The
// text fails when it holds no digit of the mantissa or an exponent without digits ("1e", "+",
// "."). A value beyond the double range fails with the largest double of its sign.
Scan ScanDouble(const char* begin, const char* end, bool endIsFinal, double& value);

// A sign and decimal digits. Values beyond 32 bits read, and say so through outOfRange (the
// stream would fail on them); the value is then clamped to the int32 range.
Scan ScanInt(const char* begin, const char* end, bool endIsFinal, int32_t& value, bool& outOfRange);

} // namespace QorTextNumber
