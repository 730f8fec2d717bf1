/*
 * Converts between UTF-8 bytes and code points, with U+FFFD in place of whatever is not valid, so
 * no call reports a failure. Decode classifies a lead byte, gathers its continuation bytes and
 * then checks the finished value; Encode picks the number of bytes from the value's range. The
 * QorString forms only wrap the other two.
 */
#include "ui/codeedit/QorColorEditUtf8.h"

namespace QorColorEditUtf8 {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}

std::u32string Decode(const char* bytes, int32_t length) {
    std::u32string out;
    // There is at most one code point per byte, and a negative length counts as empty.
    out.reserve(static_cast<size_t>(length > 0 ? length : 0));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    int32_t i = 0;
    while (i < length) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int32_t extra = 0;
        char32_t value = 0;
        // The smallest value that needs this many bytes; a smaller result is an overlong form.
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            value = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            value = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            value = lead & 0x07;
            minimum = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The last continuation byte must lie inside the input, or the loop would read past its
        // end.
        bool good = i + extra < length;
        // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC.
        for (int32_t k = 1; good && k <= extra; ++k) {
            const unsigned char next = p[i + k];
            if ((next & 0xC0) != 0x80)
                good = false;
            else
                value = (value << 6) | (next & 0x3F);
        }
        if (!good || value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            out.push_back(kReplacement);
            // Only the lead byte is used up, so the bytes after it are judged afresh: C0 80 gives
            // two replacements.
            ++i;
            continue;
        }
        out.push_back(value);
        i += extra + 1;
    }
    return out;
}

std::u32string Decode(const QorString& text) {
    return Decode(text.GetBuffer(), text.GetLength());
}

// Appends to out and keeps what it already holds.
void Encode(const std::u32string& text, std::string& out) {
    out.reserve(out.size() + text.size());
    for (char32_t c : text) {
        if (c >= 0xD800 && c <= 0xDFFF)
            c = kReplacement;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.append("\xEF\xBF\xBD");
        }
    }
}

QorString Encode(const std::u32string& text) {
    std::string out;
    Encode(text, out);
    return QorString(out);
}

} // namespace QorColorEditUtf8
