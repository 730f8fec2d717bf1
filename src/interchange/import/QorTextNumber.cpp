#include "interchange/import/QorTextNumber.h"

#include <charconv>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>

namespace QorTextNumber {

namespace {

constexpr int kNeedMore = -2;

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

// The byte at i, or kNeedMore past a window that the text goes on after, or -1 at the text's end.
struct Window {
    const char* begin;
    const char* end;
    bool endIsFinal;
    int At(size_t i) const {
        if (begin + i < end)
            return static_cast<unsigned char>(begin[i]);
        return endIsFinal ? -1 : kNeedMore;
    }
};

// The rare texts: beyond the double range or a denormal. The stream itself decides them, on the
// characters it would have taken, so the two can never disagree.
bool ConvertByStream(const char* text, size_t length, double& value) {
    std::istringstream in(std::string(text, length));
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    value = v;
    return !in.fail();
}

} // namespace

Scan ScanDouble(const char* begin, const char* end, bool endIsFinal, double& value) {
    const Window w{begin, end, endIsFinal};
    size_t i = 0;
    int c = w.At(i);
    if (c == '+' || c == '-')
        c = w.At(++i);
    bool mantissa = false;
    bool point = false;
    bool exponent = false;
    size_t exponentDigits = 0;
    for (;;) {
        if (c == kNeedMore)
            return {Status::kNeedMore, i};
        if (IsDigit(c)) {
            mantissa = true;
            if (exponent)
                ++exponentDigits;
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
            exponent = true;
            c = w.At(++i);
            // The exponent's sign is taken with the 'e'; anything else is looked at again.
            if (c == '+' || c == '-')
                c = w.At(++i);
            continue;
        } else {
            break;
        }
        c = w.At(++i);
    }
    value = 0.0;
    if (!mantissa || (exponent && exponentDigits == 0))
        return {Status::kFail, i};
    // from_chars takes no plus sign.
    const char* first = begin[0] == '+' ? begin + 1 : begin;
    const std::from_chars_result r = std::from_chars(first, begin + i, value, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == begin + i)
        return {Status::kOk, i};
    return {ConvertByStream(begin, i, value) ? Status::kOk : Status::kFail, i};
}

Scan ScanInt(const char* begin, const char* end, bool endIsFinal, int32_t& value, bool& outOfRange) {
    const Window w{begin, end, endIsFinal};
    size_t i = 0;
    int c = w.At(i);
    const bool negative = c == '-';
    if (c == '+' || c == '-')
        c = w.At(++i);
    bool digits = false;
    // Saturates far above the 32-bit range; the digits are all taken whatever their number.
    int64_t magnitude = 0;
    constexpr int64_t kCap = int64_t{1} << 40;
    for (; IsDigit(c); c = w.At(++i)) {
        digits = true;
        if (magnitude < kCap)
            magnitude = magnitude * 10 + (c - '0');
    }
    if (c == kNeedMore)
        return {Status::kNeedMore, i};
    value = 0;
    outOfRange = false;
    if (!digits)
        return {Status::kFail, i};
    const int64_t v = negative ? -magnitude : magnitude;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) {
        outOfRange = true;
        value = v > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
        return {Status::kOk, i};
    }
    value = static_cast<int32_t>(v);
    return {Status::kOk, i};
}

} // namespace QorTextNumber
