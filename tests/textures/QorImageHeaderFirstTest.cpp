#include "textures/QorImageIO.h"

#include "support/AllocationMeter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace {

constexpr off_t kGigabyte = off_t(1) << 30;
// What judging a header may cost: its first bytes and a stream buffer, never the file.
constexpr int64_t kHeaderCost = int64_t(1) << 20;

// The bytes this process has read from files so far, as the kernel counts them.
int64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

struct NoImageCase {
    const char* name;
    std::function<bool(const std::string&)> load;
};

void PrintTo(const NoImageCase& c, std::ostream* os) {
    *os << c.name;
}

bool LoadPicture(const std::string& path) {
    QorPicture picture;
    return QorImageIO::LoadImage(path, picture);
}

template <bool (*Read)(const std::string&, QorPicture&)> bool ReadPicture(const std::string& path) {
    QorPicture picture;
    return Read(path, picture);
}

template <bool (*Read)(const std::string&, QorHdrPicture&)> bool ReadHdrPicture(const std::string& path) {
    QorHdrPicture picture;
    return Read(path, picture);
}

class AGigabyteThatIsNoImage : public testing::TestWithParam<NoImageCase> {};

// A texture path naming a large file that is no picture: refused by its first bytes, without
// reading or holding the rest. The file is sparse, so it takes no disk.
TEST_P(AGigabyteThatIsNoImage, IsRefusedByItsHeader) {
    const std::string path = vantor_test::MakeTempDir("no-image") + "/" + GetParam().name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "not a picture", 13, 0), 13);
    ASSERT_EQ(ftruncate(fd, kGigabyte), 0);
    close(fd);

    const int64_t before = BytesReadSoFar();
    ASSERT_GE(before, 0);
    AllocationMeter::Start();
    const bool loaded = GetParam().load(path);
    const size_t peak = AllocationMeter::Peak();
    EXPECT_FALSE(loaded);
    EXPECT_LT(BytesReadSoFar() - before, kHeaderCost);
    EXPECT_LT(peak, static_cast<size_t>(kHeaderCost));
    unlink(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Formats, AGigabyteThatIsNoImage,
                         testing::Values(NoImageCase{"big.png", LoadPicture}, NoImageCase{"big.jpg", LoadPicture},
                                         NoImageCase{"big.bmp", LoadPicture}, NoImageCase{"big.gif", LoadPicture},
                                         NoImageCase{"big.tif", LoadPicture}, NoImageCase{"big.tga", LoadPicture},
                                         NoImageCase{"big.blp", LoadPicture},
                                         NoImageCase{"tga", ReadPicture<QorImageIO::ReadTGA>},
                                         NoImageCase{"exr", ReadHdrPicture<QorImageIO::ReadEXR>},
                                         NoImageCase{"terragen", ReadHdrPicture<QorImageIO::ReadTerragen>}));

} // namespace
