#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class QorMaterialPreviewRenderer;
class QorResourceManager;

// The job block the shader editor window shares with its material preview thread. The command
// word has two writers (the host, and the thread chaining thumbnails after a job), so the words
// are atomic and the chaining is a compare-exchange: a stop or quit written in between is never
// lost. The thread renders into buffers of its own; the host copies the finished large preview
// out under the image lock, and the thumbnails are written into the materials under it.
struct QorMaterialPreviewJob {
    enum Command : int32_t {
        kCommandNone = 0,
        kCommandQuit = 1,
        kCommandStop = 2,
        kCommandLarge = 3,
        kCommandThumbnail = 4,
        kCommandStale = 5,
    };
    enum State : int32_t { kStateIdle = 0, kStateBusy = 1, kStateEnded = 2 };
    static constexpr int32_t kThumbnailSide = 89;
    static constexpr int32_t kProgressMax = 1000;
    // Idle polling, when no one wakes the thread sooner.
    static constexpr int32_t kPollMs = 20;

    std::atomic<int32_t> command{kCommandNone};
    std::atomic<int32_t> state{kStateIdle};

    // Preview options, copied from the editing state when the scene is built.
    int32_t objectKind = 0;
    bool showBackground = false;
    bool twoLights = false;
    bool ambientLight = false;
    bool uvwMapping = false;
    bool antiAliasing = false;
    bool halfSize = false;

    std::atomic<int32_t> materialId{-1};
    // The large previews asked for (counted by the host as it sends command 3, with the material
    // it was asked for) and the last one shown whole. A large preview cut short by a stop, a
    // writer's pause or another command stays asked: the thread renders it before the stale
    // thumbnails, so no later command loses it.
    std::atomic<uint32_t> largeAsked{0};
    std::atomic<uint32_t> largeShown{0};
    std::atomic<int32_t> largeMaterialId{-1};
    // The large preview's size; the host sets it while the thread is stopped.
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    // The shown large preview (width × height pixels 0xAARRGGBB), under imageLock.
    std::vector<uint32_t> image;
    std::mutex imageLock;

    std::atomic<int32_t> progress{0};
    std::atomic<bool> progressChanged{false};
    std::atomic<bool> imageReady{false};
    std::atomic<bool> thumbnailsChanged{false};
    // A job that ran out of memory ended there; the host shows the text once and clears it.
    std::atomic<bool> outOfMemory{false};

    // What the thread reads: the materials, and the scene that renders them.
    QorResourceManager* resources = nullptr;
    QorMaterialPreviewRenderer* renderer = nullptr;
};
