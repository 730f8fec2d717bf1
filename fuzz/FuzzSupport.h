#pragma once

// What the fuzz targets share: a private home folder (never the user's), one engine for the whole
// run, and a scratch file for the readers that take a path.

#include "engine/QorClassTable.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "platform/QorFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <string>
#include <sys/vfs.h>
#include <unistd.h>

namespace fuzz_support {

// A folder in memory where the system has one. Every input is written to a file there: on a disk
// file system, truncating and rewriting a file makes it write back and discard the old blocks at
// once (ext4), and that wait was most of each input's time.
inline std::string ScratchRoot() {
    struct statfs fs {};
    if (statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

inline const std::string& Home() {
    static const std::string home = [] {
        std::string pattern = ScratchRoot() + "/vantor-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        const std::string folder = made != nullptr ? made : "/tmp";
        setenv("VANTOR_HOME", folder.c_str(), 1);
        setenv("HOME", folder.c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            setenv(name, folder.c_str(), 1);
        // libFuzzer ends a timed run through exit(): the folder goes with it.
        if (made != nullptr)
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(getenv("VANTOR_HOME"), ignored);
            });
        return folder;
    }();
    return home;
}

// Built on first use and kept: building one per input would be most of the run.
inline QorGlobal& Global() {
    static QorEngine* engine = [] {
        Home();
        QorClassTable::InstallBuiltInRegistry();
        return new QorEngine();
    }();
    return engine->GetGlobal();
}

// The input as a file of the run's own folder, for readers that take a path. Written plainly:
// the engine's own writer waits for the disk (fsync), which for inputs of a few bytes would be
// nearly all of their time; and straight from the input, without a stream buffer made for it.
inline std::string AsFile(const uint8_t* data, size_t size, const char* name) {
    const std::string path = Home() + "/" + name;
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file >= 0) {
        while (size > 0) {
            const ssize_t wrote = write(file, data, size);
            if (wrote <= 0)
                break;
            data += wrote;
            size -= static_cast<size_t>(wrote);
        }
        close(file);
    }
    return path;
}

} // namespace fuzz_support
