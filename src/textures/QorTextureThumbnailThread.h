#pragma once

#include "core/QorReaderPause.h"
#include "platform/QorThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QorResourceManager;
class QorTexture;

// The job block the texture editor page shares with its thumbnail thread. The page writes the
// command, the thread writes the state and raises updated; the words are atomic, and the thread
// takes a command by compare-exchange so that one written meanwhile is never lost.
struct QorTextureThumbnailJob {
    enum Command : int32_t { kCommandNone = 0, kCommandQuit = 1, kCommandStop = 2, kCommandStart = 3 };
    enum State : int32_t { kStateIdle = 0, kStateWorking = 1, kStateEnded = 2 };
    static constexpr int32_t kPollMs = 20;

    // The owning page, never read by the thread.
    void* page = nullptr;
    std::atomic<int32_t> command{kCommandNone};
    std::atomic<int32_t> state{kStateIdle};
    std::atomic<bool> updated{false};
    QorResourceManager* resources = nullptr;
};

// "Vantor Texture Thread": keeps the 105 x 105 thumbnails of the scene's textures up to date, one
// texture at a time into a private buffer that is copied into the texture only when complete.
// New textures (state 0) come before changed ones (state 1). It looks at the command after every
// pixel, so a stop is taken within one pixel; idle and waiting for work it sleeps on a condition
// variable for 20 ms at most. It evaluates through the texture's published snapshot, so parameter
// changes need no stop; it walks the resource manager's textures, so it is a reader that every
// writer of the manager pauses (QorReaderPause), and its owner resumes it with ResumeIfPaused.
class QorTextureThumbnailThread : public QorReaderPause::Reader {
public:
    using CrashedQuery = std::function<bool()>;

    QorTextureThumbnailThread() = default;
    // Quits and joins a thread still running.
    ~QorTextureThumbnailThread() override;
    QorTextureThumbnailThread(const QorTextureThumbnailThread&) = delete;
    QorTextureThumbnailThread& operator=(const QorTextureThumbnailThread&) = delete;

    // Allocates the block, starts the thread (guarded) and sends it the start command. False when
    // it runs already or could not start.
    bool StartThumbnailThread(void* page, QorResourceManager* resources, CrashedQuery crashed = nullptr);
    // Writes the command and waits until the thread has taken it, has ended, or the engine reads
    // crashed; nothing without a running thread.
    void SendThumbnailCommand(int32_t code);
    // Quit, wait for the ended state (or a crash), join, free the block.
    void Quit();

    // The state word; 2 (ended) without a thread.
    int32_t GetState() const;
    // The updated flag, cleared.
    bool TakeUpdated();
    QorTextureThumbnailJob* GetJob() const { return job_.get(); }

    // Stops a running job and remembers to start it again.
    void PauseReading() override;
    // After a pause: the start command. True when it was paused.
    bool ResumeIfPaused();

    // The thread's body on the block; public for tests that run it on a thread of their own.
    static void ThumbnailThreadProc(QorTextureThumbnailJob& job, std::mutex& wakeLock, std::condition_variable& wake);
    // Draws the texture's thumbnail (105 x 105 0xAARRGGBB) while keep() answers true after each
    // pixel; false when it was left unfinished.
    static bool RenderThumbnail(const QorTexture& texture, uint32_t* pixels, const std::function<bool()>& keep);

private:
    bool IsCrashed() const { return crashed_ && crashed_(); }
    void Wake();

    std::unique_ptr<QorTextureThumbnailJob> job_;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    QorThread thread_;
    CrashedQuery crashed_;
    std::atomic<bool> paused_{false};
    // Serialises the senders: the interface thread and a pausing writer on another thread.
    std::mutex commandLock_;
};
