#pragma once

// Broken copies of a good shader source, as a half-typed edit or a cut write leaves them: the text
// cut before each blank and each line break (so every statement is also met without its end), and
// the text with one ";" removed, for each ";". Shared by the compiler's tests and its fuzz seeds.

#include <string>
#include <vector>

namespace shader_variants {

inline std::vector<std::string> BrokenCopies(const std::string& text) {
    std::vector<std::string> copies;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '\n')
            copies.push_back(text.substr(0, i));
        if (text[i] == ';')
            copies.push_back(text.substr(0, i) + text.substr(i + 1));
    }
    return copies;
}

// The lines of a text as the editor holds them: split at each line break, the last line kept even
// when empty.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

} // namespace shader_variants
