// A scene of N bitmap textures that all name one 8192 × 8192 picture (a small PNG that decodes to
// 256 MB), opened by the word in a fresh engine in a child of its own, so that its peak is its own:
// the open's time, processor time and peak resident memory (the process's high-water mark from just
// before the open, and its rise over the open) at N, 3N and 9N textures. The textures share one decoded picture, so the
// peak stays that of one picture however many name it.

#include "commands/QorCommandHandlers.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "support/EngineChild.h"
#include "support/ProcessFigures.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using bench_process::ProcessorSeconds;
using bench_process::StatusKb;

constexpr int32_t kSide = 8192;

std::string Folder() {
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "vantor-bench-texture-pictures-XXXXXX").string();
        return std::string(mkdtemp(path.data()) != nullptr ? path.c_str() : "/tmp");
    }();
    return folder;
}

struct Measured {
    double seconds = 0;
    double processorSeconds = 0;
    double peak = 0;
    double rise = 0;
    int done = 0;
};

// Runs the lines in a fresh engine in a child; the last one is measured.
Measured InChild(const std::vector<std::string>& lines) {
    return bench_process::InFreshEngine<Measured>([&](QorGlobal& global) {
        Measured m;
        m.done = 1;
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            m.done = m.done && global.GetScriptManager().Execute(QorString(lines[i].c_str())) != 0;
        const long before = bench_process::ResetPeak();
        const double processor = ProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        m.done = m.done && global.GetScriptManager().Execute(QorString(lines.back().c_str())) != 0;
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m.processorSeconds = ProcessorSeconds() - processor;
        m.peak = static_cast<double>(StatusKb("VmHWM:")) * 1024.0;
        m.rise = bench_process::PeakRiseBytes(before);
        return m;
    });
}

void BM_OpenTexturesOfOnePicture(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string folder = Folder();
    const std::string picturePath = folder + "/large.png";
    if (!std::filesystem::exists(picturePath)) {
        QorPicture picture;
        if (!picture.Allocate(kSide, kSide)) {
            state.SkipWithError("no memory for the picture");
            return;
        }
        // Soft bands: a small file, as a texture of large plain areas is.
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                picture.At(x, y) = 0xFF000000u | static_cast<uint32_t>((y / 512) * 16) << 16 |
                                   static_cast<uint32_t>((x / 512) * 16) << 8 | 0x40u;
        if (!QorImageIO::SaveImage(picturePath, picture)) {
            state.SkipWithError("the picture was not written");
            return;
        }
    }
    const std::string scene = folder + "/textures-" + std::to_string(count) + ".yvf";
    const std::string type = "textures.type 2dbitmap";
    const std::string load = "textures.setvalue load \"" + picturePath + "\"";
    std::vector<std::string> make;
    for (int i = 0; i < count; ++i) {
        make.push_back("textures.create Picture" + std::to_string(i));
        make.push_back(type);
        make.push_back(load);
    }
    make.push_back("saveas -file \"" + scene + "\"");
    if (InChild(make).done == 0) {
        state.SkipWithError("the scene was not made");
        return;
    }
    Measured opened;
    for (auto _ : state) {
        opened = InChild({"open -file \"" + scene + "\""});
        if (opened.done == 0)
            state.SkipWithError("the open failed");
    }
    state.SetLabel(std::to_string(count) + " textures of one 8192 x 8192 PNG");
    state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(picturePath)) / 1024.0;
    state.counters["open_s"] = opened.seconds;
    state.counters["open_cpu_s"] = opened.processorSeconds;
    state.counters["peak_rss_MB"] = opened.peak / (1 << 20);
    state.counters["open_rise_MB"] = opened.rise / (1 << 20);
}

} // namespace

BENCHMARK(BM_OpenTexturesOfOnePicture)->Arg(8)->Arg(24)->Arg(72)->Iterations(1)->Unit(benchmark::kMillisecond);
