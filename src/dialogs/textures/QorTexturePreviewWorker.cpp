/*
 * Evaluates an image on a thread and hands its finished rows to the owner. Owner and thread share
 * a Job: Run fills a row, then raises rowsDone, and TakeRows copies only rows below that count.
 * Start retires a running job without waiting, while Stop joins every thread. The members
 * themselves have no lock, so Start, Stop and TakeRows must be called from one thread.
 */
#include "dialogs/textures/QorTexturePreviewWorker.h"

#include "core/QorCancel.h"

#include <algorithm>
#include <cstring>

namespace {

std::mutex hookLock;
QorTexturePreviewWorker::RowHook rowHook;

// Returns a copy, so the hook runs without the lock held.
QorTexturePreviewWorker::RowHook CurrentHook() {
    std::lock_guard<std::mutex> lock(hookLock);
    return rowHook;
}

} // namespace

QorTexturePreviewWorker::~QorTexturePreviewWorker() {
    Stop();
}

void QorTexturePreviewWorker::SetRowHook(RowHook hook) {
    std::lock_guard<std::mutex> lock(hookLock);
    rowHook = std::move(hook);
}

void QorTexturePreviewWorker::Stop() {
    if (job_ != nullptr)
        job_->stop.store(true);
    if (thread_.joinable())
        thread_.join();
    job_.reset();
    Reap(true);
}

void QorTexturePreviewWorker::Reap(bool all) {
    for (auto it = retired_.begin(); it != retired_.end();) {
        // A job marked ended has left its loop, so this join hardly waits.
        if (all || it->job->ended.load()) {
            if (it->thread.joinable())
                it->thread.join();
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

void QorTexturePreviewWorker::Start(int32_t width, int32_t height, bool cancellable, PixelFunction pixel) {
    if (job_ != nullptr) {
        // Stops after its current row; its snapshot and buffer are its own, so it may end later.
        job_->stop.store(true);
        retired_.push_back({std::move(job_), std::move(thread_)});
        job_.reset();
    }
    Reap(false);
    // The earlier draw is already retired here, so an empty size leaves the worker idle.
    if (width <= 0 || height <= 0 || pixel == nullptr)
        return;
    auto job = std::make_shared<Job>();
    job->width = width;
    job->height = height;
    job->cancellable = cancellable;
    job->pixel = std::move(pixel);
    // Black, opaque: what a row shows until it is drawn.
    job->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    job_ = job;
    // The thread's own shared pointer keeps the job alive after the owner drops it.
    thread_ = std::thread([job] { Run(*job); });
}

void QorTexturePreviewWorker::Run(Job& job) {
    // The destructor sets ended on every return path, which lets Reap find the thread.
    struct EndMark {
        std::atomic<bool>& ended;
        ~EndMark() { ended.store(true); }
    } endMark{job.ended};
    const RowHook hook = CurrentHook();
    for (int32_t y = 0; y < job.height; ++y) {
        if (job.stop.load())
            return;
        uint32_t* row = job.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(job.width);
        for (int32_t x = 0; x < job.width; ++x)
            row[x] = job.pixel(x, y, job.width, job.height);
        // Release order publishes the row's pixels before the count that TakeRows acquires.
        job.rowsDone.store(y + 1, std::memory_order_release);
        if (hook != nullptr)
            hook(y);
        // Tested after the row is counted, so a cancelled draw still hands that row over.
        if (job.cancellable && QorCancel::IsCancelRequested()) {
            job.state.store(static_cast<int32_t>(State::kCanceled), std::memory_order_release);
            return;
        }
    }
    job.state.store(static_cast<int32_t>(State::kDone), std::memory_order_release);
}

QorTexturePreviewWorker::State QorTexturePreviewWorker::TakeRows(uint32_t* image, int32_t& progress) {
    progress = 0;
    if (job_ == nullptr)
        return State::kIdle;
    // The state first: a finished draw has all its rows counted.
    const auto state = static_cast<State>(job_->state.load(std::memory_order_acquire));
    const int32_t done = job_->rowsDone.load(std::memory_order_acquire);
    if (image != nullptr && done > job_->rowsTaken) {
        const size_t from = static_cast<size_t>(job_->rowsTaken) * static_cast<size_t>(job_->width);
        const size_t count = static_cast<size_t>(done - job_->rowsTaken) * static_cast<size_t>(job_->width);
        std::memcpy(image + from, job_->pixels.data() + from, count * sizeof(uint32_t));
    }
    // Rows count as taken even when image is null, and later calls skip them.
    job_->rowsTaken = done;
    // Progress is in thousandths and stays below 1000: with height 5, three rows give 400 and all
    // five give 800.
    progress = static_cast<int32_t>(static_cast<int64_t>(std::max(done - 1, 0)) * 1000 / job_->height);
    // An end state is reported once; after the reset the next call answers kIdle.
    if (state != State::kRunning) {
        if (thread_.joinable())
            thread_.join();
        job_.reset();
    }
    return state;
}

// Stays true after the last row is drawn, until TakeRows collects the end state or the job is
// dropped.
bool QorTexturePreviewWorker::IsRunning() const {
    return job_ != nullptr;
}
