#pragma once

#include "platform/QorThread.h"
#include "render/QorRenderFrames.h"

#include <cstdint>
#include <memory>

class QorIrradianceCachePass;
class QorRenderContext;
class QorRenderHost;
class QorRenderJob;
class QorReplacedFiles;
class QorRenderSettings;
class QorRenderWorkerPool;
class QorStructEnviorment;
class QorVideoFile;
class QorWorld;

// The render thread: takes the job's commands and walks the frames through their phases (set-up,
// tessellation, motion-blur vectors, global illumination, subsurface irradiance, pass 1, pass 2
// and the blur pass with anti-aliasing, the glow and the light effects with post processing,
// finish), handing the passes to a pool of workers, and writes each frame as an image file or the
// next frame of a movie.
class QorRenderThread {
public:
    // The log lines and captions, as the progress dialog shows them.
    static constexpr const char* kLine102 =
        "------------------------------------------------------------------------------------------------------";
    static constexpr const char* kLine103 =
        "-------------------------------------------------------------------------------------------------------";
    static constexpr const char* kClearLine = "CLEAR";
    static constexpr const char* kRenderingFrame = " Rendering frame: ";
    static constexpr const char* kTessellating = " Tessellating:";
    static constexpr const char* kMotionBlur = " Creating Motion Blur Vectors:";
    static constexpr const char* kGlobalIllumination = " Setting up Global Illumination:";
    static constexpr const char* kSubsurface = " Computing Subsurface Scattering Irradiance:";
    static constexpr const char* kCachePrePass = " Computing Irradiance Cache...";
    static constexpr const char* kPass1 = " Rendering Pass 1...";
    static constexpr const char* kPass2 = " Rendering Pass 2...";
    static constexpr const char* kPassBlur = " Rendering Pass Blur...";
    static constexpr const char* kPostProcessing = " Post Processing:";
    static constexpr const char* kLightFX = " Rendering LightFX...";
    static constexpr const char* kFinished = " Finished rendering frame ";
    static constexpr const char* kMovieFailed = " Failed creating AVI file: ";
    // Reasons a job fails with (QorRenderJob::GetFailure).
    static constexpr const char* kFrameFailed = "The render could not start frame ";
    static constexpr const char* kSaveFailed = "The rendered image could not be saved to ";
    static constexpr const char* kCaptionSetup = "Setup...";
    static constexpr const char* kCaptionTessellating = "Tessellating...";
    static constexpr const char* kCaptionMotionBlur = "Creating Motion Blur Vectors...";
    static constexpr const char* kCaptionGlobalIllumination = "Global Illumination...";
    static constexpr const char* kCaptionSubsurface = "Subsurface Scattering - Computing Irradiance";
    static constexpr const char* kCaptionCachePrePass = "Irradiance Cache";
    static constexpr const char* kCaptionPass1 = "Render Pass 1";
    static constexpr const char* kCaptionPass2 = "Render Pass 2";
    static constexpr const char* kCaptionBlur = "Blur Pass";
    static constexpr const char* kCaptionPostProcessing = "Post Processing...";
    static constexpr const char* kCaptionLightFX = "Rendering LightFX";
    static constexpr const char* kCaptionDone = "Done.";
    static constexpr double kMovieRate = 30.0;

    struct Scene {
        QorRenderSettings* settings = nullptr;
        QorStructEnviorment* environment = nullptr;
        QorWorld* world = nullptr;
        QorRenderHost* host = nullptr;
        // Where the frame files are noted as they are written, so that the word that asked for the
        // render can take them back; read only once the thread has ended.
        QorReplacedFiles* files = nullptr;
    };

    // threads < 1: one worker per processor.
    QorRenderThread(QorRenderJob& job, const Scene& scene, int32_t threads = 0);
    // Quits and joins.
    ~QorRenderThread();
    QorRenderThread(const QorRenderThread&) = delete;
    QorRenderThread& operator=(const QorRenderThread&) = delete;

    // Starts the thread (the job is idle with command 2) and posts the render command.
    bool Start();
    // Continues a paused job, posts quit and waits for the thread to end.
    void Quit();

private:
    void Body();
    // Job steps until the job is finished or a command arrives.
    void RunSteps();
    // One step; false once the job is finished.
    bool Step();
    void Line(const char* text);
    void Caption(const char* text);
    void BeginPass();
    void CopyImage(int from, int to);
    void FinishFrame();

    QorRenderJob& job_;
    Scene scene_;
    int32_t threads_;
    QorThread thread_;

    // Thread-local state of the phase machine.
    std::unique_ptr<QorRenderContext> context_;
    std::unique_ptr<QorRenderWorkerPool> pool_;
    std::unique_ptr<QorIrradianceCachePass> cachePass_;
    std::unique_ptr<QorVideoFile> video_;
    QorRenderFrames::Range frames_;
    int32_t phase_ = 0;
    int32_t subStep_ = 0;
    int32_t framesRendered_ = 0;
    bool frameOpen_ = false;
    int32_t firstRow_ = 0;
    int32_t lastRow_ = 0;
    int32_t left_ = 0;
    int32_t right_ = 0;
};
