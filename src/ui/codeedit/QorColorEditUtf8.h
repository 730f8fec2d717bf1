#pragma once

#include "core/QorString.h"

#include <string>

// The code editor keeps its lines as code points, so columns count characters; text enters and
// leaves it as UTF-8.
namespace QorColorEditUtf8 {

// Every byte sequence that is not well-formed UTF-8 (stray continuation bytes, overlong forms,
// surrogates, values past U+10FFFF, cut-off sequences) becomes U+FFFD, one per bad byte.
std::u32string Decode(const char* bytes, int32_t length);
std::u32string Decode(const QorString& text);
void Encode(const std::u32string& text, std::string& out);
QorString Encode(const std::u32string& text);

} // namespace QorColorEditUtf8
