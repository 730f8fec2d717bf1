/*
 * Keeps a test run's files under one temporary root, and moves bytes between files, hex text and
 * vectors. The root's path is fixed on first use, so the folders MakeTempDir hands out all go when
 * RemoveTestRoot deletes it, which belongs after the last test. BuildPath instead reads one-line
 * files lying beside the running program and caches the paths they hold.
 */
#include "support/TestFiles.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace vantor_test {

const std::string& TestRoot() {
    static const std::string root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantor-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        return pattern;
    }();
    return root;
}

void RemoveTestRoot() {
    std::error_code ec;
    std::filesystem::remove_all(TestRoot(), ec);
}

std::string MakeTempDir(const std::string& hint) {
    static std::atomic<int> counter{0};
    // The atomic counter keeps names apart across threads sharing a hint: t-0, then t-1.
    std::string dir = TestRoot() + "/" + hint + "-" + std::to_string(counter++);
    std::filesystem::create_directories(dir);
    return dir;
}

const std::string& BuildPath(const std::string& key) {
    static std::mutex lock;
    static std::map<std::string, std::string> paths;
    const std::lock_guard guard(lock);
    auto found = paths.find(key);
    if (found != paths.end())
        return found->second;
    std::error_code ec;
    const std::string file = std::filesystem::read_symlink("/proc/self/exe", ec).string() + "." + key;
    std::ifstream in(file);
    std::string path;
    if (ec || !std::getline(in, path) || path.empty()) {
        std::fprintf(stderr, "The build left no path '%s' beside this test program (%s).\n", key.c_str(), file.c_str());
        std::abort();
    }
    // Map nodes stay put on insertion, so references returned earlier remain valid without the
    // lock.
    return paths.emplace(key, path).first->second;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    // A file that cannot be opened reads as an empty vector, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    int nibble = -1;
    for (char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (v < 0) continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            // "1F" gives 1 * 16 + 15 = 31; a last digit without a partner is dropped.
            out.push_back(static_cast<uint8_t>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

} // namespace vantor_test
