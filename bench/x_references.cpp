// The .x reader against files made to attack it: what the parse holds per byte of the file
// (held_per_byte), the time of each reference resolved by name (s_per_reference), and how long
// the importer takes to refuse a walk past its plan or past the scene's depth; and for compressed
// files, how far a real mesh and a bomb inflate and what the parse's peak takes per inflated byte.

#include "interchange/import/QorImportX.h"
#include "interchange/import/QorXFile.h"

#include "../tests/support/XBinaryTokens.h"
#include "../tests/support/XCompressed.h"
#include "support/ProcessFigures.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* kHeader = "xof 0302txt 0032\n";
const char* kTriangle = "Mesh Tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";

// A grid mesh of about `triangles` triangles as a text file writes it.
std::string Grid(int triangles) {
    int n = 1;
    while (2 * n * n < triangles)
        ++n;
    const int side = n + 1;
    std::string text = std::string(kHeader) + "Mesh Grid {\n " + std::to_string(side * side) + ";\n";
    char line[96];
    for (int v = 0; v < side * side; ++v) {
        std::snprintf(line, sizeof(line), " %.6f;%.6f;%.6f;%s\n", (v % side) * 0.01, 0.0, (v / side) * 0.01,
                      v + 1 < side * side ? "," : ";");
        text += line;
    }
    text += " " + std::to_string(2 * n * n) + ";\n";
    for (int cell = 0; cell < n * n; ++cell) {
        const int a = cell / n * side + cell % n;
        std::snprintf(line, sizeof(line), " 3;%d,%d,%d;,\n 3;%d,%d,%d;%s\n", a, a + 1, a + side + 1, a, a + side + 1,
                      a + side, cell + 1 < n * n ? "," : ";");
        text += line;
    }
    return text + "}\n";
}

// What a file of each kind holds once parsed, per byte of the file.
std::string Attack(int kind, size_t bytes) {
    std::string text = kHeader;
    switch (kind) {
    case 0:
        return Grid(static_cast<int>(bytes / 40));
    case 1: {
        // Numbers packed as tightly as the text form allows: the vertices of a mesh without faces.
        const size_t vertices = bytes / 6;
        text += "Mesh M { " + std::to_string(vertices) + ";";
        for (size_t i = 0; i < 3 * vertices; ++i)
            text += " 1";
        return text + " 0; }\n";
    }
    case 2:
        // Empty frames, the smallest object kept.
        while (text.size() < bytes)
            text += "Frame{}";
        return text;
    case 3:
        // References, inside a frame.
        text += kTriangle;
        text += "Frame F {";
        while (text.size() < bytes)
            text += "{Tri}";
        return text + "}\n";
    default:
        // Punctuation inside an object, which the reader passes over.
        return text + "Frame F {" + std::string(bytes, '.') + "}\n";
    }
}

void BM_XParseHeldPerByte(benchmark::State& state) {
    const std::string bytes = Attack(static_cast<int>(state.range(0)), 4 << 20);
    size_t held = 0;
    for (auto _ : state) {
        QorXFile file;
        benchmark::DoNotOptimize(file.Parse(bytes));
        held = file.GetHeldBytes();
    }
    static const char* names[] = {"grid", "numbers", "empty frames", "references", "dots"};
    state.SetLabel(names[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["held_per_byte"] = static_cast<double>(held) / static_cast<double>(bytes.size());
}

// References to a mesh that is there, and to a name no object bears.
void BM_XReferenceTime(benchmark::State& state) {
    const bool present = state.range(0) != 0;
    const int count = static_cast<int>(state.range(1));
    std::string text = std::string(kHeader) + kTriangle;
    for (int i = 0; i < 1000; ++i)
        text += "Material M" + std::to_string(i) + " { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n";
    text += "Frame F {\n";
    for (int i = 0; i < count; ++i)
        text += present ? " {M500}\n" : " {Nowhere}\n";
    text += "}\n";
    for (auto _ : state) {
        QorXFile file;
        benchmark::DoNotOptimize(file.Parse(text));
    }
    state.SetLabel(present ? "present" : "missing");
    // Seconds per reference, the parse of the rest included.
    state.counters["s_per_reference"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/vantor-bench-x-references";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
}

// The analyse-only import of a file the plan refuses: the doubling fan-out of 39 frames, and a
// chain of 45,000 references.
void BM_XRefusal(benchmark::State& state) {
    std::string text = kHeader;
    if (state.range(0) == 0) {
        text += std::string("Frame g0 { ") + kTriangle + " }\n";
        for (int i = 1; i <= 39; ++i)
            text += "Frame g" + std::to_string(i) + " { {g" + std::to_string(i - 1) + "} {g" + std::to_string(i - 1) +
                    "} }\n";
    } else {
        text += std::string("Declarations {\n Frame f0 { ") + kTriangle + " }\n";
        for (int i = 1; i < 45000; ++i)
            text += " Frame f" + std::to_string(i) + " { { f" + std::to_string(i - 1) + " } }\n";
        text += "}\nFrame top { { f44999 } }\n";
    }
    const std::string path = WriteFile(state.range(0) == 0 ? "fan-out.x" : "chain.x", text);
    for (auto _ : state) {
        QorImportX reader(nullptr, nullptr);
        reader.settings.mode = QorImportSettings::kModeScan;
        benchmark::DoNotOptimize(reader.Import(QorString(path.c_str())));
    }
    state.SetLabel(state.range(0) == 0 ? "doubling fan-out" : "chain of 45,000");
}

// A compressed file: a real grid mesh of 100,000 triangles (text, binary), or a body as large as
// the floor lets a small file inflate to, of numbers packed as tightly as each form allows.
std::string Compressed(int kind) {
    if (kind == 0)
        return "xof 0303tzip0032" + XCompressed(Grid(100000).substr(std::strlen(kHeader)));
    const size_t body = QorXFile::kInflatedFloor - 64;
    XBinaryTokens b;
    if (kind == 1) {
        const uint32_t n = 224;
        const uint32_t side = n + 1;
        b.Name("Mesh").Name("Grid").Open().Integers({side * side}).Word(7).Dword(3 * side * side);
        for (uint32_t v = 0; v < side * side; ++v)
            for (float c : {static_cast<float>(v % side) * 0.37f, 0.0f, static_cast<float>(v / side) * 0.41f}) {
                uint32_t raw = 0;
                std::memcpy(&raw, &c, 4);
                b.Dword(raw);
            }
        b.Word(6).Dword(1 + 4 * 2 * n * n).Dword(2 * n * n);
        for (uint32_t cell = 0; cell < n * n; ++cell) {
            const uint32_t a = cell / n * side + cell % n;
            b.Dword(3).Dword(a).Dword(a + 1).Dword(a + side + 1).Dword(3).Dword(a).Dword(a + side + 1).Dword(a + side);
        }
        b.Close();
        return "xof 0303bzip0032" + XCompressed(b.bytes);
    }
    if (kind == 2) {
        const size_t vertices = body / 6;
        std::string text = "Mesh M { " + std::to_string(vertices) + ";";
        for (size_t i = 0; i < 3 * vertices; ++i)
            text += " 1";
        return "xof 0303tzip0032" + XCompressed(text + " 0; }\n");
    }
    const auto vertices = static_cast<uint32_t>(body / 12);
    b.Name("Mesh").Name("M").Open().Integers({vertices}).Word(7).Dword(3 * vertices);
    b.bytes.append(size_t{12} * vertices, '\0');
    b.Integers({0}).Close();
    return "xof 0303bzip0032" + XCompressed(b.bytes);
}

// The parse of each compressed file in a child of its own, so that its peak is its own: the body's
// size per byte of the file, and the peak and what stays held per byte of the body.
void BM_XCompressedParsePeak(benchmark::State& state) {
    const std::string bytes = Compressed(static_cast<int>(state.range(0)));
    struct Figures {
        double body = 0;
        double peak = 0;
        double held = 0;
    } figures;
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0)
            state.SkipWithError("no pipe");
        const pid_t child = fork();
        if (child == 0) {
            // What the parent freed and kept would otherwise be reused unseen.
            malloc_trim(0);
            const long before = bench_process::StatusKb("VmRSS:");
            QorXFile file;
            Figures measured;
            if (file.Parse(bytes)) {
                measured.body = static_cast<double>(file.GetBodySize());
                measured.peak = static_cast<double>(bench_process::StatusKb("VmHWM:") - before) * 1024.0;
                measured.held = static_cast<double>(file.GetHeldBytes());
            }
            const ssize_t written = write(channel[1], &measured, sizeof(measured));
            _exit(written == sizeof(measured) ? 0 : 1);
        }
        close(channel[1]);
        if (read(channel[0], &figures, sizeof(figures)) != sizeof(figures) || figures.body == 0)
            state.SkipWithError("the parse failed");
        close(channel[0]);
        waitpid(child, nullptr, 0);
    }
    static const char* names[] = {"grid text", "grid binary", "text numbers at the floor", "binary zeros at the floor"};
    state.SetLabel(names[state.range(0)]);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["body_per_file_byte"] = figures.body / static_cast<double>(bytes.size());
    state.counters["peak_per_body_byte"] = figures.peak / figures.body;
    state.counters["held_per_body_byte"] = figures.held / figures.body;
}

} // namespace

BENCHMARK(BM_XParseHeldPerByte)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XReferenceTime)->Args({1, 1000000})->Args({0, 1000000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XRefusal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XCompressedParsePeak)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
