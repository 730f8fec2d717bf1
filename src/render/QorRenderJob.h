#pragma once

#include "core/QorString.h"
#include "render/QorRenderImages.h"
#include "render/QorRenderSink.h"
#include "render/QorRenderStatistics.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QorRenderHost;

// The record through which whoever shows a render (the progress dialog, a headless tool) and the
// render thread talk. The words and flags are atomics; the caption, the progress and the queued
// log lines are kept under one lock; every wait sleeps on a condition variable and also ends once
// the host's busy word reads crashed.
class QorRenderJob : public QorRenderSink {
public:
    enum Command : int32_t { kCommandNone = 0, kCommandQuit = 1, kCommandStop = 2, kCommandRender = 3 };
    enum State : int32_t { kStateIdle = 0, kStateBusy = 1, kStateEnded = 2 };

    // The four images of width × height pixels ((width + 1) × (height + 1) points) start as the
    // grey checker, the glow black; a job whose images cannot be had has none (IsValid false).
    QorRenderJob(int32_t width, int32_t height, QorRenderHost* host = nullptr);
    bool IsValid() const { return images_.GetWidth() > 0; }

    // --- Commands and state ---
    // Writes the command and waits until the thread has taken it (the word reads 0), the thread
    // has ended or the program crashed. Nothing when the thread has ended.
    void PostCommand(int32_t command);
    int32_t GetCommandWord() const override { return command_.load(std::memory_order_acquire); }
    int32_t GetState() const { return state_.load(std::memory_order_acquire); }
    bool IsCrashed() const;

    // The render thread's side: the command taken (cleared, waking the poster), the state, and a
    // wait of up to the given time for a command to arrive.
    int32_t TakeCommand();
    void SetState(int32_t state);
    void WaitForCommand(int milliseconds);

    // Pause is cooperative: the thread and the workers wait here between pixels and steps.
    void SetPaused(bool paused);
    bool IsPaused() const { return paused_.load(std::memory_order_relaxed); }
    void WaitWhilePaused();

    // --- What the thread reports ---
    void AddLine(const QorString& line) override;
    void SetCaption(const QorString& caption) override;
    void SetProgress(double fraction) override;
    // Moves the queued lines out, in order.
    std::vector<QorString> TakeLines();
    QorString GetCaption() const;
    double GetProgress() const;
    // Marks the job failed; the first reason given is the one kept.
    void Fail(const QorString& reason);
    QorString GetFailure() const;

    std::atomic<int32_t> currentFrame{0};
    std::atomic<int32_t> lastFrame{0};
    // Set by the thread, cleared by the reader once shown.
    std::atomic<bool> progressChanged{false};
    std::atomic<bool> rowDone{false};
    std::atomic<bool> imageChanged{false};
    std::atomic<bool> finished{false};
    // A frame could not start (no camera, no memory) or its image could not be saved.
    std::atomic<bool> failed{false};
    // Memory ran out on the render thread or a worker: the pass stops and the job ends with the
    // text (QorMemoryRoom::kNoMemory) as its failure.
    std::atomic<bool> outOfMemory{false};
    // The highest image row such that it and every row of the pass before it are done (-1: none).
    // Rows at or above it in the image may be drawn; published with release.
    std::atomic<int32_t> watermark{-1};

    // --- Stopwatches, in whole seconds ---
    void StartClocks();
    void RestartFrameClock();
    void StopClocks();
    int64_t GetFrameSeconds() const;
    int64_t GetTotalSeconds() const;

    // --- Images ---
    QorRenderImages& GetImages() { return images_; }
    int32_t GetWidth() const { return images_.GetWidth(); }
    int32_t GetHeight() const { return images_.GetHeight(); }
    int32_t GetGridWidth() const { return images_.GetWidth() + 1; }
    int32_t GetGridHeight() const { return images_.GetHeight() + 1; }

    // --- Statistics ---
    // Slots of the workers' counters, published at each row's end, and of the frame context's.
    void SetWorkerCount(int32_t workers);
    void PublishWorker(int32_t worker, const QorRenderStatistics::Counters& counters);
    void PublishFrame(const QorRenderStatistics::Counters& counters);
    // The frame context's and every worker's, summed.
    QorRenderStatistics::Counters GetStatistics() const;

    // Grey 10-pixel checker (0.4 where col / 10 + row / 10 is odd, 0.6 where even), glow black.
    static void FillStartImages(QorRenderImages& images);

private:
    using Clock = std::chrono::steady_clock;
    using Slots = std::array<std::atomic<int64_t>, QorRenderRay::kStatisticsSize>;

    QorRenderHost* host_;
    std::atomic<int32_t> command_{kCommandStop};
    std::atomic<int32_t> state_{kStateIdle};
    std::atomic<bool> paused_{false};
    mutable std::mutex wordLock_;
    std::condition_variable wordChanged_;

    mutable std::mutex textLock_;
    QorString caption_;
    double progress_ = 0.0;
    std::vector<QorString> lines_;
    QorString failure_;

    std::atomic<int64_t> frameStart_{0};
    std::atomic<int64_t> totalStart_{0};
    std::atomic<int64_t> stoppedAt_{0};
    std::atomic<bool> clocksRunning_{false};

    Slots frameCounters_{};
    std::vector<std::unique_ptr<Slots>> workerCounters_;

    QorRenderImages images_;
};
