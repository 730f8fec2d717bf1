// The .x reader against files made to attack it: what the parse holds per byte of the file
// (held_per_byte), the time of each reference resolved by name (s_per_reference), and how long
// the importer takes to refuse a walk past its budget or past the scene's depth.

#include "interchange/import/QorImportX.h"
#include "interchange/import/QorXFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

} // namespace

BENCHMARK(BM_XParseHeldPerByte)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XReferenceTime)->Args({1, 1000000})->Args({0, 1000000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XRefusal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
