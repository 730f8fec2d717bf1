#pragma once

// Stored reference images of the headless render tests: 8-bit RGB from float pixels, a header
// written again when VANTOR_WRITE_REFERENCE names a file, and a tolerant comparison.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace image_reference {

// RGB bytes of RGBA float pixels, each channel clamped to 0..1.
inline std::vector<uint8_t> ToRGB(const std::vector<float>& pixels) {
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() / 4 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 4 != 3)
            rgb.push_back(static_cast<uint8_t>(std::lround(std::clamp(pixels[i], 0.0f, 1.0f) * 255.0f)));
    }
    return rgb;
}

// When VANTOR_WRITE_REFERENCE names a file, writes the image there as a header that defines the
// array (the comment heads it) and answers true.
inline bool WriteIfAsked(const std::vector<uint8_t>& image, const std::string& arrayName, const std::string& comment) {
    const char* out = std::getenv("VANTOR_WRITE_REFERENCE");
    if (out == nullptr)
        return false;
    std::ofstream file(out);
    file << "#pragma once\n\n"
         << comment << "\n#include <cstdint>\n\n// clang-format off\ninline constexpr uint8_t " << arrayName
         << "[] = {\n";
    for (size_t i = 0; i < image.size(); ++i)
        file << (i % 24 == 0 ? "    " : " ") << static_cast<int>(image[i]) << (i + 1 < image.size() ? "," : "")
             << (i % 24 == 23 || i + 1 == image.size() ? "\n" : "");
    file << "};\n// clang-format on\n";
    return true;
}

// Edge pixels may flip with the last bits of the arithmetic: at most `far` channels may differ by
// more than two levels, and the mean difference stays below `mean`.
inline void ExpectClose(const std::vector<uint8_t>& image, const uint8_t* reference, size_t size, int far,
                        double mean) {
    ASSERT_EQ(size, image.size());
    int beyond = 0;
    double total = 0.0;
    for (size_t i = 0; i < image.size(); ++i) {
        const int d = std::abs(static_cast<int>(image[i]) - static_cast<int>(reference[i]));
        total += d;
        if (d > 2)
            ++beyond;
    }
    EXPECT_LE(beyond, far);
    EXPECT_LT(total / static_cast<double>(image.size()), mean);
}

} // namespace image_reference
