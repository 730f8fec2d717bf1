/*
 * Fills the pixel buffers of a list of jobs on one worker thread and hands each job over through a
 * locked queue. Run moves jobs from jobs_ to done_, and TakeFinished moves them out in the same
 * order. Cancel only raises a flag that the worker reads between rows, so whoever needs the thread
 * stopped must Join as well.
 */
#include "shading/QorMaterialViewportBuild.h"

#include "shading/QorMaterialData.h"

namespace {

std::function<void(int32_t)>& RowHook() {
    static std::function<void(int32_t)> hook;
    return hook;
}

} // namespace

void QorMaterialViewportBuild::SetRowHook(std::function<void(int32_t row)> hook) {
    RowHook() = std::move(hook);
}

QorMaterialViewportBuild::QorMaterialViewportBuild(std::vector<Job> jobs, bool single)
    : jobs_(std::move(jobs)), single_(single) {
    QorReaderPause::Register(this);
    thread_ = std::thread([this] { Run(); });
}

QorMaterialViewportBuild::~QorMaterialViewportBuild() {
    Cancel();
    Join();
    QorReaderPause::Unregister(this);
}

void QorMaterialViewportBuild::Run() {
    QorReaderPause::MarkReaderThread();
    const int32_t count = static_cast<int32_t>(jobs_.size());
    for (int32_t k = 0; k < count; ++k) {
        Job& job = jobs_[static_cast<size_t>(k)];
        const int32_t rows = QorMaterialData::BuildPreviewPixels(job.texture, job.size, job.pixels, [&](int32_t row) {
            if (RowHook())
                RowHook()(row);
            if (single_ && job.size > 0)
                progress_ = 1000 * row / job.size;
            return !cancel_;
        });
        // Tested before the move below; a partly built job is queued too.
        if (rows < job.size)
            canceled_ = true;
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_.push_back(std::move(job));
        }
        // Three jobs give 333, 666, then 1000.
        if (!single_)
            progress_ = 1000 * (k + 1) / count;
        if (canceled_ || cancel_) {
            canceled_ = true;
            break;
        }
    }
    // Set after the last push, so draining TakeFinished once this reads true misses no image.
    finished_ = true;
}

bool QorMaterialViewportBuild::TakeFinished(Job& job) {
    std::lock_guard<std::mutex> guard(lock_);
    if (done_.empty())
        return false;
    job = std::move(done_.front());
    done_.pop_front();
    return true;
}

void QorMaterialViewportBuild::Join() {
    std::lock_guard<std::mutex> guard(joinLock_);
    // A second caller finds the thread no longer joinable; the id test keeps the worker from
    // joining itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void QorMaterialViewportBuild::PauseReading() {
    // A writer is about to change the resources the build reads: it stops here.
    Cancel();
    Join();
}
