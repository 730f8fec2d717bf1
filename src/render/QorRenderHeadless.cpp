/*
 * Runs a render to its end on a QorRenderThread while the caller waits and passes on log lines. It
 * uses the caller's job or makes a temporary one from the clamped image size, then alternates
 * between waiting and flushing until the job is finished, ended or crashed. Only after the thread
 * has quit do the job's flags decide the result.
 */
#include "render/QorRenderHeadless.h"

#include "render/QorRenderFrameLimits.h"
#include "render/QorRenderJob.h"
#include "render/QorRenderSettings.h"

#include <memory>

bool QorRenderHeadless::Render(const QorRenderThread::Scene& scene, int32_t threads, const LineHandler& lines,
                               QorRenderJob* job, QorString* reason) {
    auto fail = [reason](const QorString& why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    if (scene.settings == nullptr)
        return fail(QorString(kNoSettings));
    // Declared before the thread, so that it is destroyed after it and the thread's reference to
    // the job stays valid.
    std::unique_ptr<QorRenderJob> own;
    if (job == nullptr) {
        const QorRenderFrameLimits limits = QorRenderFrameLimits::From(*scene.settings);
        own = std::make_unique<QorRenderJob>(limits.width, limits.height, scene.host);
        job = own.get();
    }
    if (!job->IsValid())
        return fail(QorString(kNoImageMemory));
    auto flush = [&] {
        for (const QorString& line : job->TakeLines()) {
            if (lines)
                lines(line);
        }
    };
    QorRenderThread thread(*job, scene, threads);
    if (!thread.Start())
        return fail(QorString(kThreadFailed));
    // The thread goes idle once the last frame is done, or ends; either way the wait ends.
    while (!job->finished.load() && job->GetState() != QorRenderJob::kStateEnded && !job->IsCrashed()) {
        job->WaitForCommand(50);
        flush();
    }
    thread.Quit();
    // Takes the lines logged between the loop's last flush and the thread's end.
    flush();
    // Checked before the finished flag so that the job's own reason wins over the general one.
    if (job->failed.load())
        return fail(job->GetFailure());
    if (!job->finished.load())
        return fail(QorString(kNotFinished));
    return true;
}
