#pragma once

#include "core/QorColor.h"
#include "core/QorReaderPause.h"
#include "platform/QorThread.h"
#include "render/QorMaterialPreviewJob.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class QorMaterial;

// The material preview thread and its host's side of the job block: the host writes a command
// and waits until the thread has taken it; the thread renders the large preview (3), one
// thumbnail (4) or every stale thumbnail (5), looking at the command word after every pixel, and
// chains the stale thumbnails after 3 and 4. A large preview cut short (a stop, a writer's pause,
// another command) stays asked for: command 5 renders it whole before the thumbnails, for the
// material it was asked for and from that material's values as they are then. The idle thread
// sleeps on a condition variable, so a command is taken at once when idle and within one pixel
// when busy. Every host wait also ends once the engine reads crashed. No call into the interface is made on the thread.
//
// It is a reader of the resources: a writer anywhere pauses it (QorReaderPause), and the host
// resumes it with ResumeIfPaused, so a burst of changes costs one stop.
class QorMaterialPreviewThread : public QorReaderPause::Reader {
public:
    using CrashedQuery = std::function<bool()>;

    QorMaterialPreviewThread();
    // Quits and joins a thread still running.
    ~QorMaterialPreviewThread() override;
    QorMaterialPreviewThread(const QorMaterialPreviewThread&) = delete;
    QorMaterialPreviewThread& operator=(const QorMaterialPreviewThread&) = delete;

    // Starts the thread on the resources and renderer (guarded, "Vantor Preview Thread"), idle.
    bool StartPreviewThread(QorResourceManager* resources, QorMaterialPreviewRenderer* renderer,
                            CrashedQuery crashed = nullptr);
    // Writes the command and waits until the thread has taken it (or has ended, or the engine
    // crashed); nothing once the thread has ended or before it started.
    void SendPreviewCommand(int32_t command);
    // The thread's state word; 2 (ended) without a thread.
    int32_t GetPreviewState() const;
    void SetPreviewMaterial(int32_t id);
    // Quit, then wait for the ended state (or a crash), then join.
    void Quit();
    // Stops a running job (command 2) and remembers to go on with the thumbnails.
    void PauseReading() override;
    // After a pause: command 5 once the thread is idle. True when it was paused.
    bool ResumeIfPaused();
    bool IsStarted() const { return started_; }

    QorMaterialPreviewJob& GetJob() { return job_; }
    // The renderer may be replaced only while the thread is stopped.
    void SetRenderer(QorMaterialPreviewRenderer* renderer) { job_.renderer = renderer; }

    // The thread's body, on the block; public for tests that run it on a thread of their own.
    static void PreviewThreadProc(QorMaterialPreviewJob& job, std::mutex& wakeLock, std::condition_variable& wake);

    // 0xAARRGGBB of a colour clamped to 0..1, each component × 255 truncated.
    static uint32_t PackColour(const QorColor& colour);
    // Copies an 89 × 89 image into the material's preview (under the job's image lock).
    static void WriteThumbnail(QorMaterialPreviewJob& job, QorMaterial& material, const std::vector<uint32_t>& pixels);

private:
    bool IsCrashed() const { return crashed_ && crashed_(); }
    void Wake();

    QorMaterialPreviewJob job_;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    QorThread thread_;
    CrashedQuery crashed_;
    bool started_ = false;
    std::atomic<bool> paused_{false};
    // Serialises the host side: the interface thread and a pausing render thread may both command.
    std::mutex commandLock_;
};
