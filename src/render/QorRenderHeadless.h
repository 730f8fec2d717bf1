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

// True when every frame was rendered. threads < 1: one worker per processor. The job, when given,
// must have the settings' size and is left with the last frame's images and statistics.
bool Render(const QorRenderThread::Scene& scene, int32_t threads, const LineHandler& lines,
            QorRenderJob* job = nullptr);

} // namespace QorRenderHeadless
