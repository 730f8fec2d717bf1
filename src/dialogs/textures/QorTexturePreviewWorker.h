#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Draws a texture preview on a thread of its own, row by row, so that the window keeps answering
// while a slow texture is evaluated. The caller gives a pixel function that owns everything it
// reads (a snapshot of the definition); the window takes the finished rows with TakeRows.
//
// A new Start or Stop ends the running draw first (it stops after its current row); a cancellable
// draw also stops when the engine's Escape flag is raised, keeping the rows it finished.
class QorTexturePreviewWorker {
public:
    // 0xAARRGGBB of the pixel (x, y) of a width x height image. Runs on the worker thread.
    using PixelFunction = std::function<uint32_t(int32_t x, int32_t y, int32_t width, int32_t height)>;
    // Runs on the worker thread after each finished row; tests raise the Escape flag from it.
    using RowHook = std::function<void(int32_t row)>;

    enum class State { kIdle, kRunning, kDone, kCanceled };

    QorTexturePreviewWorker() = default;
    ~QorTexturePreviewWorker();
    QorTexturePreviewWorker(const QorTexturePreviewWorker&) = delete;
    QorTexturePreviewWorker& operator=(const QorTexturePreviewWorker&) = delete;

    // A running draw is told to stop and left to end on its own: the caller does not wait for it.
    void Start(int32_t width, int32_t height, bool cancellable, PixelFunction pixel);
    // Stops every draw and waits for them.
    void Stop();

    // Copies the rows finished since the last call into the image (width x height of the draw)
    // and answers the state; the rows are handed over once each.
    State TakeRows(uint32_t* image, int32_t& progress);
    bool IsRunning() const;

    static void SetRowHook(RowHook hook);

private:
    struct Job {
        int32_t width = 0;
        int32_t height = 0;
        bool cancellable = false;
        PixelFunction pixel;
        std::vector<uint32_t> pixels;
        std::atomic<int32_t> rowsDone{0};
        std::atomic<bool> stop{false};
        std::atomic<int32_t> state{static_cast<int32_t>(State::kRunning)};
        // Set when the thread leaves its loop, however it does.
        std::atomic<bool> ended{false};
        int32_t rowsTaken = 0;
    };
    struct Retired {
        std::shared_ptr<Job> job;
        std::thread thread;
    };

    static void Run(Job& job);
    // Joins the stopped draws that have ended.
    void Reap(bool all);

    std::shared_ptr<Job> job_;
    std::thread thread_;
    std::vector<Retired> retired_;
};
