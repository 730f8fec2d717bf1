#pragma once

// A folder on a small file system of its own (a tmpfs the test mounts, as root may), for a disk
// that fills; detached again at the end however the test ends.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vantor_test {

class SmallFileSystem {
public:
    SmallFileSystem() = default;
    SmallFileSystem(const std::string& folder, const char* size) { Mount(folder, size); }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem() {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }

    // A tmpfs of `size` (mount's own form: "64m") over the folder.
    bool Mount(const std::string& folder, const char* size) {
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
        if (mounted_)
            folder_ = folder;
        return mounted_;
    }
    bool Mounted() const { return mounted_; }
    // Fills it to the last byte, as a full disk is, then gives back `room` bytes (a nearly full disk).
    bool Fill(off_t room = 0) const {
        const int fd = open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const std::vector<char> block(size_t{1} << 20, 'f');
        for (size_t size = block.size(); size > 0;)
            if (write(fd, block.data(), size) <= 0)
                size /= 2;
        const off_t end = lseek(fd, 0, SEEK_END);
        const bool filled = end >= room && ftruncate(fd, end - room) == 0;
        close(fd);
        return filled;
    }

private:
    bool mounted_ = false;
    std::string folder_;
};

} // namespace vantor_test
