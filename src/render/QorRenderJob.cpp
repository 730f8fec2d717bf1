/*
 * Carries commands to the render thread and its reports back. wordLock_ and wordChanged_ serve the
 * handshake: PostCommand writes the word and sleeps until TakeCommand clears it or SetState
 * announces the end. textLock_ separately guards the caption, progress, lines and failure text, so
 * reading text does not hold up a command. The clocks and counters are atomics read without either
 * lock.
 */
#include "render/QorRenderJob.h"

#include "render/QorRenderHost.h"

namespace {

// Waits are cut into slices so that a crash, which notifies no one, still ends them.
constexpr std::chrono::milliseconds kWaitSlice(20);

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

QorRenderJob::QorRenderJob(int32_t width, int32_t height, QorRenderHost* host) : host_(host) {
    if (images_.Allocate(width, height))
        FillStartImages(images_);
}

void QorRenderJob::FillStartImages(QorRenderImages& images) {
    const int32_t gw = images.GetWidth() + 1;
    const int32_t gh = images.GetHeight() + 1;
    std::vector<float>& colour = images.GetImage(0);
    std::vector<float>& glow = images.GetImage(1);
    // Allocate sizes both images alike, so testing the colour covers the glow; a failed Allocate
    // leaves width 0 and ends here.
    if (images.GetWidth() < 1 || colour.size() < static_cast<size_t>(gw) * gh * 4)
        return;
    for (int32_t row = 0; row < gh; ++row) {
        for (int32_t col = 0; col < gw; ++col) {
            // Column 25 of row 3 gives 2 + 0, even, so 0.6; column 25 of row 13 gives 2 + 1, odd,
            // so 0.4.
            const float grey = (col / 10 + row / 10) % 2 != 0 ? 0.4f : 0.6f;
            float* p = &colour[(static_cast<size_t>(row) * gw + col) * 4];
            p[0] = p[1] = p[2] = grey;
            p[3] = 1.0f;
            float* g = &glow[(static_cast<size_t>(row) * gw + col) * 4];
            g[0] = g[1] = g[2] = 0.0f;
            g[3] = 1.0f;
        }
    }
}

bool QorRenderJob::IsCrashed() const {
    return host_ != nullptr && host_->GetBusyState() == QorRenderHost::kBusyCrashed;
}

void QorRenderJob::PostCommand(int32_t command) {
    std::unique_lock<std::mutex> lock(wordLock_);
    // SetState takes the same lock, so an ending thread is either seen here, before the word is
    // written, or ends the loop below.
    if (state_.load() == kStateEnded)
        return;
    command_.store(command, std::memory_order_release);
    wordChanged_.notify_all();
    while (command_.load() != kCommandNone && state_.load() != kStateEnded && !IsCrashed())
        wordChanged_.wait_for(lock, kWaitSlice);
}

int32_t QorRenderJob::TakeCommand() {
    std::lock_guard<std::mutex> lock(wordLock_);
    const int32_t command = command_.exchange(kCommandNone);
    wordChanged_.notify_all();
    return command;
}

void QorRenderJob::SetState(int32_t state) {
    std::lock_guard<std::mutex> lock(wordLock_);
    state_.store(state, std::memory_order_release);
    wordChanged_.notify_all();
}

// Also returns when the time is up, so the caller must look at the word itself. The word starts as
// kCommandStop, so a wait on a new job returns at once.
void QorRenderJob::WaitForCommand(int milliseconds) {
    std::unique_lock<std::mutex> lock(wordLock_);
    wordChanged_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [this] { return command_.load() != kCommandNone; });
}

void QorRenderJob::SetPaused(bool paused) {
    std::lock_guard<std::mutex> lock(wordLock_);
    paused_.store(paused);
    wordChanged_.notify_all();
}

void QorRenderJob::WaitWhilePaused() {
    // The unpaused case costs one load and no lock. The loop tests the flag again under the lock
    // that SetPaused holds, so a resume cannot slip in between the test and the sleep.
    if (!paused_.load(std::memory_order_relaxed))
        return;
    std::unique_lock<std::mutex> lock(wordLock_);
    while (paused_.load() && !IsCrashed())
        wordChanged_.wait_for(lock, kWaitSlice);
}

void QorRenderJob::AddLine(const QorString& line) {
    std::lock_guard<std::mutex> lock(textLock_);
    lines_.push_back(line);
}

void QorRenderJob::SetCaption(const QorString& caption) {
    {
        std::lock_guard<std::mutex> lock(textLock_);
        caption_ = caption;
        progress_ = 0.0;
    }
    // Raised after the text is in place. A reader should clear the flag before it reads, or an
    // update that lands in between would go unshown.
    progressChanged.store(true, std::memory_order_release);
}

void QorRenderJob::SetProgress(double fraction) {
    {
        std::lock_guard<std::mutex> lock(textLock_);
        progress_ = fraction;
    }
    progressChanged.store(true, std::memory_order_release);
}

std::vector<QorString> QorRenderJob::TakeLines() {
    std::lock_guard<std::mutex> lock(textLock_);
    std::vector<QorString> taken;
    // The swap keeps the lock short and leaves the queue empty, so each line is handed out once.
    taken.swap(lines_);
    return taken;
}

QorString QorRenderJob::GetCaption() const {
    std::lock_guard<std::mutex> lock(textLock_);
    return caption_;
}

void QorRenderJob::Fail(const QorString& reason) {
    {
        std::lock_guard<std::mutex> lock(textLock_);
        if (!failed.load())
            failure_ = reason;
    }
    // Set after the reason is stored, so whoever sees the flag raised here finds a text in
    // GetFailure.
    failed.store(true);
}

QorString QorRenderJob::GetFailure() const {
    std::lock_guard<std::mutex> lock(textLock_);
    return failure_;
}

double QorRenderJob::GetProgress() const {
    std::lock_guard<std::mutex> lock(textLock_);
    return progress_;
}

void QorRenderJob::StartClocks() {
    const int64_t now = NowMs();
    frameStart_.store(now);
    totalStart_.store(now);
    clocksRunning_.store(true);
}

void QorRenderJob::RestartFrameClock() {
    frameStart_.store(NowMs());
}

void QorRenderJob::StopClocks() {
    // The exchange lets only the first stop record a time; a repeated call leaves the reading as
    // it was.
    if (clocksRunning_.exchange(false))
        stoppedAt_.store(NowMs());
}

int64_t QorRenderJob::GetFrameSeconds() const {
    const int64_t end = clocksRunning_.load() ? NowMs() : stoppedAt_.load();
    const int64_t start = frameStart_.load();
    // A clock that never started reads 0. Fractions are dropped, so 2999 ms gives 2.
    return start > 0 && end > start ? (end - start) / 1000 : 0;
}

int64_t QorRenderJob::GetTotalSeconds() const {
    const int64_t end = clocksRunning_.load() ? NowMs() : stoppedAt_.load();
    const int64_t start = totalStart_.load();
    return start > 0 && end > start ? (end - start) / 1000 : 0;
}

// Rebuilds the slots from zero. The vector has no lock, so no worker may publish and nobody may
// sum while this runs.
void QorRenderJob::SetWorkerCount(int32_t workers) {
    workerCounters_.clear();
    for (int32_t i = 0; i < workers; ++i) {
        // Atomics cannot be moved, so each set lives on the heap and the vector moves only its
        // pointer.
        workerCounters_.push_back(std::make_unique<Slots>());
        for (std::atomic<int64_t>& slot : *workerCounters_.back())
            slot.store(0, std::memory_order_relaxed);
    }
}

// Overwrites the worker's slots instead of adding to them, so the counters passed must be running
// totals.
void QorRenderJob::PublishWorker(int32_t worker, const QorRenderStatistics::Counters& counters) {
    if (worker < 0 || worker >= static_cast<int32_t>(workerCounters_.size()))
        return;
    Slots& slots = *workerCounters_[static_cast<size_t>(worker)];
    for (size_t i = 0; i < counters.size(); ++i)
        slots[i].store(counters[i], std::memory_order_relaxed);
}

void QorRenderJob::PublishFrame(const QorRenderStatistics::Counters& counters) {
    for (size_t i = 0; i < counters.size(); ++i)
        frameCounters_[i].store(counters[i], std::memory_order_relaxed);
}

// Slots are read one by one while workers may be storing, so a sum taken during a render can mix
// older and newer values.
QorRenderStatistics::Counters QorRenderJob::GetStatistics() const {
    QorRenderStatistics::Counters sum{};
    for (size_t i = 0; i < sum.size(); ++i) {
        sum[i] = frameCounters_[i].load(std::memory_order_relaxed);
        for (const std::unique_ptr<Slots>& slots : workerCounters_)
            sum[i] += (*slots)[i].load(std::memory_order_relaxed);
    }
    return sum;
}
