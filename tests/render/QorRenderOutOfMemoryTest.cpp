#include "RenderJobTestSupport.h"

#include "platform/QorMemoryRoom.h"
#include "support/AddressLimit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using render_job_test::RenderJobScene;

// The render scene with its floor a plane of two million triangles: what the frame's set-up builds
// from it (the render meshes and their tree) is far more than the room left to the job.
class QorRenderOutOfMemoryDeathTest : public RenderJobScene, protected vantor_test::ChildChecks {
protected:
    void BuildLargeScene() {
        BuildScene(24, 18);
        QorWorldNode* floor = global.GetWorld()->FindNodeByName(QorString("Floor"), false);
        auto* plane = Constructor<QorModifierCtrPlane>(floor);
        plane->widthSegments = 1000;
        plane->depthSegments = 1000;
        floor->GetStack().Evaluate();
    }

    // Renders the scene on the render thread and its two workers; whether the job finished.
    bool Render(QorRenderJob& job) {
        QorRenderThread thread(job, JobScene(), 2);
        const bool started = thread.Start();
        const bool finished = started && WaitFinished(job);
        thread.Quit();
        return finished;
    }
};

// A render that runs out of memory on its thread ends its job there: the job finishes with the
// memory text as its last line and its failure, the threads end when asked, and nothing reaches
// the crash handler. With the memory back, the same scene renders.
TEST_F(QorRenderOutOfMemoryDeathTest, AJobThatRunsOutEndsWithTheTextAndTheNextRenders) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BuildLargeScene();
    EXPECT_EXIT(
        {
            stage_ = "out of memory";
            {
                QorRenderJob job(Settings().GetWidth(), Settings().GetHeight(), &host);
                vantor_test::LimitAddressHeadroom(rlim_t{96} << 20);
                const bool finished = Render(job);
                vantor_test::LiftAddressLimit();
                Expect(finished, "the job did not finish");
                Expect(job.outOfMemory.load(), "the job did not run out of memory");
                Expect(job.failed.load() && job.GetFailure() == QorString(QorMemoryRoom::kNoMemory),
                       "the job's failure is \"" + job.GetFailure().ToStdString() + "\"");
                const std::vector<QorString> lines = job.TakeLines();
                Expect(!lines.empty() && lines.back() == QorString(QorMemoryRoom::kNoMemory),
                       "the log does not end with the memory text");
            }
            stage_ = "with memory";
            QorRenderJob job(Settings().GetWidth(), Settings().GetHeight(), &host);
            Expect(Render(job), "the next job did not finish");
            Expect(!job.failed.load() && !job.outOfMemory.load(), "the next job failed");
            std::exit(ok_ ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
