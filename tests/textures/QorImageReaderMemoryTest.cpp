/*
 * Feeds small damaged image files to the standard, Radiance and EXR loaders and measures how much
 * memory each attempt holds at its peak. Each case pairs a file name with a loader function, so
 * one test body serves all three readers. The meter must start just before the load and be read
 * just after it. A last test checks the meter itself against blocks of known size.
 */
#include "textures/QorImageIO.h"

#include "support/AllocationMeter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

constexpr size_t kPeakLimit = size_t(64) << 20;

struct TinyFileCase {
    const char* file;
    std::function<bool(const std::string&)> load;
};

void PrintTo(const TinyFileCase& c, std::ostream* os) {
    *os << c.file;
}

bool LoadStandard(const std::string& path) {
    QorPicture picture;
    return QorImageIO::LoadImage(path, picture);
}

bool LoadRadiance(const std::string& path) {
    QorHdrPicture picture;
    return QorImageIO::ReadRadiance(path, picture);
}

bool LoadExr(const std::string& path) {
    QorHdrPicture picture;
    return QorImageIO::ReadEXR(path, picture);
}

class TinyFileStatingAHugePicture : public testing::TestWithParam<TinyFileCase> {};

// A few bytes that state a picture of a gigabyte are refused before the picture is allocated.
TEST_P(TinyFileStatingAHugePicture, FailsWithoutAllocatingIt) {
    const std::string path = vantor_test::CasePath(GetParam().file);
    // A missing or empty file would also make the load fail, and the test would then pass without
    // exercising the reader.
    ASSERT_FALSE(vantor_test::ReadBytes(path).empty()) << path;
    AllocationMeter::Start();
    const bool loaded = GetParam().load(path);
    const size_t peak = AllocationMeter::Peak();
    EXPECT_FALSE(loaded);
    EXPECT_LT(peak, kPeakLimit);
}

INSTANTIATE_TEST_SUITE_P(Cases, TinyFileStatingAHugePicture,
                         testing::Values(TinyFileCase{"radiance-row-wider-than-its-data.hdr", LoadRadiance},
                                         TinyFileCase{"tiff-rgb-gigapixel-strip-of-few-bytes.tif", LoadStandard},
                                         TinyFileCase{"tiff-grey-gigapixel-strip-of-few-bytes.tif", LoadStandard},
                                         TinyFileCase{"jpeg-gigapixel-from-few-bytes.jpg", LoadStandard},
                                         TinyFileCase{"exr-data-window-larger-than-its-file.exr", LoadExr},
                                         TinyFileCase{"exr-channel-list-past-its-length.exr", LoadExr}));

// The meter itself sees a block held and not one given back.
TEST(AllocationMeter, CountsTheBytesHeldAtOnce) {
    AllocationMeter::Start();
    {
        std::vector<char> big(size_t(8) << 20, 1);
        std::vector<char> more(size_t(4) << 20, 2);
        EXPECT_EQ(big[5] + more[7], 3);
    }
    // Both vectors are freed by now, so the peak must outlast the release: 8 + 4 = 12 MiB, with
    // under 1 MiB allowed for anything else.
    const size_t peak = AllocationMeter::Peak();
    EXPECT_GE(peak, size_t(12) << 20);
    EXPECT_LT(peak, size_t(13) << 20);
}

} // namespace
