#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <vector>

class QorGlobalMap;
class QorPhotonMap;
class QorRenderSettings;

// The render configuration file (.rcf): how a scene is rendered, without the scene. "RCF1", the
// 32-bit length L of what follows, then the chunks of the render settings (0x8400), the global map
// with its final gather (0x7100), the caustics map (0x7200) and the media map (0x7300). The
// photons and the final-gather cache are not in it: the maps' auto save and auto load carry them
// in their own files.
class QorRenderConfigFile {
public:
    static constexpr uint32_t kMagic = 0x31464352; // "RCF1"
    static constexpr int32_t kHeaderSize = 8;
    // Settings and four file names take a few kilobytes: a larger file is not a configuration.
    static constexpr int64_t kMaxFileSize = int64_t(1) << 20;
    static constexpr const char* kFilter = "Vantor Render Config RCF Files (*.rcf)|*.rcf|All Files (*.*)|*.*||";
    static constexpr const char* kExtension = "rcf";
    static constexpr const char* kCannotOpen = "The config file couldn't not be open.";
    static constexpr const char* kWrongType = "Incorrect file type.";
    static constexpr const char* kNotFinite =
        "The config file could not be saved: the render settings hold a value that is not finite.";

    // The objects a configuration is written from and read into; the engine's own.
    struct Targets {
        QorRenderSettings* settings = nullptr;
        QorGlobalMap* global = nullptr;
        QorPhotonMap* caustics = nullptr;
        QorPhotonMap* media = nullptr;
    };

    // The whole file image. Maps with auto save (and a file name) write their own files as well.
    static std::vector<uint8_t> Image(const Targets& targets);
    // Written atomically; a failure is shown as kCannotOpen and leaves any old file as it was. As a
    // scene, a configuration holds only finite numbers: one that is not is shown as kNotFinite and
    // nothing is written.
    static bool Save(const QorString& path, const Targets& targets);
    // A file that cannot be read is shown as kCannotOpen, one that is no configuration (or holds a
    // number that is not finite) as kWrongType; either changes nothing. The scene's output file name, folder, format
    // and render camera are kept.
    static bool Load(const QorString& path, const Targets& targets);
    // Load over a file image in memory: the magic, the length and the four chunks are checked
    // whole before any object is replaced.
    static bool LoadBytes(const uint8_t* data, int64_t size, const Targets& targets);

private:
    static bool Check(const uint8_t* data, int64_t size, const Targets& targets);
};
