// The material preview thread's protocol over a fake renderer whose colour is a function of the
// pixel and which can hold a chosen pixel: the commands, aborts, the large preview in full and
// half size with and without the second pass, the thumbnail order, the ends and the pauses.

#include "render/PreviewTestSupport.h"

#include "core/QorReaderPause.h"
#include "core/QorResourceManager.h"
#include "render/QorMaterialPreviewRenderer.h"
#include "render/QorMaterialPreviewThread.h"
#include "shading/QorMaterial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Job = QorMaterialPreviewJob;
using preview_test::FakeRenderer;
using preview_test::FirstColour;
using preview_test::SecondColour;

// Starts the thread on a fake renderer before each test and ends it afterwards. Tests set the
// job's fields while the thread is idle, send a command, then either wait for idle or let the
// renderer hold one pixel, to look at the job in the middle of its work.
class PreviewThread : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(thread.StartPreviewThread(&resources, &renderer, [this] { return crashed.load(); }));
    }
    // The order matters. A held pixel must be released or the thread could never reach the quit
    // command, and the crashed flag must be cleared or Quit would give up waiting while the thread
    // still runs.
    void TearDown() override {
        renderer.Release();
        crashed = false;
        thread.Quit();
        EXPECT_EQ(thread.GetPreviewState(), Job::kStateEnded);
    }

    // The state is set before the material is added, so the thread never meets it in the manager
    // with another one.
    QorMaterial* AddMaterial(int32_t state) {
        auto* material = new QorMaterial();
        material->SetPreviewState(state);
        resources.Add(material);
        return material;
    }
    // Until the thread is idle with no command waiting; false after 20 s.
    bool WaitIdle() {
        for (int i = 0; i < 20000; ++i) {
            // Both conditions are needed. The state still reads idle just after a command is sent,
            // and the command is already taken while the thread works on it.
            if (thread.GetJob().command.load() == Job::kCommandNone && thread.GetPreviewState() == Job::kStateIdle)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Until the command word holds the command (a sender on another thread has written it).
    bool WaitCommand(int32_t command) {
        for (int i = 0; i < 20000; ++i) {
            if (thread.GetJob().command.load() == command)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::vector<uint32_t> Image() {
        // The preview thread writes the image under the same lock, so a copy taken here cannot mix
        // with a write in progress.
        std::lock_guard<std::mutex> guard(thread.GetJob().imageLock);
        return thread.GetJob().image;
    }
    static uint32_t ThumbnailPixel(const QorMaterial& material, int x, int y) {
        uint32_t p = 0;
        // Thumbnails are 89 pixels wide with four bytes a pixel. Pixel 88, 3 is number 3 * 89 + 88
        // = 355 and starts at byte 1420. Copying the bytes avoids reading the buffer through a
        // pointer of another type.
        std::memcpy(&p, material.GetPreview().data() + static_cast<size_t>(y * 89 + x) * 4, 4);
        return p;
    }

    // The manager, the renderer and the flag come before the thread that uses them, so they are
    // destroyed after it.
    QorResourceManager resources{nullptr};
    FakeRenderer renderer;
    std::atomic<bool> crashed{false};
    QorMaterialPreviewThread thread;
};

TEST(MaterialPreviewPacking, ClampsAndTruncates) {
    struct Case {
        QorColor colour;
        uint32_t packed;
    };
    // Alpha is the top byte, then red, green and blue. Fractions are cut, not rounded: 0.5 * 255 =
    // 127.5 gives 7F, 0.25 gives 63.75 and 3F, 0.999 gives 254.7 and FE. The values 2 and -1 are
    // clamped to FF and 00.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, 0xFF000000u},
        {{1.0f, 0.5f, 0.25f, 1.0f}, 0xFFFF7F3Fu},
        {{2.0f, -1.0f, 0.999f, 0.0f}, 0x00FF00FEu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorMaterialPreviewThread::PackColour(c.colour), c.packed);
}

// Without a started thread nobody would ever take a command, so sending one must return at once
// and leave the command word empty.
TEST(MaterialPreviewNoThread, CommandsDoNothingAndTheStateReadsEnded) {
    QorMaterialPreviewThread thread;
    thread.SendPreviewCommand(Job::kCommandStale);
    EXPECT_EQ(thread.GetPreviewState(), Job::kStateEnded);
    EXPECT_EQ(thread.GetJob().command.load(), Job::kCommandNone);
}

TEST_F(PreviewThread, IdleAndStopLeaveItIdleAndQuitEndsIt) {
    for (int32_t command : {Job::kCommandNone, Job::kCommandStop}) {
        thread.SendPreviewCommand(command);
        EXPECT_TRUE(WaitIdle()) << command;
    }
    // Sent as a plain command instead of through Quit, so the test itself polls for the end.
    thread.SendPreviewCommand(Job::kCommandQuit);
    for (int i = 0; i < 20000 && thread.GetPreviewState() != Job::kStateEnded; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(thread.GetPreviewState(), Job::kStateEnded);
    // Dropped without waiting.
    thread.SendPreviewCommand(Job::kCommandStale);
    EXPECT_TRUE(renderer.prepared.empty());
}

TEST_F(PreviewThread, LargePreviewThenTheStaleThumbnails) {
    QorMaterial* stale = AddMaterial(1);
    // The size and the material are read when the large job starts, so they are set before the
    // command goes out.
    thread.GetJob().imageWidth = 6;
    thread.GetJob().imageHeight = 4;
    // No material has this id. The fake renderer only records what it was asked to prepare, which
    // makes the large preview easy to tell from the thumbnail.
    thread.SetPreviewMaterial(77);
    thread.SendPreviewCommand(Job::kCommandLarge);
    ASSERT_TRUE(WaitIdle());
    const std::vector<uint32_t> image = Image();
    ASSERT_EQ(image.size(), 24u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(image[static_cast<size_t>(y * 6 + x)], QorMaterialPreviewThread::PackColour(FirstColour(x, y)));
    EXPECT_TRUE(thread.GetJob().imageReady.load());
    // Progress returns to 0 once the image is complete, so 0 together with imageReady means
    // finished.
    EXPECT_EQ(thread.GetJob().progress.load(), 0);
    // The thumbnails followed without a further command.
    EXPECT_EQ(stale->GetPreviewState(), 2);
    EXPECT_EQ(renderer.PreparedIds(), (std::vector<int32_t>{77, stale->GetId()}));
    EXPECT_EQ(renderer.prepared[1].width, 89);
    EXPECT_EQ(ThumbnailPixel(*stale, 88, 3), QorMaterialPreviewThread::PackColour(FirstColour(88, 3)));
    EXPECT_TRUE(thread.GetJob().thumbnailsChanged.load());
}

TEST_F(PreviewThread, HalfSizeRendersAQuarterAndFillsBlocks) {
    struct Case {
        int32_t width, height;
    };
    // The even size halves exactly to 100 by 75. The odd one gives 4 by 3, so 12 pixels are
    // rendered for an image of 63.
    for (const Case c : {Case{200, 150}, Case{9, 7}}) {
        renderer.prepared.clear();
        renderer.pixels = 0;
        // A stop first makes sure that the thread is not reading the job while its size is
        // changed.
        thread.SendPreviewCommand(Job::kCommandStop);
        thread.GetJob().imageWidth = c.width;
        thread.GetJob().imageHeight = c.height;
        thread.GetJob().halfSize = true;
        thread.SendPreviewCommand(Job::kCommandLarge);
        ASSERT_TRUE(WaitIdle());
        const int32_t w = c.width / 2;
        const int32_t h = c.height / 2;
        ASSERT_EQ(renderer.prepared.size(), 1u);
        EXPECT_EQ(renderer.prepared[0].width, w);
        EXPECT_EQ(renderer.prepared[0].height, h);
        EXPECT_EQ(renderer.pixels.load(), w * h);
        const std::vector<uint32_t> image = Image();
        ASSERT_EQ(image.size(), static_cast<size_t>(c.width * c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // An odd last column or row copies its neighbour.
                const int sx = std::min(x, 2 * w - 1) / 2;
                const int sy = std::min(y, 2 * h - 1) / 2;
                ASSERT_EQ(image[static_cast<size_t>(y * c.width + x)],
                          QorMaterialPreviewThread::PackColour(FirstColour(sx, sy)))
                    << c.width << " " << x << "," << y;
            }
    }
}

TEST_F(PreviewThread, AntiAliasingShowsTheFirstPassAtProgress500) {
    thread.GetJob().imageWidth = 4;
    thread.GetJob().imageHeight = 4;
    thread.GetJob().antiAliasing = true;
    // The first pixel of the second pass's second row: its first row is reported.
    renderer.refineHoldAt = 5;
    thread.SendPreviewCommand(Job::kCommandLarge);
    ASSERT_TRUE(renderer.WaitHolding());
    EXPECT_TRUE(thread.GetJob().imageReady.load());
    EXPECT_EQ(thread.GetJob().progress.load(), 500);
    // The image can be read while the pixel is held, so the lock is not kept during rendering.
    const std::vector<uint32_t> shown = Image();
    ASSERT_EQ(shown.size(), 16u);
    // Index 5 is pixel 1, 1, in the row that the second pass has not finished, so it still has the
    // first pass's colour.
    EXPECT_EQ(shown[5], QorMaterialPreviewThread::PackColour(FirstColour(1, 1)));
    renderer.Release();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Image()[5], QorMaterialPreviewThread::PackColour(SecondColour(1, 1)));
    EXPECT_TRUE(renderer.firstPassSeen.load());
    EXPECT_EQ(renderer.refined.load(), 16);
}

// The materials are added in mixed order, so the expected list can come only from sorting by
// state: never rendered first, then stale ones as added. Current and hidden ones are left out.
TEST_F(PreviewThread, StaleThumbnailsNeverRenderedFirstThenStaleInManagerOrder) {
    QorMaterial* current = AddMaterial(2);
    QorMaterial* staleA = AddMaterial(1);
    QorMaterial* fresh = AddMaterial(0);
    QorMaterial* staleB = AddMaterial(1);
    auto* hidden = new QorMaterial();
    hidden->SetHidden(true);
    resources.Add(hidden);
    thread.SendPreviewCommand(Job::kCommandStale);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(renderer.PreparedIds(), (std::vector<int32_t>{fresh->GetId(), staleA->GetId(), staleB->GetId()}));
    for (const QorMaterial* m : {current, staleA, fresh, staleB})
        EXPECT_EQ(m->GetPreviewState(), 2);
    EXPECT_EQ(hidden->GetPreviewState(), 0);
}

TEST_F(PreviewThread, AStopDuringTheThumbnailsLeavesThatMaterialStale) {
    QorMaterial* first = AddMaterial(0);
    QorMaterial* second = AddMaterial(0);
    renderer.holdAt = 10;
    thread.SendPreviewCommand(Job::kCommandStale);
    ASSERT_TRUE(renderer.WaitHolding());
    // Sending a stop blocks until the thread has obeyed, and the thread is held, so the sender
    // runs beside this one.
    std::thread stopper([&] { thread.SendPreviewCommand(Job::kCommandStop); });
    // The release must wait for the stop to be written, or the renderer could go past pixel 10
    // before it sees the command.
    EXPECT_TRUE(WaitCommand(Job::kCommandStop));
    renderer.Release();
    stopper.join();
    ASSERT_TRUE(WaitIdle());
    // Aborted after the held pixel.
    EXPECT_EQ(renderer.pixels.load(), 10);
    EXPECT_EQ(first->GetPreviewState(), 0);
    EXPECT_EQ(second->GetPreviewState(), 0);
    // An aborted thumbnail keeps its old state, so an ordinary stale command picks it up again and
    // renders it from the start.
    thread.SendPreviewCommand(Job::kCommandStale);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(first->GetPreviewState(), 2);
    EXPECT_EQ(second->GetPreviewState(), 2);
}

TEST_F(PreviewThread, OneThumbnailThenTheOthersAndADeletedOneIsSkipped) {
    QorMaterial* other = AddMaterial(0);
    QorMaterial* wanted = AddMaterial(0);
    // The second material is chosen, so its place at the head of the list is due to the command
    // and not to the manager's order.
    thread.SetPreviewMaterial(wanted->GetId());
    thread.SendPreviewCommand(Job::kCommandThumbnail);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(renderer.PreparedIds(), (std::vector<int32_t>{wanted->GetId(), other->GetId()}));

    renderer.prepared.clear();
    other->SetPreviewState(1);
    // No material has this id, as after a deletion. The job passes over it and goes on to the
    // stale one.
    thread.SetPreviewMaterial(9999);
    thread.SendPreviewCommand(Job::kCommandThumbnail);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(renderer.PreparedIds(), (std::vector<int32_t>{other->GetId()}));
}

TEST_F(PreviewThread, ClosingDuringAJobEndsAfterThePixel) {
    AddMaterial(0);
    renderer.holdAt = 3;
    thread.SendPreviewCommand(Job::kCommandStale);
    ASSERT_TRUE(renderer.WaitHolding());
    // Quit waits for the thread to end, so it runs on a thread of its own while the pixel is held.
    std::thread closer([&] { thread.Quit(); });
    EXPECT_TRUE(WaitCommand(Job::kCommandQuit));
    renderer.Release();
    closer.join();
    EXPECT_EQ(thread.GetPreviewState(), Job::kStateEnded);
    EXPECT_EQ(renderer.pixels.load(), 3);
}

TEST_F(PreviewThread, ACrashedBusyWordEndsEveryWait) {
    AddMaterial(0);
    renderer.holdAt = 2;
    thread.SendPreviewCommand(Job::kCommandStale);
    ASSERT_TRUE(renderer.WaitHolding());
    // The predicate given to the thread at the start reads this flag, so the next wait gives up
    // instead of running for ever.
    crashed = true;
    // The thread is held and never takes it: only the crashed word ends the wait.
    thread.SendPreviewCommand(Job::kCommandStop);
    EXPECT_EQ(thread.GetJob().command.load(), Job::kCommandStop);
    EXPECT_EQ(thread.GetPreviewState(), Job::kStateBusy);
}

TEST_F(PreviewThread, AWriterWaitsUntilTheThreadHasStoppedAndItResumesAfter) {
    QorMaterial* first = AddMaterial(0);
    renderer.holdAt = 5;
    thread.SendPreviewCommand(Job::kCommandStale);
    ASSERT_TRUE(renderer.WaitHolding());
    const int64_t pauses = QorReaderPause::GetPauseCount();
    std::atomic<bool> added{false};
    // Adding a resource pauses the preview thread first. It runs on a separate thread, because it
    // returns only after the pixel below is released.
    std::thread writer([&] {
        resources.Add(new QorMaterial());
        added = true;
    });
    // It cannot have filed anything while a pixel is being rendered.
    EXPECT_TRUE(WaitCommand(Job::kCommandStop));
    // Long enough for an Add that did not wait to finish and set the flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(added.load());
    renderer.Release();
    writer.join();
    EXPECT_GT(QorReaderPause::GetPauseCount(), pauses);
    // The pause broke the thumbnail off, so the material still counts as never rendered.
    EXPECT_EQ(first->GetPreviewState(), 0);
    ASSERT_TRUE(WaitIdle());
    // The pause leaves the thread idle until someone resumes it. This call reports that there was
    // a pause and sets the thumbnails going again, for the interrupted material and the one just
    // added.
    EXPECT_TRUE(thread.ResumeIfPaused());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(resources.GetCount(QorResource::kMaterial, false), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(
            static_cast<QorMaterial*>(resources.GetByType(QorResource::kMaterial, i, false, false))->GetPreviewState(),
            2);
    // The pause has been used up by the first call, so a second one finds nothing to resume.
    EXPECT_FALSE(thread.ResumeIfPaused());
}

} // namespace
