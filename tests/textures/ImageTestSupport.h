#pragma once

// Helpers shared by the picture tests: outside tools run with an argument vector (never a shell),
// seeded mutation of fixtures for the fuzz tests, and small test pictures.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace image_test {

// True when the program is found on PATH.
inline bool HaveTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs the program with these arguments; its standard output goes to out, its errors are dropped.
// Answers the exit status, or -1 when it could not be started.
inline int RunTool(const std::vector<std::string>& args, std::string* out = nullptr) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    if (out != nullptr)
        *out = std::move(text);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Deterministic mutations of a valid file: flipped bits, "interesting" bytes, cuts, repeats and
// insertions. Uses the raw generator output only, so every platform makes the same inputs.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : random_(seed) {}

    uint32_t Next(uint32_t bound) { return bound == 0 ? 0 : static_cast<uint32_t>(random_() % bound); }

    std::vector<uint8_t> Mutate(const std::vector<uint8_t>& source) {
        std::vector<uint8_t> data = source;
        const uint32_t edits = 1 + Next(8);
        for (uint32_t i = 0; i < edits && !data.empty(); ++i) {
            const uint32_t at = Next(static_cast<uint32_t>(data.size()));
            switch (Next(7)) {
            case 0:
                data[at] ^= static_cast<uint8_t>(1u << Next(8));
                break;
            case 1: {
                static const uint8_t kInteresting[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFE, 0xFF};
                data[at] = kInteresting[Next(sizeof(kInteresting))];
                break;
            }
            case 2:
                data[at] = static_cast<uint8_t>(Next(256));
                break;
            case 3:
                data.resize(at); // truncation
                break;
            case 4: { // a 16- or 32-bit field set to an extreme
                const uint32_t width = Next(2) ? 2 : 4;
                for (uint32_t k = 0; k < width && at + k < data.size(); ++k)
                    data[at + k] = Next(2) ? 0xFF : 0x00;
                if (at + width - 1 < data.size() && Next(2))
                    data[at + width - 1] = 0x7F;
                break;
            }
            case 5: { // repeat a piece
                const uint32_t length = 1 + Next(std::min<uint32_t>(64, static_cast<uint32_t>(data.size() - at)));
                std::vector<uint8_t> piece(data.begin() + at, data.begin() + at + length);
                data.insert(data.begin() + Next(static_cast<uint32_t>(data.size())), piece.begin(), piece.end());
                break;
            }
            default: { // insert random bytes
                const uint32_t length = 1 + Next(16);
                for (uint32_t k = 0; k < length; ++k)
                    data.insert(data.begin() + at, static_cast<uint8_t>(Next(256)));
                break;
            }
            }
        }
        return data;
    }

private:
    std::mt19937 random_;
};

// A picture whose colours vary in every channel and every direction, so that flipped rows,
// swapped channels or shifted columns show.
inline std::vector<uint32_t> Pattern(int width, int height, bool varyAlpha = false) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t r = static_cast<uint32_t>((x * 37 + y * 11) & 0xFF);
            const uint32_t g = static_cast<uint32_t>((y * 53 + 7) & 0xFF);
            const uint32_t b = static_cast<uint32_t>((x * 5 + y * 29 + 100) & 0xFF);
            const uint32_t a = varyAlpha ? static_cast<uint32_t>((x * 17 + y * 3) & 0xFF) : 0xFFu;
            pixels[static_cast<size_t>(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    return pixels;
}

// A picture of at most n distinct colours (n <= 256).
inline std::vector<uint32_t> FewColours(int width, int height, int n) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t k = static_cast<uint32_t>((i * 7 + i / 5) % static_cast<size_t>(n));
        pixels[i] = 0xFF000000u | ((k * 97) & 0xFF) << 16 | ((k * 61 + 13) & 0xFF) << 8 | ((k * 151 + 40) & 0xFF);
    }
    return pixels;
}

inline int Channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// The largest difference of red, green or blue between two pixel arrays of equal length.
inline int MaxRgbError(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(Channel(a[i], shift) - Channel(b[i], shift)));
    return worst;
}

} // namespace image_test
