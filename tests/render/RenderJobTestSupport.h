#pragma once

// A small scene rendered through the render job and thread: two spheres on a plane under a point
// and a sky light (random sky samples, soft shadows), anti-aliased with jitter, so that any
// dependence on the thread count or on stops shows in the bytes.

#include "constructors/QorModifierCtrPlane.h"
#include "render/QorRenderJob.h"
#include "render/QorRenderThread.h"
#include "render/ShadeTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace render_job_test {

class RenderJobScene : public trace_test::TraceScene {
protected:
    void BuildScene(int32_t width = 48, int32_t height = 36) {
        Settings().SetWidth(width);
        Settings().SetHeight(height);
        Settings().SetSoftShadows(true);
        Settings().SetAAEnable(true);
        Settings().SetAAJitter(true);
        Settings().SetAAMinSamples(2);
        Settings().SetAAMaxSamples(3);
        Settings().SetAABlur(0.5);
        Settings().SetNoSave(true);
        Settings().SetSingleFrame(true);
        Sphere("Ball", -0.5, 0.6, 0.0, 0.6);
        Sphere("Clay", 0.9, 0.45, 0.4, 0.45)->SetColor(QorColor(0.9f, 0.5f, 0.3f, 1.0f));
        QorWorldNode* floor = Create("polyplane", "Floor", 0.0, 0.0, 0.0);
        auto* plane = Constructor<QorModifierCtrPlane>(floor);
        plane->width = 8.0;
        plane->depth = 8.0;
        floor->GetStack().Evaluate();
        Light("lightpoint", "Bulb", 2.5, 2.5, -1.5);
        Light("lightsky", "Sky", 0.0, 5.0, 0.0);
    }

    QorRenderThread::Scene JobScene() { return {&Settings(), &Environment(), global.GetWorld(), &host}; }

    // Waits (bounded) until the job reports every frame done.
    static bool WaitFinished(QorRenderJob& job) {
        for (int i = 0; i < 60000 && !job.finished.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return job.finished.load();
    }

    struct Result {
        std::vector<float> colour;
        std::vector<float> glow;
        QorRenderStatistics::Counters statistics{};
        std::vector<QorString> lines;
    };

    Result RenderWith(int32_t threads) {
        QorRenderJob job(Settings().GetWidth(), Settings().GetHeight(), &host);
        Result result;
        {
            QorRenderThread thread(job, JobScene(), threads);
            EXPECT_TRUE(thread.Start());
            EXPECT_TRUE(WaitFinished(job));
            thread.Quit();
        }
        result.colour = job.GetImages().GetImage(0);
        result.glow = job.GetImages().GetImage(1);
        result.statistics = job.GetStatistics();
        result.lines = job.TakeLines();
        return result;
    }
};

} // namespace render_job_test
