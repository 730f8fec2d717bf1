// The material preview thread's large preview, cut short while it renders (a writer pausing the
// thread, a page's stop, the selector's thumbnail): it stays asked for and is rendered whole, for the
// material it was asked for, before the stale thumbnails.

#include "render/PreviewTestSupport.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "render/QorMaterialPreviewRenderer.h"
#include "render/QorMaterialPreviewThread.h"
#include "shading/QorMaterial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Job = QorMaterialPreviewJob;
using preview_test::FakeRenderer;
using preview_test::FirstColour;

// One thread over its own resources and a fake renderer, as the shading editor runs it.
struct LargePreviewRig {
    LargePreviewRig() { started = thread.StartPreviewThread(&resources, &renderer); }
    ~LargePreviewRig() {
        renderer.Release();
        thread.Quit();
    }
    // Until the thread is idle with no command waiting; false after 20 s.
    bool WaitIdle() {
        for (int i = 0; i < 20000; ++i) {
            if (thread.GetJob().command.load() == Job::kCommandNone && thread.GetPreviewState() == Job::kStateIdle)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool WaitCommand(int32_t command) {
        for (int i = 0; i < 20000; ++i) {
            if (thread.GetJob().command.load() == command)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The large preview holds every first-pass colour of its 6 × 4 pixels.
    bool ShowsTheWholeLargePreview() {
        std::lock_guard<std::mutex> guard(thread.GetJob().imageLock);
        const std::vector<uint32_t>& image = thread.GetJob().image;
        if (image.size() != 24u)
            return false;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                if (image[static_cast<size_t>(y * 6 + x)] != QorMaterialPreviewThread::PackColour(FirstColour(x, y)))
                    return false;
        return true;
    }

    QorResourceManager resources{nullptr};
    FakeRenderer renderer;
    QorMaterialPreviewThread thread;
    bool started = false;
};

// Fault: a large preview stopped while it rendered was forgotten: the host's resume and the tab
// rule ask only for the stale thumbnails, so the Material Editor kept an older picture for good.
TEST(LargePreviewKept, ALargePreviewCutShortIsRenderedWholeBeforeTheThumbnails) {
    const struct Case {
        const char* cut;
        // Cuts the held large preview short from another thread, as its sender does; the other
        // material is a current thumbnail of the scene.
        std::function<void(LargePreviewRig&, int32_t other)> interrupt;
        int32_t interruptCommand;
        // What comes after, on this thread.
        std::function<void(LargePreviewRig&)> after;
        // The materials prepared, the large one 77; -1 stands for a material the writer added.
        std::vector<int32_t> prepared;
    } cases[] = {
        {"a writer's pause, then the host's resume",
         [](LargePreviewRig& rig, int32_t) { rig.resources.Add(new QorMaterial()); },
         Job::kCommandStop,
         [](LargePreviewRig& rig) { EXPECT_TRUE(rig.thread.ResumeIfPaused()); },
         {77, 77, -1}},
        {"a page's stop, then the stale thumbnails of a material page",
         [](LargePreviewRig& rig, int32_t) { rig.thread.SendPreviewCommand(Job::kCommandStop); },
         Job::kCommandStop,
         [](LargePreviewRig& rig) { rig.thread.SendPreviewCommand(Job::kCommandStale); },
         {77, 77}},
        {"the selector's thumbnail of another material",
         [](LargePreviewRig& rig, int32_t other) {
             rig.thread.SetPreviewMaterial(other);
             rig.thread.SendPreviewCommand(Job::kCommandThumbnail);
         },
         Job::kCommandThumbnail,
         [](LargePreviewRig&) {},
         {77, 0, 77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        LargePreviewRig rig;
        ASSERT_TRUE(rig.started);
        auto* other = new QorMaterial();
        other->SetPreviewState(2);
        rig.resources.Add(other);
        rig.renderer.holdAt = 3;
        rig.thread.GetJob().imageWidth = 6;
        rig.thread.GetJob().imageHeight = 4;
        rig.thread.SetPreviewMaterial(77);
        rig.thread.SendPreviewCommand(Job::kCommandLarge);
        ASSERT_TRUE(rig.renderer.WaitHolding());
        std::thread sender([&] { c.interrupt(rig, other->GetId()); });
        const bool interrupted = rig.WaitCommand(c.interruptCommand);
        rig.renderer.Release();
        sender.join();
        ASSERT_TRUE(interrupted);
        c.after(rig);
        ASSERT_TRUE(rig.WaitIdle());
        EXPECT_TRUE(rig.ShowsTheWholeLargePreview());
        EXPECT_TRUE(rig.thread.GetJob().imageReady.load());
        std::vector<int32_t> expected = c.prepared;
        for (int32_t& id : expected) {
            if (id == 0)
                id = other->GetId();
            else if (id == -1)
                id = rig.resources.GetByType(QorResource::kMaterial, 1, false, false)->GetId();
        }
        EXPECT_EQ(rig.renderer.PreparedIds(), expected);
        // Shown whole, it is not asked for again.
        const size_t before = rig.renderer.PreparedIds().size();
        rig.thread.SendPreviewCommand(Job::kCommandStale);
        ASSERT_TRUE(rig.WaitIdle());
        EXPECT_EQ(rig.renderer.PreparedIds().size(), before);
    }
}

} // namespace
