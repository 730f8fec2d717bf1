/*
 * Runs a render job on its own thread as a state machine that can halt between steps and be picked
 * up again. Body takes the job's commands and, on a render command, enters RunSteps, which calls
 * Step until another command arrives or the job is finished. Step reads phase_ and subStep_, does
 * one piece of work and stores where to go next, so a later render command carries on from there.
 * Pixel passes go to the worker pool as point functions over the bounds BeginPass worked out.
 * FinishFrame saves the image, then returns to set-up for the next frame or ends the walk.
 */
#include "render/QorRenderThread.h"

#include "platform/QorLargePages.h"
#include "platform/QorMemoryRoom.h"
#include "platform/QorReplacedFiles.h"
#include "platform/QorWorkerThreads.h"
#include "render/QorIrradianceCachePass.h"
#include "render/QorRenderBlur.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderFrameLimits.h"
#include "render/QorRenderGlow.h"
#include "render/QorRenderHost.h"
#include "render/QorRenderJob.h"
#include "render/QorRenderLightEffects.h"
#include "render/QorRenderOutput.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderWorkerPool.h"
#include "textures/QorImageIO.h"
#include "textures/QorVideoFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace {

// The numbers do not give the running order: Step names each successor itself, and
// kPhaseCachePrePass (11) runs between kPhaseSubsurface (4) and kPhasePass1 (5). kPhaseFinished
// has no case of its own and lands in Step's default branch.
enum Phase : int32_t {
    kPhaseSetup = 0,
    kPhaseTessellation = 1,
    kPhaseMotionBlur = 2,
    kPhaseGlobalIllumination = 3,
    kPhaseSubsurface = 4,
    kPhasePass1 = 5,
    kPhasePass2 = 6,
    kPhaseBlur = 7,
    kPhasePostProcessing = 8,
    kPhaseFinish = 9,
    kPhaseFinished = 10,
    kPhaseCachePrePass = 11,
};

// kStart does what must happen once per phase, such as log lines, image copies and the pool's
// BeginPass. kWalk repeats until the work reports itself whole, and kEnd tidies up and picks the
// next phase. A stop during kWalk leaves the value alone, so resuming does not repeat the kStart
// work.
enum SubStep : int32_t { kStart = 0, kWalk = 1, kEnd = 2 };

// An image has four floats per point, row after row: with a grid 640 wide, column 5 of row 2 is
// point 1285 and starts at float 5140. No lock is taken, because the pool gives a row to one
// worker at a time.
void StorePoint(float* image, size_t at, const QorColor& c) {
    float* p = image + at * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

} // namespace

// The job is held by reference and the scene as bare pointers, so all of them must outlive this
// object.
QorRenderThread::QorRenderThread(QorRenderJob& job, const Scene& scene, int32_t threads)
    : job_(job), scene_(scene), threads_(threads) {}

QorRenderThread::~QorRenderThread() {
    Quit();
}

// Refuses a second start while the thread is joinable, and a scene without settings, since Body
// dereferences them. The command is posted only after the thread has started, so a failed start
// leaves no render command behind in the job.
bool QorRenderThread::Start() {
    if (thread_.IsJoinable() || scene_.settings == nullptr || !job_.IsValid())
        return false;
    if (!QorWorkerThreads::StartGuarded(thread_, QorWorkerThreads::kRenderThread, [this] { Body(); }))
        return false;
    job_.PostCommand(QorRenderJob::kCommandRender);
    return true;
}

void QorRenderThread::Quit() {
    if (!thread_.IsJoinable())
        return;
    // The pause is lifted first: the render thread and the workers wait in WaitWhilePaused before
    // they look at the command word, so Join could otherwise wait on a paused thread.
    job_.SetPaused(false);
    job_.PostCommand(QorRenderJob::kCommandQuit);
    thread_.Join();
}

// A stop leaves phase_, subStep_, the context and the pool as they are, so the next render command
// goes on within the same frame. A quit leaves the loop and takes them down in order.
void QorRenderThread::Body() {
    // Whatever ends the body (a quit or something thrown), no waiter is left behind.
    struct Ended {
        QorRenderJob& job;
        ~Ended() { job.SetState(QorRenderJob::kStateEnded); }
    } ended{job_};
    // Declared after ended and therefore destroyed before it: the scope on the file list is closed
    // by the time the job's state says the thread has ended.
    std::optional<QorReplacedFiles::Scope> noting;
    if (scene_.files != nullptr)
        noting.emplace(*scene_.files);

    context_ = std::make_unique<QorRenderContext>(&job_, scene_.host);
    pool_ = std::make_unique<QorRenderWorkerPool>(job_, threads_);
    video_ = std::make_unique<QorVideoFile>();
    const double now = scene_.host != nullptr ? scene_.host->GetCurrentTime() : 0.0;
    frames_ = QorRenderFrames::FromSettings(*scene_.settings, now);
    job_.currentFrame.store(frames_.first);
    job_.lastFrame.store(frames_.last);
    phase_ = kPhaseSetup;
    subStep_ = kStart;
    job_.StartClocks();

    for (;;) {
        if (job_.IsCrashed())
            return;
        const int32_t command = job_.GetCommandWord();
        if (command == QorRenderJob::kCommandNone) {
            if (job_.GetState() != QorRenderJob::kStateIdle)
                job_.SetState(QorRenderJob::kStateIdle);
            job_.WaitForCommand(20);
            continue;
        }
        // The state is set before the word is cleared, so a poster sees the state of its command.
        if (command == QorRenderJob::kCommandStop)
            job_.SetState(QorRenderJob::kStateIdle);
        else if (command == QorRenderJob::kCommandRender)
            job_.SetState(QorRenderJob::kStateBusy);
        job_.TakeCommand();
        if (command == QorRenderJob::kCommandQuit)
            break;
        if (command == QorRenderJob::kCommandRender)
            RunSteps();
    }

    // The workers give back the frame they borrowed before context_ ends it, and the pool is gone
    // before the context is destroyed. In the other order a worker's context could still refer to
    // a frame that no longer exists.
    pool_->ReturnFrame();
    pool_.reset();
    if (frameOpen_)
        context_->EndFrame();
    context_.reset();
    // A quit in the middle of a movie gets here without FinishFrame having seen the last frame, so
    // the file is closed here as well.
    if (!scene_.settings->GetNoSave() && scene_.settings->GetFormat() == QorImageIO::FORMAT_AVI)
        video_->Close();
    video_.reset();
}

// Pauses and commands are looked at between steps. A pass in progress ends early by itself, since
// the workers watch the same command word; its step returns true with the phase unchanged, and the
// test at the top of the loop then leaves.
void QorRenderThread::RunSteps() {
    for (;;) {
        job_.WaitWhilePaused();
        if (job_.GetCommandWord() != QorRenderJob::kCommandNone || job_.IsCrashed())
            return;
        bool more = false;
        try {
            more = Step();
        } catch (const std::bad_alloc&) {
            job_.outOfMemory.store(true);
        }
        // The flag may come from a worker as well as from the catch above, and it stays set. The
        // phase test makes this block run once; without it more would turn true on every round and
        // the loop would not end.
        if (job_.outOfMemory.load() && phase_ != kPhaseFinished) {
            // The job ends here, whole frames kept; what the frame had built goes with its context.
            job_.AddLine(QorString(QorMemoryRoom::kNoMemory));
            job_.Fail(QorString(QorMemoryRoom::kNoMemory));
            phase_ = kPhaseFinished;
            more = true;
        }
        if (!more)
            return;
    }
}

void QorRenderThread::Line(const char* text) {
    job_.AddLine(QorString(text));
}

void QorRenderThread::Caption(const char* text) {
    job_.SetCaption(QorString(text));
}

// Assign takes the target first. The copies are made in a phase's kStart only, so a resumed pass
// still reads the image as it was before the pass wrote its first point.
void QorRenderThread::CopyImage(int from, int to) {
    QorRenderImages& images = job_.GetImages();
    QorLargePages::Assign(images.GetImage(to), images.GetImage(from));
}

// Sets inclusive bounds for the cache pre-pass and the pool's passes. With a grid 480 rows high,
// an end row of 500 becomes 479. Both grid sides must be at least 1, as std::clamp needs a lower
// bound no greater than the upper one.
void QorRenderThread::BeginPass() {
    // The region comes clamped to the image; the walk also stays inside the job's grid.
    const QorRenderFrameLimits limits = QorRenderFrameLimits::From(*scene_.settings);
    const int32_t gw = job_.GetGridWidth();
    const int32_t gh = job_.GetGridHeight();
    if (limits.regionEnabled) {
        firstRow_ = std::clamp(limits.regionStartRow, 0, gh - 1);
        lastRow_ = std::clamp(limits.regionEndRow, 0, gh - 1);
        left_ = std::clamp(limits.regionStartColumn, 0, gw - 1);
        right_ = std::clamp(limits.regionEndColumn, 0, gw - 1);
    } else {
        firstRow_ = 0;
        lastRow_ = gh - 1;
        left_ = 0;
        right_ = gw - 1;
    }
}

// Returns true even when a phase was cut short or the frame failed, as there is still a step to
// come, if only the one that marks the job finished. False comes from the default branch alone.
bool QorRenderThread::Step() {
    QorRenderSettings& settings = *scene_.settings;
    QorRenderImages& images = job_.GetImages();
    const int32_t gw = job_.GetGridWidth();
    const int32_t gh = job_.GetGridHeight();
    switch (phase_) {
    case kPhaseSetup: {
        // framesRendered_ is raised just below, so the movie file is created ahead of the first
        // frame only, and later frames clear the log instead.
        if (framesRendered_ > 0) {
            Line(kClearLine);
        } else if (!settings.GetNoSave() && settings.GetFormat() == QorImageIO::FORMAT_AVI) {
            const QorRenderFrameLimits limits = QorRenderFrameLimits::From(settings);
            QorString error;
            if (!video_->Create(QorRenderFrames::BuildOutputFileName(settings, 0), limits.width, limits.height,
                                kMovieRate, error)) {
                Line(kLine102);
                Line(kMovieFailed);
                job_.AddLine(error);
                Line(kLine102);
            }
        }
        ++framesRendered_;
        const int32_t frame = job_.currentFrame.load();
        Line("");
        Line(kLine102);
        job_.AddLine(QorString((kRenderingFrame + std::to_string(frame) + "/" + std::to_string(frames_.last)).c_str()));
        Line(kLine102);
        Caption(kCaptionSetup);
        // The workers may still hold the previous frame, so they return it before the context ends
        // it and StartFrame opens the next one.
        pool_->ReturnFrame();
        if (frameOpen_)
            context_->EndFrame();
        frameOpen_ = context_->StartFrame(scene_.settings, scene_.environment, scene_.world, frame);
        // Only the passes that read neighbours need work copies (pass 2 both, blur and glow the
        // colour's); a frame without them never holds that memory.
        const bool workReady = !frameOpen_ || !(settings.GetAAEnable() || settings.GetPostProcessing()) ||
                               images.ReserveWork(settings.GetAAEnable());
        if (!workReady)
            Line(QorRenderContext::kNoImagesMessage);
        if (!frameOpen_ || !workReady) {
            // The details (no camera, no memory) are already logged.
            job_.Fail(QorString((kFrameFailed + std::to_string(frame) + ".").c_str()));
            // Going through the finished phase, rather than leaving at once, lets the next step
            // set the job's finished flag after a failure too.
            phase_ = kPhaseFinished;
            return true;
        }
        // Each frame counts from zero, because FinishFrame adds the workers' totals to this
        // frame's counters.
        pool_->ClearStatistics();
        job_.PublishFrame(context_->GetCounters());
        phase_ = kPhaseTessellation;
        subStep_ = kStart;
        return true;
    }
    case kPhaseTessellation:
        // After a stop subStep_ is still kWalk, so a resumed tessellation does not log its heading
        // again.
        if (subStep_ == kStart) {
            Line(kTessellating);
            Caption(kCaptionTessellating);
            subStep_ = kWalk;
        }
        // A stop cuts it short; the phase stays until every surface is built.
        if (context_->TessellateScene()) {
            subStep_ = kStart;
            phase_ = kPhaseMotionBlur;
        }
        return true;
    // CreateMotionBlurVectors gives back no result to test, so this phase is done after one call
    // and needs no sub-steps.
    case kPhaseMotionBlur:
        if (settings.GetMotionBlur()) {
            Line(kLine103);
            Line(kMotionBlur);
            Caption(kCaptionMotionBlur);
            context_->CreateMotionBlurVectors();
        }
        phase_ = kPhaseGlobalIllumination;
        return true;
    case kPhaseGlobalIllumination:
        if (settings.GetGI()) {
            if (subStep_ == kStart) {
                Line(kLine103);
                Line(kGlobalIllumination);
                Caption(kCaptionGlobalIllumination);
                subStep_ = kWalk;
            }
            // A stop cuts it short; the phase stays until the maps are those of a whole build.
            if (!context_->PrecomputeGlobalIllumination(pool_.get()))
                return true;
            // The field is shared by the phases, and the next one must find kStart to log its
            // heading.
            subStep_ = kStart;
        }
        phase_ = kPhaseSubsurface;
        return true;
    case kPhaseSubsurface:
        if (settings.GetMedia()) {
            if (subStep_ == kStart) {
                Line(kLine102);
                Line(kSubsurface);
                Caption(kCaptionSubsurface);
                subStep_ = kWalk;
            }
            // A stop cuts it short; the step starts again on resume, so every mesh gets its octree.
            if (!context_->SetupSubsurfaceScattering())
                return true;
        }
        // Reached once per frame: an unfinished scattering set-up returns above. It also runs
        // without media, and comes before the frame's first BorrowFrame.
        context_->SnapshotRenderCopies();
        phase_ = kPhaseCachePrePass;
        subStep_ = kStart;
        return true;
    case kPhaseCachePrePass:
        if (subStep_ == kStart) {
            QorGlobalMap* map = QorIrradianceCachePass::MapToFill(*context_);
            // Without a map to fill there is no pre-pass. subStep_ is still kStart here, as pass 1
            // expects.
            if (map == nullptr) {
                phase_ = kPhasePass1;
                return true;
            }
            Line(kLine103);
            Line(kCachePrePass);
            BeginPass();
            Caption(kCaptionCachePrePass);
            // The flag is set before the workers borrow the context, so it is in place when they
            // take the frame. Pass 2 changes it and borrows again for the same reason.
            context_->SetSecondPass(false);
            pool_->BorrowFrame(*context_);
            cachePass_ = std::make_unique<QorIrradianceCachePass>(*map, firstRow_, lastRow_, left_, right_);
            subStep_ = kWalk;
        } else if (subStep_ == kWalk) {
            // False means the pass was cut short. The pass object lives in a member, so the next
            // step goes on with the same one.
            if (cachePass_->Run(*pool_))
                subStep_ = kEnd;
        } else {
            cachePass_.reset();
            subStep_ = kStart;
            phase_ = kPhasePass1;
        }
        return true;
    case kPhasePass1:
        if (subStep_ == kStart) {
            Line(kLine103);
            Line(kPass1);
            BeginPass();
            Caption(kCaptionPass1);
            context_->SetSecondPass(false);
            pool_->BorrowFrame(*context_);
            // The point function outlives this step, as later steps run it through the pool. It
            // therefore captures the pointers and the grid width by value, not references to
            // locals.
            float* colour = images.GetImage(0).data();
            float* glow = images.GetImage(1).data();
            pool_->BeginPass(firstRow_, lastRow_, left_, right_,
                             [colour, glow, gw](QorRenderContext& context, int32_t column, int32_t row) {
                                 QorColor g;
                                 // The sample position lies half a unit before the indices: column
                                 // 10 of row 4 is rendered at (9.5, 3.5).
                                 const QorColor c = context.RenderPixel(column - 0.5, row - 0.5, g);
                                 const size_t at = static_cast<size_t>(row) * gw + column;
                                 StorePoint(colour, at, c);
                                 StorePoint(glow, at, g);
                             });
            subStep_ = kWalk;
        } else if (subStep_ == kWalk) {
            // On false subStep_ stays kWalk, and the next call takes up the rows that were left.
            if (pool_->Run())
                subStep_ = kEnd;
        } else {
            subStep_ = kStart;
            phase_ = kPhasePass2;
        }
        return true;
    case kPhasePass2:
        if (subStep_ == kStart) {
            // This skips the blur as well, since that phase is entered only from the end of pass
            // 2.
            if (!settings.GetAAEnable()) {
                phase_ = kPhasePostProcessing;
                return true;
            }
            Line(kLine103);
            Line(kPass2);
            // Images 0 and 1 hold colour and glow, 2 and 3 their work copies. Workers overwrite 0
            // and 1 while others still need the neighbouring points, so reads go to the copies;
            // otherwise the result would depend on which row was done first.
            CopyImage(0, 2);
            CopyImage(1, 3);
            BeginPass();
            Caption(kCaptionPass2);
            context_->SetSecondPass(true);
            pool_->BorrowFrame(*context_);
            float* colour = images.GetImage(0).data();
            float* glow = images.GetImage(1).data();
            const float* workColour = images.GetImage(2).data();
            const float* workGlow = images.GetImage(3).data();
            pool_->BeginPass(
                firstRow_, lastRow_, left_, right_, [=](QorRenderContext& context, int32_t column, int32_t row) {
                    QorColor g(0.0f, 0.0f, 0.0f, 1.0f);
                    const QorColor c = context.RenderPixelAdaptive(column, row, gw, gh, workColour, workGlow, g);
                    const size_t at = static_cast<size_t>(row) * gw + column;
                    StorePoint(colour, at, c);
                    StorePoint(glow, at, g);
                });
            subStep_ = kWalk;
        } else if (subStep_ == kWalk) {
            if (pool_->Run())
                subStep_ = kEnd;
        } else {
            // Raised once the whole pass is in. The release order lets a thread that reads the
            // flag with acquire see the pixels written before it.
            job_.imageChanged.store(true, std::memory_order_release);
            subStep_ = kStart;
            phase_ = kPhaseBlur;
        }
        return true;
    case kPhaseBlur:
        if (subStep_ == kStart) {
            Line(kLine103);
            Line(kPassBlur);
            // Image 2 still holds the colour from pass 1, so it is filled again with the result of
            // pass 2. The glow is not blurred and needs no copy.
            CopyImage(0, 2);
            BeginPass();
            Caption(kCaptionBlur);
            float* colour = images.GetImage(0).data();
            const float* work = images.GetImage(2).data();
            const double weight = settings.GetAABlur();
            // The worker's context goes unused here, so this phase has no BorrowFrame; the same
            // holds for the glow.
            pool_->BeginPass(firstRow_, lastRow_, left_, right_, [=](QorRenderContext&, int32_t column, int32_t row) {
                QorRenderBlur::BlurPixel(work, colour, gw, gh, column, row, weight);
            });
            subStep_ = kWalk;
        } else if (subStep_ == kWalk) {
            if (pool_->Run())
                subStep_ = kEnd;
        } else {
            job_.imageChanged.store(true, std::memory_order_release);
            subStep_ = kStart;
            phase_ = kPhasePostProcessing;
        }
        return true;
    case kPhasePostProcessing:
        if (subStep_ == kStart) {
            if (!settings.GetPostProcessing()) {
                phase_ = kPhaseFinish;
                return true;
            }
            Line(kLine103);
            Line(kPostProcessing);
            // Colour is the one image this pass writes, so it alone is copied. The glow is only
            // read and is taken straight from image 1.
            CopyImage(0, 2);
            BeginPass();
            Caption(kCaptionPostProcessing);
            float* colour = images.GetImage(0).data();
            const float* work = images.GetImage(2).data();
            const float* glow = images.GetImage(1).data();
            const QorRenderGlow::Settings glowSettings = QorRenderGlow::Settings::From(settings);
            pool_->BeginPass(firstRow_, lastRow_, left_, right_, [=](QorRenderContext&, int32_t column, int32_t row) {
                QorRenderGlow::GlowPixel(work, glow, colour, gw, gh, column, row, glowSettings);
            });
            subStep_ = kWalk;
        } else if (subStep_ == kWalk) {
            if (pool_->Run())
                subStep_ = kEnd;
        } else {
            job_.imageChanged.store(true, std::memory_order_release);
            Line(kLightFX);
            Caption(kCaptionLightFX);
            // The lights are traced and painted on this thread, with the workers idle.
            QorRenderLightEffects::RenderAll(*context_, images.GetImage(0).data(), gw, gh, [this](double fraction) {
                job_.SetProgress(fraction);
                job_.imageChanged.store(true, std::memory_order_release);
            });
            subStep_ = kStart;
            phase_ = kPhaseFinish;
        }
        return true;
    case kPhaseFinish:
        FinishFrame();
        return true;
    // phase_ is left as it is, so a further render command after the end comes straight back here
    // and renders nothing.
    default:
        job_.finished.store(true, std::memory_order_release);
        return false;
    }
}

void QorRenderThread::FinishFrame() {
    const QorRenderSettings& settings = *scene_.settings;
    const int32_t frame = job_.currentFrame.load();
    Line(kLine103);
    job_.AddLine(QorString((kFinished + std::to_string(frame)).c_str()));
    Line(kLine103);
    // The workers' counters join the frame's, which the frame end reports from.
    pool_->AddCountsTo(*context_);
    // Cleared right after the adding, or a later AddCountsTo would count the same work twice.
    pool_->ClearStatistics();
    job_.PublishFrame(context_->GetCounters());
    if (!settings.GetNoSave()) {
        const std::string name = QorRenderFrames::BuildOutputFileName(settings, frame);
        // A failed save is logged and marks the job as failed, yet the code below still moves on
        // to the next frame.
        if (!QorRenderOutput::SaveImage(name, job_.GetImages(), video_.get())) {
            const QorString reason((kSaveFailed + name).c_str());
            job_.AddLine(reason);
            job_.Fail(reason);
        }
    }
    // Compared in 64 bits: a last frame near the int32 limit must not wrap.
    const bool more = static_cast<int64_t>(frame) + frames_.by <= frames_.last;
    // The movie is finished with its last frame, not when the window closes: a render that says
    // "Done." has its file whole, whatever happens to the program afterwards.
    if (!more && settings.GetFormat() == QorImageIO::FORMAT_AVI)
        video_->Close();
    // Said once the frame's file is written, so "Done." means the file can be used.
    Caption(kCaptionDone);
    // With first frame 1, a step of 5 and last frame 12, frames 1, 6 and 11 are rendered, as 16
    // lies past the end.
    if (more) {
        job_.currentFrame.store(frame + frames_.by);
        phase_ = kPhaseSetup;
        subStep_ = kStart;
        job_.RestartFrameClock();
    } else {
        phase_ = kPhaseFinished;
    }
}
