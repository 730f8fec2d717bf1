/*
 * Draws texture previews on a background thread that is steered by two atomic words, a command
 * written by the senders and a state written by the thread. ThumbnailThreadProc takes the
 * commands; a start enters RunJob, which chooses, draws and publishes one texture after another
 * until a new command appears. PauseReading and ResumeIfPaused bracket a change to the resource
 * manager with a stop and a start. Quit ends the thread before the shared block is freed, and the
 * destructor calls it.
 */
#include "textures/QorTextureThumbnailThread.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "platform/QorWorkerThreads.h"
#include "textures/QorTexture.h"
#include "textures/QorTexturePreviewPixels.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Job = QorTextureThumbnailJob;
constexpr int32_t kSide = QorTexture::kPreviewSide;

// Clears the command only if it is still the one that was read. If a stop replaces a start in
// between, the exchange fails and the stop stays for the next turn of the loop.
bool Take(Job& job, int32_t seen) {
    return job.command.compare_exchange_strong(seen, Job::kCommandNone);
}

// The predicate returns at once for a command stored before the wait began. The timeout is what
// lets RunJob look through the textures again when no command comes.
void Sleep(Job& job, std::mutex& wakeLock, std::condition_variable& wake) {
    std::unique_lock<std::mutex> lock(wakeLock);
    wake.wait_for(lock, std::chrono::milliseconds(Job::kPollMs),
                  [&] { return job.command.load() != Job::kCommandNone; });
}

// New textures first, then changed ones; held by a reference while it is drawn.
QorTexture* ChooseTexture(const QorResourceManager& resources) {
    for (int32_t wanted : {QorTexture::kPreviewNew, QorTexture::kPreviewChanged}) {
        const int32_t count = resources.GetCount(QorResource::kTexture, false);
        for (int32_t i = 0; i < count; ++i) {
            auto* texture = dynamic_cast<QorTexture*>(resources.GetByType(QorResource::kTexture, i, false, false));
            if (texture == nullptr)
                continue;
            const int32_t state = texture->GetPreviewState();
            // The second pass accepts every state but current, so a texture that turned new after
            // the first pass is still found.
            if (wanted == QorTexture::kPreviewNew ? state == QorTexture::kPreviewNew
                                                  : state != QorTexture::kPreviewCurrent) {
                // RunJob gives this reference back.
                texture->AddRef();
                return texture;
            }
        }
    }
    return nullptr;
}

void RunJob(Job& job, std::mutex& wakeLock, std::condition_variable& wake) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kSide) * kSide, 0xFF000000u);
    const auto keep = [&job] { return job.command.load() == Job::kCommandNone; };
    for (;;) {
        QorTexture* texture = job.resources != nullptr ? ChooseTexture(*job.resources) : nullptr;
        if (texture == nullptr) {
            // The command is only looked at here, not taken: ThumbnailThreadProc must still find
            // it after the return.
            if (!keep())
                return;
            Sleep(job, wakeLock, wake);
            continue;
        }
        // Taken before drawing: a change made meanwhile keeps the texture changed.
        const uint32_t marks = texture->GetPreviewMarks();
        const bool done = QorTextureThumbnailThread::RenderThumbnail(*texture, pixels.data(), keep);
        if (done) {
            texture->SetPreview(reinterpret_cast<const uint8_t*>(pixels.data()));
            texture->SetPreviewCurrentIf(marks);
            // Raised after the preview is stored, so whoever takes the flag finds the finished
            // picture.
            job.updated.store(true);
        }
        // Released on both paths. An unfinished texture was not marked current, so a later start
        // draws it again from its first pixel.
        texture->Release();
        if (!done)
            return;
    }
}

} // namespace

QorTextureThumbnailThread::~QorTextureThumbnailThread() {
    Quit();
}

bool QorTextureThumbnailThread::RenderThumbnail(const QorTexture& texture, uint32_t* pixels,
                                                const std::function<bool()>& keep) {
    const std::shared_ptr<QorTextureDefinition> definition = texture.GetDefinition();
    const int32_t dimension = definition != nullptr ? definition->GetDimension() : 0;
    for (int32_t i = 0; i < kSide; ++i) {
        for (int32_t k = 0; k < kSide; ++k) {
            // Dividing by the side samples from 0 up to 104/105, about 0.99; the coordinate 1 is
            // never reached.
            const double u = static_cast<double>(k) / kSide;
            const double v = static_cast<double>(i) / kSide;
            pixels[i * kSide + k] = QorTexturePreviewPixels::Pack(
                QorTexturePreviewPixels::TexturePixel(texture, dimension, u, v, u, v, 1.0));
            // Asked after the last pixel too, so a command that arrives there still discards the
            // whole picture.
            if (!keep())
                return false;
        }
    }
    return true;
}

void QorTextureThumbnailThread::ThumbnailThreadProc(QorTextureThumbnailJob& job, std::mutex& wakeLock,
                                                    std::condition_variable& wake) {
    QorReaderPause::MarkReaderThread();
    for (;;) {
        // Read once per turn, so that Take compares against the same value the switch acted on.
        const int32_t command = job.command.load();
        switch (command) {
        case Job::kCommandNone:
            job.state.store(Job::kStateIdle);
            Sleep(job, wakeLock, wake);
            break;
        case Job::kCommandQuit:
            if (Take(job, command)) {
                job.state.store(Job::kStateEnded);
                return;
            }
            break;
        case Job::kCommandStop:
            // Idle before the command reads taken: the sender sees the stop done.
            job.state.store(Job::kStateIdle);
            if (Take(job, command))
                Sleep(job, wakeLock, wake);
            break;
        case Job::kCommandStart:
            // Working before the command reads taken: a pausing writer that sees it taken knows
            // the job is on.
            job.state.store(Job::kStateWorking);
            if (Take(job, command))
                RunJob(job, wakeLock, wake);
            break;
        // An unknown code is consumed as well, or its sender would go on waiting.
        default:
            Take(job, command);
            break;
        }
    }
}

bool QorTextureThumbnailThread::StartThumbnailThread(void* page, QorResourceManager* resources, CrashedQuery crashed) {
    if (job_ != nullptr)
        return false;
    job_ = std::make_unique<QorTextureThumbnailJob>();
    job_->page = page;
    job_->resources = resources;
    crashed_ = std::move(crashed);
    // The thread works on the raw pointer, not on job_, so its block stays valid when Quit lets go
    // of job_ after a crash.
    QorTextureThumbnailJob* job = job_.get();
    if (!QorWorkerThreads::StartGuarded(thread_, QorWorkerThreads::kTextureThread,
                                        [this, job] { ThumbnailThreadProc(*job, wakeLock_, wake_); })) {
        job_.reset();
        return false;
    }
    // Registered before the start command, so a writer can already pause the job when it first
    // walks the manager.
    QorReaderPause::Register(this);
    SendThumbnailCommand(Job::kCommandStart);
    return true;
}

// The thread tests its predicate under wakeLock_. Passing through the lock after the command is
// stored means the thread either sees the command or is already waiting for the notify; without it
// the notify could fall between the two and cost up to 20 ms.
void QorTextureThumbnailThread::Wake() {
    { std::lock_guard<std::mutex> guard(wakeLock_); }
    wake_.notify_one();
}

void QorTextureThumbnailThread::SendThumbnailCommand(int32_t code) {
    if (job_ == nullptr)
        return;
    // Held through the wait below, so a second sender cannot overwrite a command that has not been
    // taken.
    std::lock_guard<std::mutex> guard(commandLock_);
    if (job_->state.load() == Job::kStateEnded)
        return;
    job_->command.store(code);
    Wake();
    // A yield, not a sleep: the thread takes it within one pixel.
    while (job_->command.load() != Job::kCommandNone && job_->state.load() != Job::kStateEnded && thread_.IsRunning() &&
           !IsCrashed())
        std::this_thread::yield();
}

void QorTextureThumbnailThread::Quit() {
    if (job_ == nullptr)
        return;
    // Leaves the pause list before the block goes, since PauseReading reads job_.
    QorReaderPause::Unregister(this);
    SendThumbnailCommand(Job::kCommandQuit);
    // The send returns once quit is taken, which is just before the thread stores the ended state,
    // hence this second wait.
    while (job_->state.load() != Job::kStateEnded && thread_.IsRunning() && !IsCrashed())
        std::this_thread::yield();
    // A crashed thread never returns: it is left to the crash report rather than joined, and so
    // is its block.
    if (IsCrashed() && thread_.IsRunning()) {
        (void)job_.release();
        // job_ is null by now, so a second Quit from the destructor does nothing.
        return;
    }
    thread_.Join();
    job_.reset();
}

int32_t QorTextureThumbnailThread::GetState() const {
    return job_ != nullptr ? job_->state.load() : static_cast<int32_t>(Job::kStateEnded);
}

bool QorTextureThumbnailThread::TakeUpdated() {
    // Read and cleared in one step, so a thumbnail finished meanwhile raises the flag again;
    // several finished between two calls count as one.
    return job_ != nullptr && job_->updated.exchange(false);
}

void QorTextureThumbnailThread::PauseReading() {
    if (job_ == nullptr || job_->state.load() == Job::kStateEnded)
        return;
    // A command not yet taken counts as well, as a pending start is about to read. An idle job is
    // not marked paused, so resuming does not start it.
    if (job_->state.load() == Job::kStateWorking || job_->command.load() != Job::kCommandNone) {
        paused_.store(true);
        SendThumbnailCommand(Job::kCommandStop);
    }
}

bool QorTextureThumbnailThread::ResumeIfPaused() {
    // The exchange lets only one caller send the start for each pause.
    if (!paused_.exchange(false))
        return false;
    SendThumbnailCommand(Job::kCommandStart);
    return true;
}
