#pragma once

#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vantor_test {

// Files that are not files, as a user's disk can hold them where a reader expects a file.
enum class SpecialKind { kFifo, kZero, kFolder, kSocket };
inline constexpr SpecialKind kSpecialKinds[] = {SpecialKind::kFifo, SpecialKind::kZero, SpecialKind::kFolder,
                                                SpecialKind::kSocket};

inline const char* SpecialKindName(SpecialKind kind) {
    switch (kind) {
    case SpecialKind::kFifo:
        return "FIFO";
    case SpecialKind::kZero:
        return "/dev/zero";
    case SpecialKind::kFolder:
        return "folder";
    default:
        return "socket";
    }
}

// Puts a special file of the kind at path, replacing what was there: a FIFO that nobody writes,
// /dev/zero through a symbolic link (so it can carry any name), a folder, or a listening UNIX
// socket whose descriptor the holder closes at its end. False when it could not be made.
class NonRegularFiles {
public:
    NonRegularFiles() = default;
    NonRegularFiles(const NonRegularFiles&) = delete;
    NonRegularFiles& operator=(const NonRegularFiles&) = delete;
    ~NonRegularFiles() {
        for (int fd : sockets_)
            close(fd);
    }

    bool Make(SpecialKind kind, const std::string& path) {
        std::error_code error;
        std::filesystem::remove_all(path, error);
        switch (kind) {
        case SpecialKind::kFifo:
            return mkfifo(path.c_str(), 0600) == 0;
        case SpecialKind::kZero:
            std::filesystem::create_symlink("/dev/zero", path, error);
            return !error;
        case SpecialKind::kFolder:
            return std::filesystem::create_directory(path, error);
        case SpecialKind::kSocket:
            break;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof(address.sun_path))
            return false;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockets_.push_back(fd);
        return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 && listen(fd, 1) == 0;
    }

private:
    std::vector<int> sockets_;
};

} // namespace vantor_test
