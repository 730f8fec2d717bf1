#pragma once

#include "core/QorString.h"
#include "render/QorRenderThread.h"

#include <cstdint>
#include <functional>

class QorRenderJob;

// A render without a window: the job and its thread run every frame to its files while the
// calling thread waits, handing on the log lines as they come.
namespace QorRenderHeadless {

using LineHandler = std::function<void(const QorString& line)>;

// Reasons a render without a window ends without its images.
constexpr const char* kNoSettings = "There are no render settings.";
constexpr const char* kNoImageMemory = "There is not enough memory for an image of the render size.";
constexpr const char* kThreadFailed = "The render thread could not be started.";
constexpr const char* kNotFinished = "The render ended before its last frame.";

// True when every frame was rendered and saved. threads < 1: one worker per processor. The job,
// when given, must have the settings' size and is left with the last frame's images and
// statistics. On failure the reason, when asked for, names what went wrong.
bool Render(const QorRenderThread::Scene& scene, int32_t threads, const LineHandler& lines, QorRenderJob* job = nullptr,
            QorString* reason = nullptr);

} // namespace QorRenderHeadless
