#pragma once

// A folder nothing can be written into, made so as the system really refuses a write: its mode bits for
// an ordinary user; for root, who ignores them, the file system's immutable attribute, else a read-only
// tmpfs mounted over it. Undone when the object goes, so the test run's folder can be removed.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace vantor_test {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) {
        std::error_code error;
        std::filesystem::create_directories(path_, error);
        if (geteuid() != 0) {
            if (chmod(path_.c_str(), 0555) == 0 && Refuses()) {
                how_ = How::kMode;
                return;
            }
            why_ = "mode 0555 does not stop writes here";
            return;
        }
        const std::string immutable = SetImmutable(true);
        if (immutable.empty() && Refuses()) {
            how_ = How::kImmutable;
            return;
        }
        if (immutable.empty())
            SetImmutable(false);
        if (mount("vantor-test", path_.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k") ==
            0) {
            if (Refuses()) {
                how_ = How::kMount;
                return;
            }
            umount2(path_.c_str(), MNT_DETACH);
        }
        why_ = "running as root, who ignores mode bits; the immutable attribute (" +
               (immutable.empty() ? std::string("set, yet writes went through") : immutable) +
               ") and a read-only tmpfs mount (" + std::strerror(errno) + ") are not available here";
    }
    ~ReadOnlyFolder() {
        switch (how_) {
        case How::kMode:
            chmod(path_.c_str(), 0755);
            break;
        case How::kImmutable:
            SetImmutable(false);
            break;
        case How::kMount:
            umount2(path_.c_str(), MNT_DETACH);
            break;
        case How::kNone:
            break;
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Made() const { return how_ != How::kNone; }
    // Why the folder could not be made read-only: the reason a test skips.
    const std::string& Why() const { return why_; }
    const std::string& Path() const { return path_; }

private:
    enum class How { kNone, kMode, kImmutable, kMount };

    // Whether creating a file in the folder fails, as the save's own temporary file would.
    bool Refuses() const {
        const std::string probe = path_ + "/.write-probe";
        const int fd = open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd < 0)
            return true;
        close(fd);
        unlink(probe.c_str());
        return false;
    }

    // Sets or clears the immutable attribute; empty when done, else what failed.
    std::string SetImmutable(bool on) const {
        const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return std::string("open: ") + std::strerror(errno);
        int flags = 0;
        std::string failed;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
            failed = std::string("reading the attributes: ") + std::strerror(errno);
        } else {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
                failed = std::string("setting it: ") + std::strerror(errno);
        }
        close(fd);
        return failed;
    }

    std::string path_;
    How how_ = How::kNone;
    std::string why_;
};

} // namespace vantor_test
