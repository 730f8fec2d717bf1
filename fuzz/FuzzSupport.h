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
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz_support {

inline const std::string& Home() {
    static const std::string home = [] {
        char pattern[] = "/tmp/vantor-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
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
// the engine's own writer waits for the disk (fsync), which for inputs of a few bytes is nearly
// all of their time.
inline std::string AsFile(const uint8_t* data, size_t size, const char* name) {
    const std::string path = Home() + "/" + name;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

} // namespace fuzz_support
