#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A colour as the code editor stores it: 0x00BBGGRR.
using QorColorEditColor = uint32_t;
using QorColorEditColors = std::vector<QorColorEditColor>;

// Decides the colour of every character of a line; hosts derive one per language. The line is
// given in characters (code points), so a colourer fills exactly one entry per character.
class QorColorEditColorizer {
public:
    virtual ~QorColorEditColorizer() = default;

    // Makes the vector as long as the line with one colour per character. The default colours
    // every character black and gives an empty line an empty vector without storage.
    virtual void ColorLine(const std::u32string& line, QorColorEditColors& colors);
};
