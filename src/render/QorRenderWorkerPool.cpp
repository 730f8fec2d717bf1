/*
 * Spreads a rectangle of grid points over a fixed set of threads, each with its own render
 * context. BeginPass stores the bounds and the point function, and Run wakes the workers and waits
 * until they are idle. Each worker claims one row at a time in Walk and reports it in FinishRow. A
 * stop puts the unfinished rows in resumed_, so calling Run again without BeginPass completes the
 * same pass. lock_ guards the row bookkeeping, while the points are computed outside it.
 */
#include "render/QorRenderWorkerPool.h"

#include "platform/QorWorkerThreads.h"
#include "render/QorRenderJob.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

QorRenderWorkerPool::QorRenderWorkerPool(QorRenderJob& job, int32_t threads) : job_(job) {
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one worker.
    if (threads < 1)
        threads = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    job_.SetWorkerCount(threads);
    for (int32_t i = 0; i < threads; ++i) {
        auto worker = std::make_unique<Worker>();
        // No sink: a worker neither logs nor polls; the pool polls for it.
        worker->context = std::make_unique<QorRenderContext>();
        worker->name = "Vantor Render Worker " + std::to_string(i + 1);
        workers_.push_back(std::move(worker));
    }
    // Threads start only after workers_ is complete, because they index it and a push_back could
    // move its storage under them.
    for (int32_t i = 0; i < threads; ++i) {
        Worker& worker = *workers_[static_cast<size_t>(i)];
        QorWorkerThreads::StartGuarded(worker.thread, worker.name.c_str(), [this, i] { WorkerLoop(i); });
    }
}

QorRenderWorkerPool::~QorRenderWorkerPool() {
    {
        // Setting quit_ under the lock keeps a worker from missing the wake-up between its test
        // and its wait.
        std::lock_guard<std::mutex> lock(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::unique_ptr<Worker>& worker : workers_)
        worker->thread.Join();
    for (std::unique_ptr<Worker>& worker : workers_)
        worker->context->ReturnFrame();
}

// Takes no lock, so it must be called between runs, while the workers are idle.
void QorRenderWorkerPool::BorrowFrame(const QorRenderContext& frame) {
    for (std::unique_ptr<Worker>& worker : workers_)
        worker->context->BorrowFrame(frame);
}

void QorRenderWorkerPool::ReturnFrame() {
    for (std::unique_ptr<Worker>& worker : workers_)
        worker->context->ReturnFrame();
}

void QorRenderWorkerPool::ClearStatistics() {
    for (size_t i = 0; i < workers_.size(); ++i) {
        workers_[i]->context->ClearStatistics();
        job_.PublishWorker(static_cast<int32_t>(i), workers_[i]->context->GetCounters());
    }
}

void QorRenderWorkerPool::AddCountsTo(QorRenderContext& frame) const {
    for (const std::unique_ptr<Worker>& worker : workers_)
        frame.AddCounts(*worker->context);
}

void QorRenderWorkerPool::BeginPass(int32_t firstRow, int32_t lastRow, int32_t left, int32_t right,
                                    PointFunction point) {
    std::lock_guard<std::mutex> lock(lock_);
    point_ = std::move(point);
    firstRow_ = firstRow;
    // A last row before the first makes an empty pass: rows 10 to 5 become 10 to 9, done_ gets
    // size 0 and Run returns true at once.
    lastRow_ = std::max(lastRow, firstRow - 1);
    left_ = left;
    right_ = right;
    nextRow_ = firstRow;
    resumed_.clear();
    done_.assign(static_cast<size_t>(lastRow_ - firstRow_ + 1), 0);
    doneCount_ = 0;
    watermark_ = firstRow - 1;
    job_.watermark.store(watermark_, std::memory_order_release);
}

// The caller must hold lock_.
bool QorRenderWorkerPool::IsPassDone() const {
    return doneCount_ == lastRow_ - firstRow_ + 1;
}

// True means every row of the pass is done; false means it was cut short and can be run again.
bool QorRenderWorkerPool::Run(const KeepGoing& keepGoing) {
    std::unique_lock<std::mutex> lock(lock_);
    if (IsPassDone())
        return true;
    // Rows a stop left behind go first, top row first.
    std::sort(resumed_.begin(), resumed_.end(), [](const RowStart& a, const RowStart& b) { return a.row < b.row; });
    halted_.store(false);
    // A new generation lets each worker join a run once, and active_ is set under the same lock
    // before any of them can count it down.
    ++generation_;
    active_ = static_cast<int32_t>(workers_.size());
    wake_.notify_all();
    while (active_ > 0) {
        // A crashed worker never reports; the busy word ends the wait instead.
        if (job_.IsCrashed())
            return false;
        idle_.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds));
        if (keepGoing && active_ > 0 && !halted_.load()) {
            // The poll may take its time (a window system's queue): the workers go on meanwhile.
            lock.unlock();
            const bool go = keepGoing();
            lock.lock();
            if (!go)
                halted_.store(true);
        }
    }
    halted_.store(false);
    return IsPassDone();
}

void QorRenderWorkerPool::WorkerLoop(int32_t index) {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(lock_);
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_)
                return;
            seen = generation_;
        }
        try {
            Walk(index);
        } catch (const std::bad_alloc&) {
            // The row stays unfinished; the render thread ends the job.
            job_.outOfMemory.store(true);
        }
        {
            std::lock_guard<std::mutex> lock(lock_);
            // Counted down after a failed allocation too, or Run would go on waiting for this
            // worker.
            if (--active_ == 0)
                idle_.notify_all();
        }
    }
}

// The command word is only read, not taken, so the render thread still finds the command
// afterwards.
bool QorRenderWorkerPool::ShouldStop() const {
    return halted_.load(std::memory_order_relaxed) || job_.GetCommandWord() != QorRenderJob::kCommandNone ||
           job_.IsCrashed() || job_.outOfMemory.load(std::memory_order_relaxed);
}

void QorRenderWorkerPool::Walk(int32_t index) {
    QorRenderContext& context = *workers_[static_cast<size_t>(index)]->context;
    for (;;) {
        int32_t row = 0;
        int32_t column = 0;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (ShouldStop())
                return;
            if (!resumed_.empty()) {
                row = resumed_.front().row;
                column = resumed_.front().column;
                resumed_.pop_front();
            } else if (nextRow_ <= lastRow_) {
                row = nextRow_++;
                column = left_;
            } else {
                return;
            }
        }
        for (; column <= right_; ++column) {
            job_.WaitWhilePaused();
            if (ShouldStop()) {
                std::lock_guard<std::mutex> lock(lock_);
                // This column has not been computed yet. A stop at column 200 of row 7 stores {7,
                // 200}, and the next run starts there, keeping the points before it.
                resumed_.push_back({row, column});
                job_.PublishWorker(index, context.GetCounters());
                return;
            }
            point_(context, column, row);
        }
        FinishRow(index, row);
    }
}

void QorRenderWorkerPool::FinishRow(int32_t index, int32_t row) {
    job_.PublishWorker(index, workers_[static_cast<size_t>(index)]->context->GetCounters());
    int32_t rows = 0;
    int32_t done = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        done_[static_cast<size_t>(row - firstRow_)] = 1;
        ++doneCount_;
        // The watermark is the last row with no gap before it. If a pass starts at row 10 and rows
        // 11 and 12 finish first, it stays at 9; once row 10 is done it jumps to 12.
        while (watermark_ < lastRow_ && done_[static_cast<size_t>(watermark_ + 1 - firstRow_)] != 0)
            ++watermark_;
        job_.watermark.store(watermark_, std::memory_order_release);
        rows = lastRow_ - firstRow_ + 1;
        done = doneCount_;
    }
    // rows is at least 1 here, since a row has just been finished.
    job_.SetProgress(static_cast<double>(done) / rows);
    job_.rowDone.store(true, std::memory_order_release);
}
