/*
 * Checks writing and reading AVI movies by making small ones from computed frames and comparing
 * what comes back. Most tests write a file with WriteMovie, close it, and then open it with a
 * reader that fills in the movie information GetFrame needs. Uncompressed frames must return bit
 * for bit, while MJPEG frames are judged by their signal-to-noise ratio. Other tests look at the
 * raw bytes, patch or damage them, and check that bad parameters and broken files are refused
 * without leaving stale results.
 */
#include "ImageTestSupport.h"

#include "support/TestFiles.h"
#include "textures/QorPicture.h"
#include "textures/QorVideoFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Frame k of a test movie: the colour pattern shifted by k, so every frame differs everywhere.
std::vector<uint32_t> VideoFrame(int width, int height, int k) {
    // Adding the shift can carry out of the colour bits, so the sum is masked to 24 bits and the
    // original alpha put back. For k = 1 the pixel 0xFFFFFFFF becomes 0xFF091306.
    std::vector<uint32_t> pixels = image_test::Pattern(width, height);
    for (uint32_t& p : pixels)
        p = (p & 0xFF000000u) | ((p + static_cast<uint32_t>(k) * 0x00091307u) & 0x00FFFFFFu);
    return pixels;
}

// Smooth frames for the lossy codec: a gradient moving with k.
std::vector<uint32_t> SmoothFrame(int width, int height, int k) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The red ramp wraps at 256: with a width of 64, x = 63 gives 251, and frame 1 turns
            // that into 261 & 0xFF = 5.
            const uint32_t r = static_cast<uint32_t>((x * 255 / width + k * 10) & 0xFF);
            const uint32_t g = static_cast<uint32_t>(y * 255 / height);
            // Halving after the wrap and adding 64 keeps blue between 64 and 191.
            const uint32_t b = static_cast<uint32_t>((x + y + k * 20) & 0xFF) / 2 + 64;
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return pixels;
}

// Peak signal-to-noise ratio in decibels over the three colour channels, leaving alpha out. An
// error of 8 in every channel gives a mean square of 64 and about 30.1 dB, close to the limit used
// below. Identical frames would divide by zero, so they answer 99. Both pictures must have the
// same number of pixels, since the loop indexes b by the size of a.
double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const double d = image_test::Channel(a[i], shift) - image_test::Channel(b[i], shift);
            sum += d * d;
        }
    const double mse = sum / (a.size() * 3.0);
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteVideoBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies the four bytes because the offset need not be aligned for a 32-bit read. AVI stores
// numbers with the low byte first, so the result is right on a host of the same byte order. The
// caller must make sure that four bytes are left at the offset.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Where the four-character code first occurs after from; npos when it does not.
size_t Find(const std::vector<uint8_t>& bytes, const char* code, size_t from = 0) {
    // Testing i + 4 against the size keeps the comparison inside the data, also when there are
    // fewer than four bytes. The search knows nothing of chunk structure, so callers start it near
    // the chunk they want.
    for (size_t i = from; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, code, 4) == 0)
            return i;
    return std::string::npos;
}

// Writes `count` frames of the maker's pictures; fails the test when any step fails.
template <typename Make>
void WriteMovie(const std::string& path, int width, int height, double rate, int count, const std::string& codec,
                Make make) {
    QorVideoFile writer;
    QorString error;
    // A failed ASSERT leaves this helper and not the test that called it. The test is marked as
    // failed but carries on with whatever file is there.
    ASSERT_TRUE(writer.Create(path, width, height, rate, error, codec)) << error.ToStdString();
    for (int k = 0; k < count; ++k) {
        const std::vector<uint32_t> pixels = make(width, height, k);
        ASSERT_TRUE(writer.WriteFrame(pixels.data(), width, height)) << k;
    }
    EXPECT_EQ(writer.GetFrameCount(), count);
    // The file has to be closed before a test reads it back, as the writer may not have finished
    // it until then.
    EXPECT_TRUE(writer.Close());
}

class VideoFiles : public ::testing::Test {
protected:
    // The trailing slash lets the tests append bare file names to the folder.
    void SetUp() override { folder = vantor_test::MakeTempDir("movies") + "/"; }
    std::string folder;
};

TEST_F(VideoFiles, UncompressedFramesAreBottomUpPaddedDibRows) {
    const std::string path = folder + "dib.avi";
    WriteMovie(path, 5, 3, 25.0, 2, QorVideoFile::kCodecUncompressed, VideoFrame);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const size_t format = Find(bytes, "strf");
    ASSERT_NE(format, std::string::npos);
    // The format data begins after the chunk's four-character code and its four-byte size, hence
    // the 8.
    const size_t header = format + 8;
    EXPECT_EQ(U32(bytes, header), 40u);            // header size
    EXPECT_EQ(U32(bytes, header + 4), 5u);         // width
    EXPECT_EQ(U32(bytes, header + 8), 3u);         // height, positive: bottom-up
    EXPECT_EQ(U32(bytes, header + 12), 0x180001u); // 1 plane, 24 bits
    EXPECT_EQ(U32(bytes, header + 16), 0u);        // BI_RGB
    EXPECT_EQ(U32(bytes, header + 20), 48u);       // image size: 3 rows of 16 bytes
    // Each frame: 3 rows of 15 pixel bytes and one zero byte, the picture's last row first.
    size_t at = Find(bytes, "movi");
    for (int k = 0; k < 2; ++k) {
        // Starting 4 bytes past the previous match steps over the code just found, so the second
        // round finds the second frame.
        at = Find(bytes, "00dc", at + 4);
        ASSERT_NE(at, std::string::npos) << k;
        ASSERT_EQ(U32(bytes, at + 4), 48u);
        const std::vector<uint32_t> picture = VideoFrame(5, 3, k);
        for (int row = 0; row < 3; ++row) {
            // The pixels follow 8 bytes of chunk code and size. Rows are 16 bytes apart although 5
            // pixels fill 15, because DIB rows are padded to a multiple of four.
            const uint8_t* data = bytes.data() + at + 8 + row * 16;
            for (int x = 0; x < 5; ++x) {
                // Row 0 in the file is row 2 of the picture, so its first pixel is picture[10].
                const uint32_t pixel = picture[(2 - row) * 5 + x];
                // The file stores blue, then green, then red, which are the pixel's bytes from the
                // lowest up.
                EXPECT_EQ(data[x * 3], pixel & 0xFF);
                EXPECT_EQ(data[x * 3 + 1], (pixel >> 8) & 0xFF);
                EXPECT_EQ(data[x * 3 + 2], (pixel >> 16) & 0xFF);
            }
            EXPECT_EQ(data[15], 0);
        }
    }
}

TEST_F(VideoFiles, TenFramesReadBackWithTheirInformation) {
    struct Case {
        const char* codec;
        const char* decoder;
        int width, height;
    };
    // A width of 7 makes rows of 21 bytes that need three bytes of padding, so the reader has to
    // skip padding correctly. MJPEG gets a larger picture and the smooth frames, which lossy
    // coding keeps well.
    const Case cases[] = {{QorVideoFile::kCodecUncompressed, "rawvideo", 7, 5}, {"mjpeg", "mjpeg", 64, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        const std::string path = folder + c.codec + ".avi";
        const bool exact = std::string(c.codec) == QorVideoFile::kCodecUncompressed;
        if (exact)
            WriteMovie(path, c.width, c.height, 12.0, 10, c.codec, VideoFrame);
        else
            WriteMovie(path, c.width, c.height, 12.0, 10, c.codec, SmoothFrame);
        QorVideoFile reader;
        QorMovieInfo info;
        ASSERT_TRUE(reader.OpenMovie(path, info));
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.frameCount, 10);
        EXPECT_DOUBLE_EQ(info.frameRate, 12.0);
        EXPECT_EQ(info.codec, c.decoder);
        // The order jumps forward, back to the start, to the last frame and then to a frame
        // already read, so reading cannot rely on frames being asked for in sequence.
        for (int k : {5, 0, 9, 5}) {
            QorPicture frame;
            ASSERT_TRUE(reader.GetFrame(info, k, frame)) << k;
            ASSERT_EQ(frame.width, c.width);
            ASSERT_EQ(frame.height, c.height);
            // Neither format stores alpha here, so the reader has to fill it in as opaque.
            for (uint32_t p : frame.pixels)
                ASSERT_EQ(p >> 24, 0xFFu);
            if (exact)
                EXPECT_EQ(frame.pixels, VideoFrame(c.width, c.height, k)) << k;
            else
                EXPECT_GT(Psnr(frame.pixels, SmoothFrame(c.width, c.height, k)), 30.0) << k;
        }
        QorPicture past;
        // Ten frames are numbered 0 to 9, so 10 is the first number past the end. It must be
        // refused and leave the picture empty, not repeat the last frame.
        EXPECT_FALSE(reader.GetFrame(info, 10, past));
        EXPECT_TRUE(past.IsEmpty());
        EXPECT_FALSE(reader.GetFrame(info, -1, past));
    }
}

TEST_F(VideoFiles, TenSecondsAtTwentyFiveFramesGiveTwoHundredFiftyFrames) {
    const std::string path = folder + "long.avi";
    WriteMovie(path, 6, 4, 25.0, 250, QorVideoFile::kCodecUncompressed, VideoFrame);
    QorVideoFile reader;
    QorMovieInfo info;
    ASSERT_TRUE(reader.OpenMovie(path, info));
    EXPECT_EQ(info.frameCount, 250);
    QorPicture frame;
    ASSERT_TRUE(reader.GetFrame(info, 25, frame)); // the picture at 1.0 s
    EXPECT_EQ(frame.pixels, VideoFrame(6, 4, 25));
    // The last frame is checked too, because a rounding error in turning a frame number into a
    // time would show most at the far end.
    ASSERT_TRUE(reader.GetFrame(info, 249, frame));
    EXPECT_EQ(frame.pixels, VideoFrame(6, 4, 249));
    // A fractional rate counts exactly: 300 frames at 30000/1001.
    const std::string ntsc = folder + "ntsc.avi";
    WriteMovie(ntsc, 4, 2, 30000.0 / 1001.0, 300, QorVideoFile::kCodecUncompressed, VideoFrame);
    // The same reader opens a second movie without being closed first, so the information and
    // frames must now come from the new file.
    ASSERT_TRUE(reader.OpenMovie(ntsc, info));
    EXPECT_EQ(info.frameCount, 300);
    ASSERT_TRUE(reader.GetFrame(info, 150, frame));
    EXPECT_EQ(frame.pixels, VideoFrame(4, 2, 150));
}

TEST_F(VideoFiles, TopDownHeightIsReportedPositive) {
    const std::string path = folder + "topdown.avi";
    WriteMovie(path, 5, 3, 10.0, 1, QorVideoFile::kCodecUncompressed, VideoFrame);
    std::vector<uint8_t> bytes = ReadBytes(path);
    const size_t header = Find(bytes, "strf") + 8;
    const int32_t negative = -3;
    // The height is the third field of the format header, 8 bytes in after the header size and the
    // width. A negative height marks rows stored from the top, and the pixel data stays as it was
    // written.
    std::memcpy(bytes.data() + header + 8, &negative, 4);
    WriteVideoBytes(path, bytes);
    QorVideoFile reader;
    QorMovieInfo info;
    ASSERT_TRUE(reader.OpenMovie(path, info));
    EXPECT_EQ(info.height, 3);
    QorPicture frame;
    ASSERT_TRUE(reader.GetFrame(info, 0, frame));
    // Read top-down now: the rows come the other way round.
    const std::vector<uint32_t> written = VideoFrame(5, 3, 0);
    // The writer stored the picture's last row first. Read top-down, that row becomes the first,
    // so pixel 0 is the one written at index 2 · 5 = 10.
    EXPECT_EQ(frame.pixels[0], written[10]);
}

TEST_F(VideoFiles, CreateRefusals) {
    struct Case {
        const char* name;
        std::string path;
        int width, height;
        double rate;
        std::string codec;
        std::string error;
    };
    const Case cases[] = {
        {"unknown codec", folder + "a.avi", 4, 4, 25, "no-such-codec",
         "AVI Compressed Stream creation failed. A suitable compressor cannot be found."},
        {"an audio codec", folder + "a.avi", 4, 4, 25, "pcm_s16le",
         "AVI Compressed Stream creation failed. A suitable compressor cannot be found."},
        {"no width", folder + "a.avi", 0, 4, 25, "mjpeg", "AVI Stream creation failed."},
        {"beyond the picture limit", folder + "a.avi", 1 << 16, 1 << 16, 25, "mjpeg", "AVI Stream creation failed."},
        {"no rate", folder + "a.avi", 4, 4, 0, "mjpeg", "AVI Stream creation failed."},
        {"rate not a number", folder + "a.avi", 4, 4, NAN, "mjpeg", "AVI Stream creation failed."},
        {"no folder", folder + "none/a.avi", 4, 4, 25, "mjpeg", "A disk error occurred while opening the file."},
    };
    // The oversized row asks for 65536 by 65536, which is 2^32 pixels and does not fit a 32-bit
    // count. NaN has a row of its own because a comparison such as rate <= 0 is false for it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QorVideoFile writer;
        // Starting with some text shows that a refusal replaces the message and does not leave an
        // old one standing.
        QorString error("before");
        EXPECT_FALSE(writer.Create(c.path, c.width, c.height, c.rate, error, c.codec));
        EXPECT_EQ(error.ToStdString(), c.error);
        const std::vector<uint32_t> pixels(16, 0xFF00FF00u);
        // After a refused Create there is no movie to write to, so a frame is refused, while
        // closing still succeeds because nothing is open.
        EXPECT_FALSE(writer.WriteFrame(pixels.data(), 4, 4));
        EXPECT_TRUE(writer.Close());
    }
    // A frame of another size than created is refused; the movie goes on.
    QorVideoFile writer;
    QorString error;
    ASSERT_TRUE(writer.Create(folder + "sizes.avi", 4, 4, 25, error));
    const std::vector<uint32_t> pixels(16, 0xFF00FF00u);
    // A 2 by 8 frame has 16 pixels just like the movie's 4 by 4, so comparing pixel counts would
    // not be enough to refuse it.
    EXPECT_FALSE(writer.WriteFrame(pixels.data(), 2, 8));
    EXPECT_FALSE(writer.WriteFrame(nullptr, 4, 4));
    EXPECT_TRUE(writer.WriteFrame(pixels.data(), 4, 4));
    // Create again drops the first file's writing and starts the count over.
    ASSERT_TRUE(writer.Create(folder + "again.avi", 4, 4, 25, error));
    EXPECT_EQ(writer.GetFrameCount(), 0);
    EXPECT_TRUE(writer.Close());
}

TEST_F(VideoFiles, WhatIsNoMovieIsRefused) {
    WriteVideoBytes(folder + "text.avi", {'n', 'o', ' ', 'm', 'o', 'v', 'i', 'e'});
    QorPicture still;
    still.Allocate(3, 3);
    WriteVideoBytes(folder + "empty.avi", {});
    QorVideoFile reader;
    QorMovieInfo info;
    // A width left over from before must not survive a failed open, or a caller could take it for
    // the size of a movie.
    info.width = 9;
    for (const char* name : {"missing.avi", "text.avi", "empty.avi"}) {
        EXPECT_FALSE(reader.OpenMovie(folder + name, info)) << name;
        EXPECT_EQ(info.width, 0) << name;
    }
    QorPicture frame;
    info.width = 4;
    info.height = 4;
    info.frameRate = 25;
    // The information looks plausible, but the reader's last open failed, so there is no movie to
    // take a frame from.
    EXPECT_FALSE(reader.GetFrame(info, 0, frame));
}

} // namespace

namespace {

// Reads every mutation of a valid movie: whatever opens must report a size within the picture
// limit and give frames of that size or refuse them. Answers how many opened.
int FuzzMovie(const std::vector<uint8_t>& valid, const std::string& path, uint32_t seed, int rounds) {
    // The seed comes from the caller and the round is printed with each failure, so a damaged file
    // that breaks a check can be made again.
    image_test::Mutator mutator(seed);
    int opened = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round overwrites the same file. The reader is local to the round, so it is gone
        // before the next mutation is written.
        WriteVideoBytes(path, mutator.Mutate(valid));
        QorVideoFile reader;
        QorMovieInfo info;
        if (!reader.OpenMovie(path, info))
            continue;
        ++opened;
        EXPECT_TRUE(QorPictureSizeAllowed(info.width, info.height)) << round;
        EXPECT_GT(info.frameRate, 0.0) << round;
        EXPECT_GE(info.frameCount, 0) << round;
        // Damage can change the frame count, so the numbers asked for depend on what the file now
        // claims. With a count of 0 the third one is -1, and the fourth lies past the end in every
        // case.
        for (int32_t k : {0, 3, info.frameCount - 1, info.frameCount + 2}) {
            QorPicture frame;
            if (reader.GetFrame(info, k, frame)) {
                EXPECT_EQ(frame.width, info.width) << round;
                // The cast makes the multiplication run in size_t, so a large width and height
                // taken from a damaged header do not overflow int.
                EXPECT_EQ(frame.pixels.size(), static_cast<size_t>(info.width) * info.height) << round;
            } else {
                EXPECT_TRUE(frame.IsEmpty()) << round;
            }
        }
    }
    return opened;
}

TEST_F(VideoFiles, DamagedMoviesAreRefusedOrReadWithinBounds) {
    for (const char* codec : {QorVideoFile::kCodecUncompressed, QorVideoFile::kCodecMjpeg}) {
        SCOPED_TRACE(codec);
        const std::string path = folder + "valid.avi";
        WriteMovie(path, 8, 6, 10.0, 6, codec, VideoFrame);
        const std::vector<uint8_t> valid = ReadBytes(path);
        // If every mutation were refused at opening, the checks on size and frames would never
        // run, so at least one has to open.
        EXPECT_GT(FuzzMovie(valid, folder + "damaged.avi", 20261215, 300), 0);
    }
}

} // namespace

namespace {

// A damaged MJPEG movie whose frame, converted straight into the picture, was written past the
// picture's end by the scaler's vector code.
TEST(QorVideoFileCaseTest, DamagedFrameStaysInsideThePicture) {
    QorVideoFile reader;
    QorMovieInfo info;
    ASSERT_TRUE(reader.OpenMovie(vantor_test::CasePath("mjpeg-frame-that-drove-the-scaler-past-its-row.avi").c_str(), info));
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 6);
    for (int32_t k = 0; k < info.frameCount; ++k) {
        QorPicture frame;
        // A damaged frame may be refused. If it is delivered, it must have exactly the 8 · 6 = 48
        // pixels of the reported size.
        if (reader.GetFrame(info, k, frame)) {
            EXPECT_EQ(frame.pixels.size(), 48u) << k;
        }
    }
}

} // namespace
