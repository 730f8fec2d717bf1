#pragma once

#include "platform/QorThread.h"
#include "render/QorRenderContext.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QorRenderJob;
class QorRenderSink;

// The workers of a render's passes. A pass walks whole grid rows: each worker takes the next row
// not yet dealt and walks it left to right, on its own shading context that borrows the frame
// context's read-only data. A command word other than 0 (or a crash) parks every worker after its
// current pixel; the rows in flight keep their next column, and the next Run finishes them first,
// then deals the rest, so no pixel is done twice and none is skipped.
class QorRenderWorkerPool {
public:
    // The work of one point: the worker's context, column and row.
    using PointFunction = std::function<void(QorRenderContext& context, int32_t column, int32_t row)>;

    // threads < 1: one per processor. The job gives the command word, the pause, the progress and
    // the statistics slots (one per worker, set here).
    QorRenderWorkerPool(QorRenderJob& job, int32_t threads = 0);
    ~QorRenderWorkerPool();
    QorRenderWorkerPool(const QorRenderWorkerPool&) = delete;
    QorRenderWorkerPool& operator=(const QorRenderWorkerPool&) = delete;

    int32_t GetThreadCount() const { return static_cast<int32_t>(workers_.size()); }

    // With the pool idle: every worker's context borrows the frame's data (again after the frame
    // context changed, e.g. its second-pass flag), or forgets it.
    void BorrowFrame(const QorRenderContext& frame);
    void ReturnFrame();
    // With the pool idle: zeroes the workers' statistics and their published slots.
    void ClearStatistics();
    // With the pool idle: adds every worker's statistics to the context's.
    void AddCountsTo(QorRenderContext& frame) const;

    // Sets up a walk over rows first..last and columns left..right, both bounds included.
    void BeginPass(int32_t firstRow, int32_t lastRow, int32_t left, int32_t right, PointFunction point);
    // Asked on the calling thread while the workers walk; false stops them as a command does.
    using KeepGoing = std::function<bool()>;
    // How often Run asks, at the least, while the workers are busy.
    static constexpr int kPollMilliseconds = 20;

    // Walks what is left of the pass. True when every point is done; false when a command, a crash
    // or the caller's poll stopped it (every worker parked, the rows in flight recorded).
    bool Run(const KeepGoing& keepGoing = nullptr);
    bool IsPassDone() const;

private:
    struct Worker {
        std::unique_ptr<QorRenderContext> context;
        std::string name;
        QorThread thread;
    };
    struct RowStart {
        int32_t row;
        int32_t column;
    };

    void WorkerLoop(int32_t index);
    void Walk(int32_t index);
    bool ShouldStop() const;
    void FinishRow(int32_t index, int32_t row);

    QorRenderJob& job_;
    std::vector<std::unique_ptr<Worker>> workers_;

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    uint64_t generation_ = 0;
    int32_t active_ = 0;
    bool quit_ = false;
    // Set when the caller's poll said stop; read by the workers between points.
    std::atomic<bool> halted_{false};

    // The pass, dealt under the lock.
    PointFunction point_;
    int32_t firstRow_ = 0;
    int32_t lastRow_ = -1;
    int32_t left_ = 0;
    int32_t right_ = -1;
    int32_t nextRow_ = 0;
    std::deque<RowStart> resumed_;
    std::vector<uint8_t> done_;
    int32_t doneCount_ = 0;
    int32_t watermark_ = -1;
};
