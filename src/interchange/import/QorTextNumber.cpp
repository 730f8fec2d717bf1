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

// Digits are gathered while one more cannot overflow 64 bits.
constexpr uint64_t kDigitsLimit = (std::numeric_limits<uint64_t>::max() - 9) / 10;
// Every integer up to 2^53 is a double, and so is every power of ten up to 10^22.
constexpr uint64_t kExactInteger = uint64_t{1} << 53;
constexpr int kExactPowers = 22;
constexpr double kPowersOfTen[kExactPowers + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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
    const bool negative = c == '-';
    if (c == '+' || c == '-')
        c = w.At(++i);
    bool mantissa = false;
    bool point = false;
    bool exponent = false;
    bool exponentNegative = false;
    size_t exponentDigits = 0;
    // The mantissa's digits as one integer while they fit, the digits after the point among them,
    // and the exponent (capped far beyond the double range): the value of most texts follows
    // from these without a second pass.
    uint64_t digits = 0;
    bool digitsFit = true;
    int fractionDigits = 0;
    int exponentValue = 0;
    for (;;) {
        if (c == kNeedMore)
            return {Status::kNeedMore, i};
        if (IsDigit(c)) {
            mantissa = true;
            if (exponent) {
                ++exponentDigits;
                if (exponentValue < 100000)
                    exponentValue = exponentValue * 10 + (c - '0');
            } else if (digits < kDigitsLimit) {
                digits = digits * 10 + static_cast<uint64_t>(c - '0');
                fractionDigits += point ? 1 : 0;
            } else {
                digitsFit = false;
            }
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
            exponent = true;
            c = w.At(++i);
            // The exponent's sign is taken with the 'e'; anything else is looked at again.
            if (c == '+' || c == '-') {
                exponentNegative = c == '-';
                c = w.At(++i);
            }
            continue;
        } else {
            break;
        }
        c = w.At(++i);
    }
    value = 0.0;
    if (!mantissa || (exponent && exponentDigits == 0))
        return {Status::kFail, i};
    // Both the digits and the power of ten are exact doubles: one correctly rounded product or
    // quotient is the correctly rounded value, the one from_chars gives.
    const int power = (exponentNegative ? -exponentValue : exponentValue) - fractionDigits;
    if (digitsFit && digits <= kExactInteger && power >= -kExactPowers && power <= kExactPowers) {
        const auto m = static_cast<double>(digits);
        const double v = power < 0 ? m / kPowersOfTen[-power] : m * kPowersOfTen[power];
        value = negative ? -v : v;
        return {Status::kOk, i};
    }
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
