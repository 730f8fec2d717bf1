#pragma once

// The Wavefront OBJ files the import benchmarks share with their peer program: an n × n grid of
// jittered vertices, 2 (n - 1)² triangles, either positions only or with texture coordinates and
// normals on every corner ("f a/a/a ..."). Written once per run of a program, under
// $TMPDIR/vantor-bench-obj.

#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>

namespace bench_obj {

// n × n grid vertices: 2 (n - 1)² triangles.
inline int GridSide(int64_t triangles) {
    int n = 2;
    while (2 * int64_t{n - 1} * (n - 1) < triangles)
        ++n;
    return n;
}

inline std::string Folder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string f = std::string(tmp != nullptr ? tmp : "/tmp") + "/vantor-bench-obj";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// Made once per run of the program.
inline const std::string& GridFile(int64_t triangles, bool full) {
    static std::map<std::pair<int64_t, bool>, std::string> made;
    auto found = made.find({triangles, full});
    if (found != made.end())
        return found->second;
    const int n = GridSide(triangles);
    const std::string path = Folder() + "/grid-" + std::to_string(triangles) + (full ? "-full" : "-positions") + ".obj";
    std::ofstream out(path, std::ios::binary);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> jitter(-0.001, 0.001);
    char line[256];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", i * 0.01, 0.05 * std::sin(i * 0.1 + j * 0.07),
                          j * 0.01 + jitter(random));
            out << line;
        }
    if (full) {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                std::snprintf(line, sizeof line, "vt %.6f %.6f\n", i / double(n - 1), j / double(n - 1));
                out << line;
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", 0.0, 1.0, 0.0);
                out << line;
            }
    }
    out << "o Grid\n";
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i + 1;
            const int b = a + 1;
            const int c = a + n;
            const int d = c + 1;
            if (full) {
                std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a,
                              a, b, b, b, d, d, d, a, a, a, d, d, d, c, c, c);
            } else {
                std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
            }
            out << line;
        }
    out.close();
    return made[{triangles, full}] = path;
}

inline double FileBytes(const std::string& path) {
    return static_cast<double>(std::filesystem::file_size(path));
}

inline long ReadStatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// The peak resident size starts again from the current one, which is returned (kB): the heap's
// freed memory is given back first, so that what an earlier run freed does not hide what the next
// one takes.
inline long ResetPeak() {
    malloc_trim(0);
    const long resident = ReadStatusKb("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    return resident;
}

} // namespace bench_obj
