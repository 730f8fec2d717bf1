// A render written as every image type it offers, and as a movie, read back by readers that are
// not ours (Qt's image readers, the OpenEXR library, a plain Radiance scanline decoder, FFmpeg for
// the movie): the top of each file is the top of the render. The scene has sky above and a floor
// below, so a picture written the wrong way up shows at once.

#include "render/RenderJobTestSupport.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorVideoFile.h"

#include <ImfArray.h>
#include <ImfRgbaFile.h>
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<double, 3>;
// Reads the pixel at (x, y), row 0 the file's top as its reader gives it, channels 0 to 1.
using PixelReader = std::function<Rgb(int32_t x, int32_t y)>;

double Distance(const Rgb& a, const Rgb& b) {
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

// The mean colour of a band of rows.
Rgb BandMean(const PixelReader& read, int32_t width, int32_t firstRow, int32_t rows) {
    Rgb sum{0.0, 0.0, 0.0};
    for (int32_t y = firstRow; y < firstRow + rows; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const Rgb p = read(x, y);
            for (int c = 0; c < 3; ++c)
                sum[c] += std::clamp(p[c], 0.0, 1.0);
        }
    for (double& s : sum)
        s /= static_cast<double>(width) * rows;
    return sum;
}

// A Radiance file's first scanline, decoded here from the format's own description: the header
// up to the empty line, the resolution line, then one run-length scanline.
bool ReadRadianceTopRow(const std::string& path, int32_t& width, int32_t& height, std::string& resolution,
                        std::vector<Rgb>& row) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line) && !line.empty()) {
    }
    if (!std::getline(in, resolution))
        return false;
    char ySign = 0;
    char xSign = 0;
    if (std::sscanf(resolution.c_str(), "%cY %d %cX %d", &ySign, &height, &xSign, &width) != 4 || width < 8)
        return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 4 || bytes[0] != 2 || bytes[1] != 2)
        return false;
    std::vector<std::array<uint8_t, 4>> rgbe(static_cast<size_t>(width));
    size_t at = 4;
    for (int channel = 0; channel < 4; ++channel) {
        for (int32_t x = 0; x < width && at < bytes.size();) {
            const int count = bytes[at++];
            if (count > 128) {
                for (int i = 0; i < count - 128 && x < width; ++i)
                    rgbe[static_cast<size_t>(x++)][channel] = bytes[at];
                ++at;
            } else {
                for (int i = 0; i < count && x < width && at < bytes.size(); ++i)
                    rgbe[static_cast<size_t>(x++)][channel] = bytes[at++];
            }
        }
    }
    row.clear();
    for (const auto& p : rgbe) {
        const double scale = p[3] == 0 ? 0.0 : std::ldexp(1.0, p[3] - 136);
        row.push_back({(p[0] + 0.5) * scale, (p[1] + 0.5) * scale, (p[2] + 0.5) * scale});
    }
    return true;
}

class RenderOutputOrientationTest : public render_job_test::RenderJobScene {
protected:
    void SetUp() override {
        RenderJobScene::SetUp();
        folder_ = vantor_test::MakeTempDir("orientation");
    }
    // One frame rendered to the folder in the format; the render's own colour image, rows from the top.
    render_job_test::RenderJobScene::Result Render(int32_t format) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        Settings().SetNoSave(false);
        Settings().SetSingleFrame(true);
        Settings().SetAAEnable(false);
        Settings().SetFormat(format);
        Settings().SetOutputFolder(QorString(folder_.c_str()));
        return RenderWith(2);
    }
    std::string folder_;
};

TEST_F(RenderOutputOrientationTest, EveryOutputTypeIsWrittenTopRowAtTheTop) {
    constexpr int32_t kWidth = 48;
    constexpr int32_t kHeight = 36;
    constexpr int32_t kBand = kHeight / 4;
    BuildScene(kWidth, kHeight);
    const struct {
        int32_t format;
        const char* file;
    } outputs[] = {
        {QorImageIO::FORMAT_PNG, "OutputFile_00000.png"},   {QorImageIO::FORMAT_TGA, "OutputFile_00000.tga"},
        {QorImageIO::FORMAT_BMP, "OutputFile_00000.bmp"},   {QorImageIO::FORMAT_JPEG, "OutputFile_00000.jpeg"},
        {QorImageIO::FORMAT_TIFF, "OutputFile_00000.tiff"}, {QorImageIO::FORMAT_GIF, "OutputFile_00000.gif"},
        {QorImageIO::FORMAT_HDR, "OutputFile_00000.hdr"},   {QorImageIO::FORMAT_EXR, "OutputFile_00000.exr"},
        {QorImageIO::FORMAT_AVI, "OutputFile.avi"},
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.file);
        const Result result = Render(output.format);
        const std::vector<float>& colour = result.colour;
        const PixelReader rendered = [&](int32_t x, int32_t y) -> Rgb {
            const float* p = &colour[(static_cast<size_t>(y) * (kWidth + 1) + x) * 4];
            return {p[0], p[1], p[2]};
        };
        const Rgb top = BandMean(rendered, kWidth, 0, kBand);
        const Rgb bottom = BandMean(rendered, kWidth, kHeight - kBand, kBand);
        ASSERT_GT(Distance(top, bottom), 0.15) << "the scene's top and bottom must differ";

        const std::string path = folder_ + "/" + output.file;
        ASSERT_TRUE(std::filesystem::exists(path));
        PixelReader read;
        QImage image;
        std::vector<Rgb> floats;
        QorVideoFile video;
        QorPicture frame;
        if (output.format == QorImageIO::FORMAT_EXR) {
            Imf::RgbaInputFile in(path.c_str());
            const Imath::Box2i window = in.dataWindow();
            ASSERT_EQ(window.max.x - window.min.x + 1, kWidth);
            ASSERT_EQ(window.max.y - window.min.y + 1, kHeight);
            Imf::Array2D<Imf::Rgba> pixels(kHeight, kWidth);
            in.setFrameBuffer(&pixels[0][0] - window.min.x - window.min.y * kWidth, 1, kWidth);
            in.readPixels(window.min.y, window.max.y);
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    floats.push_back({pixels[y][x].r, pixels[y][x].g, pixels[y][x].b});
            read = [&](int32_t x, int32_t y) { return floats[static_cast<size_t>(y * kWidth + x)]; };
        } else if (output.format == QorImageIO::FORMAT_HDR) {
            // The scanline decoder reads the first row only: the file's top, by its "-Y" resolution line.
            int32_t width = 0;
            int32_t height = 0;
            std::string resolution;
            ASSERT_TRUE(ReadRadianceTopRow(path, width, height, resolution, floats));
            ASSERT_EQ(width, kWidth);
            ASSERT_EQ(resolution.substr(0, 2), "-Y");
            const Rgb first =
                BandMean([&](int32_t x, int32_t) { return floats[static_cast<size_t>(x)]; }, kWidth, 0, 1);
            EXPECT_LT(Distance(first, BandMean(rendered, kWidth, 0, 1)), 0.05);
            EXPECT_LT(Distance(first, BandMean(rendered, kWidth, 0, 1)),
                      Distance(first, BandMean(rendered, kWidth, kHeight - 1, 1)));
            continue;
        } else if (output.format == QorImageIO::FORMAT_AVI) {
            QorMovieInfo info;
            ASSERT_TRUE(video.OpenMovie(path, info));
            ASSERT_TRUE(video.GetFrame(info, 0, frame));
            ASSERT_EQ(frame.width, kWidth);
            ASSERT_EQ(frame.height, kHeight);
            read = [&](int32_t x, int32_t y) -> Rgb {
                const uint32_t p = frame.At(x, y);
                return {((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0};
            };
        } else {
            std::string readable = path;
            if (output.format == QorImageIO::FORMAT_TGA) {
                // Qt reads only TGA 2.0 files, which end with a footer; the copy has one appended and
                // is otherwise the same bytes: header, then the rows as written.
                readable = folder_ + "/footer.tga";
                std::filesystem::copy_file(path, readable);
                std::ofstream(readable, std::ios::binary | std::ios::app)
                    << std::string(8, '\0') << std::string("TRUEVISION-XFILE.", 17) << '\0';
            }
            image = QImage(QString::fromStdString(readable));
            ASSERT_FALSE(image.isNull()) << "Qt cannot read it";
            ASSERT_EQ(image.width(), kWidth);
            ASSERT_EQ(image.height(), kHeight);
            read = [&](int32_t x, int32_t y) -> Rgb {
                const QColor c = image.pixelColor(x, y);
                return {c.redF(), c.greenF(), c.blueF()};
            };
        }
        const Rgb fileTop = BandMean(read, kWidth, 0, kBand);
        const Rgb fileBottom = BandMean(read, kWidth, kHeight - kBand, kBand);
        EXPECT_LT(Distance(fileTop, top), Distance(fileTop, bottom));
        EXPECT_LT(Distance(fileBottom, bottom), Distance(fileBottom, top));
        EXPECT_LT(Distance(fileTop, top), 0.1);
        EXPECT_LT(Distance(fileBottom, bottom), 0.1);
    }
}

} // namespace
