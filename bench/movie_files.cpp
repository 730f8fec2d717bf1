// Writing and reading a 1280 × 720 MJPEG movie frame by frame on one core, in frames per second.
// Goals: 60 written and 120 read per second.

#include "textures/QorPicture.h"
#include "textures/QorVideoFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Times a video file class in both directions on synthetic frames held in memory. Eight distinct
// frames are generated before timing and repeated to fill a movie of 60, so the cost of making
// pixels stays out of the figures. The write benchmark creates, fills and closes a whole file per
// iteration; the read benchmark first writes its own file, then decodes all of it per iteration.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 60;

const std::string& Folder() {
    static const std::string folder = [] {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable string
        // and holds the real folder name afterwards. The static runs this once per process.
        std::string pattern = (std::filesystem::temp_directory_path() / "vantor-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return pattern;
    }();
    return folder;
}

// A moving gradient with some fine detail, like a rendered frame.
std::vector<uint32_t> Frame(int k) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // x / 5 reaches 255 at the right edge, so red spans its full range once across the
            // width; each frame shifts it by 3 and the mask wraps it.
            const uint32_t r = static_cast<uint32_t>((x / 5 + k * 3) & 0xFF);
            const uint32_t g = static_cast<uint32_t>((y / 3) & 0xFF);
            const uint32_t b = static_cast<uint32_t>(((x ^ y) + k) & 0xFF);
            // Opaque alpha in the top byte, then red, green and blue. For x = 10, y = 6, k = 1 the
            // parts are 5, 2 and 13, giving 0xFF05020D.
            pixels[static_cast<size_t>(y) * kWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return pixels;
}

// Succeeds only if creating, every frame and the final close all succeed.
bool WriteMovie(const std::string& path, const std::vector<std::vector<uint32_t>>& frames) {
    QorVideoFile writer;
    QorString error;
    if (!writer.Create(path, kWidth, kHeight, 25.0, error))
        return false;
    for (const std::vector<uint32_t>& frame : frames)
        if (!writer.WriteFrame(frame.data(), kWidth, kHeight))
            return false;
    return writer.Close();
}

// Eight frames take about 29 MB, where sixty would take about 221 MB. Callers index them modulo 8,
// so frame 59 shows picture 3.
std::vector<std::vector<uint32_t>> Frames() {
    std::vector<std::vector<uint32_t>> frames;
    for (int k = 0; k < 8; ++k)
        frames.push_back(Frame(k));
    return frames;
}

void BM_WriteMjpeg(benchmark::State& state) {
    const std::vector<std::vector<uint32_t>> frames = Frames();
    QorVideoFile writer;
    QorString error;
    for (auto _ : state) {
        if (!writer.Create(Folder() + "/write.avi", kWidth, kHeight, 25.0, error)) {
            state.SkipWithError("create failed");
            return;
        }
        for (int k = 0; k < kFrames; ++k)
            writer.WriteFrame(frames[k % frames.size()].data(), kWidth, kHeight);
        // Closing is part of the timed work, so whatever is written at the end of the file counts
        // towards the rate.
        writer.Close();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteMjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames in order, as a movie texture steps through an animation.
void BM_ReadMjpeg(benchmark::State& state) {
    std::vector<std::vector<uint32_t>> frames;
    const std::vector<std::vector<uint32_t>> eight = Frames();
    for (int k = 0; k < kFrames; ++k)
        frames.push_back(eight[k % eight.size()]);
    const std::string path = Folder() + "/read.avi";
    if (!WriteMovie(path, frames)) {
        state.SkipWithError("write failed");
        return;
    }
    QorVideoFile reader;
    QorMovieInfo info;
    if (!reader.OpenMovie(path, info)) {
        state.SkipWithError("open failed");
        return;
    }
    // Kept outside the loop, so the same picture object receives every frame.
    QorPicture picture;
    for (auto _ : state) {
        // Each iteration starts again at frame 0, so the only step out of order is the jump back
        // from frame 59.
        for (int k = 0; k < kFrames; ++k)
            reader.GetFrame(info, k, picture);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadMjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
