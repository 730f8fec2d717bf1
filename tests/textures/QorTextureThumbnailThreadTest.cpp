// The thumbnail thread over a real resource manager with textures whose definition counts and
// records its evaluations and can hold the thread at a chosen pixel: the drawing order, stops and
// quits in the middle of a thumbnail, a change made while drawing, the wait for work, and a crash
// that ends the waits. Also the preview pixels: the lit sphere and the tile coordinate.

#include "core/QorResourceManager.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTexturePreviewPixels.h"
#include "textures/QorTextureThumbnailThread.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Job = QorTextureThumbnailJob;
constexpr int32_t kPixels = QorTexture::kPreviewSide * QorTexture::kPreviewSide;

// Counts its 2D evaluations, records their coordinates, and holds the evaluating thread at the
// gate-th evaluation (1-based) until the test opens it.
class GateDefinition : public QorTextureDefinition {
public:
    GateDefinition(QorTexture* owner, int32_t tag, std::vector<int32_t>* order, std::mutex* orderLock)
        : QorTextureDefinition(owner, 0x7F21), tag_(tag), order_(order), orderLock_(orderLock) {}

    int32_t GetDimension() const override { return 1; }
    QorColor Evaluate(double u, double v) const override {
        const int32_t n = ++count;
        if (u == 0.0 && v == 0.0 && order_ != nullptr) {
            std::lock_guard<std::mutex> guard(*orderLock_);
            order_->push_back(tag_);
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            coordinates.emplace_back(u, v);
        }
        if (n == gate.load()) {
            std::unique_lock<std::mutex> lock(lock_);
            entered = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return open; });
            open = false;
            entered = false;
            ++passes;
            changed_.notify_all();
        }
        return QorColor(0.25f, 0.5f, 0.75f, 1.0f);
    }

    void WaitEntered() const {
        std::unique_lock<std::mutex> lock(lock_);
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    // Lets the held thread go and waits until it has left the gate.
    void Open() const {
        std::unique_lock<std::mutex> lock(lock_);
        const int32_t passed = passes;
        open = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return passes != passed; });
    }
    std::pair<double, double> Coordinate(size_t i) const {
        std::lock_guard<std::mutex> guard(lock_);
        return i < coordinates.size() ? coordinates[i] : std::make_pair(-1.0, -1.0);
    }

    mutable std::atomic<int32_t> count{0};
    std::atomic<int32_t> gate{-1};
    mutable bool entered = false;
    mutable bool open = false;
    mutable int32_t passes = 0;
    mutable std::vector<std::pair<double, double>> coordinates;

private:
    int32_t tag_;
    std::vector<int32_t>* order_;
    std::mutex* orderLock_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
};

bool WaitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ThumbnailThread : public ::testing::Test {
protected:
    ~ThumbnailThread() override { thread.Quit(); }

    // A texture filed in the manager, unfiltered so that every pixel is one evaluation.
    std::pair<QorTexture*, GateDefinition*> AddTexture(int32_t tag, int32_t state = QorTexture::kPreviewNew,
                                                       int32_t gate = -1) {
        auto* texture = new QorTexture();
        auto* definition = new GateDefinition(texture, tag, &order, &orderLock);
        definition->gate.store(gate);
        texture->SetDefinition(definition);
        texture->EditFilter([](QorTextureFilter& filter) { filter.SetFilterType(QorTextureFilter::kOff); });
        texture->SetPreviewState(state);
        resources.Add(texture);
        return {texture, definition};
    }
    bool Start() {
        return thread.StartThumbnailThread(this, &resources, [this] { return crashed.load(); });
    }
    static bool Grey(const QorTexture& texture) {
        std::vector<uint8_t> bytes(QorTexture::kPreviewBytes);
        texture.GetPreview(bytes.data());
        for (uint8_t b : bytes)
            if (b != QorTexture::kPreviewGrey)
                return false;
        return true;
    }
    // Sends the command from another thread while the drawing thread is held at its gate, lets
    // the gate go once the command is written, and waits for the sender.
    void SendWhileHeld(const GateDefinition& definition, const std::function<void()>& send, int32_t code) {
        definition.WaitEntered();
        std::thread sender(send);
        Job* job = thread.GetJob();
        EXPECT_TRUE(WaitUntil([&] { return job == nullptr || job->command.load() == code; }));
        definition.Open();
        sender.join();
    }

    QorResourceManager resources{nullptr};
    std::vector<int32_t> order;
    std::mutex orderLock;
    std::atomic<bool> crashed{false};
    QorTextureThumbnailThread thread;
};

TEST_F(ThumbnailThread, DrawsNewTexturesBeforeChangedOnes) {
    auto [changed, changedDefinition] = AddTexture(1, QorTexture::kPreviewChanged);
    auto [fresh, freshDefinition] = AddTexture(2, QorTexture::kPreviewNew);
    auto [current, currentDefinition] = AddTexture(3, QorTexture::kPreviewCurrent);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitUntil([&] { return changed->GetPreviewState() == QorTexture::kPreviewCurrent; }));
    ASSERT_TRUE(WaitUntil([&] { return thread.TakeUpdated(); }));
    EXPECT_EQ(fresh->GetPreviewState(), QorTexture::kPreviewCurrent);
    EXPECT_EQ(current->GetPreviewState(), QorTexture::kPreviewCurrent);
    {
        std::lock_guard<std::mutex> guard(orderLock);
        EXPECT_EQ(order, (std::vector<int32_t>{2, 1}));
    }
    EXPECT_EQ(currentDefinition->count.load(), 0);
    std::array<uint32_t, kPixels> pixels{};
    changed->GetPreview(reinterpret_cast<uint8_t*>(pixels.data()));
    EXPECT_EQ(pixels[0], 0xFF3F7FBFu);
    EXPECT_EQ(pixels[kPixels - 1], 0xFF3F7FBFu);
    // With nothing left to draw it waits for work, still working.
    EXPECT_EQ(thread.GetState(), Job::kStateWorking);
}

TEST_F(ThumbnailThread, StopInTheMiddleKeepsTheOldThumbnailAndStartsOverFromTheFirstPixel) {
    auto [texture, definition] = AddTexture(1, QorTexture::kPreviewNew, 50);
    ASSERT_TRUE(Start());
    SendWhileHeld(
        *definition, [&] { thread.SendThumbnailCommand(Job::kCommandStop); }, Job::kCommandStop);
    EXPECT_TRUE(WaitUntil([&] { return thread.GetState() == Job::kStateIdle; }));
    EXPECT_EQ(definition->count.load(), 50);
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewNew);
    EXPECT_TRUE(Grey(*texture));
    EXPECT_FALSE(thread.TakeUpdated());

    thread.SendThumbnailCommand(Job::kCommandStart);
    ASSERT_TRUE(WaitUntil([&] { return texture->GetPreviewState() == QorTexture::kPreviewCurrent; }));
    EXPECT_EQ(definition->count.load(), 50 + kPixels);
    EXPECT_EQ(definition->Coordinate(50), std::make_pair(0.0, 0.0));
    EXPECT_FALSE(Grey(*texture));
}

TEST_F(ThumbnailThread, ChangeMarkWhileDrawingLeavesTheTextureChanged) {
    auto [texture, definition] = AddTexture(1, QorTexture::kPreviewNew, 50);
    ASSERT_TRUE(Start());
    definition->WaitEntered();
    // The next hold: the first pixel of the drawing that follows the finished one.
    definition->gate.store(kPixels + 1);
    texture->MarkPreviewChanged();
    definition->Open();
    definition->WaitEntered();
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewChanged);
    EXPECT_FALSE(Grey(*texture));
    EXPECT_TRUE(thread.TakeUpdated());
    definition->Open();
    EXPECT_TRUE(WaitUntil([&] { return texture->GetPreviewState() == QorTexture::kPreviewCurrent; }));
}

TEST_F(ThumbnailThread, WithoutTexturesStaysWorkingAndDrawsOneAddedLater) {
    ASSERT_TRUE(Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * Job::kPollMs));
    EXPECT_EQ(thread.GetState(), Job::kStateWorking);
    // Filing a texture pauses the reader; its owner resumes it.
    auto [texture, definition] = AddTexture(1);
    EXPECT_EQ(thread.GetState(), Job::kStateIdle);
    EXPECT_TRUE(thread.ResumeIfPaused());
    EXPECT_FALSE(thread.ResumeIfPaused());
    EXPECT_TRUE(WaitUntil([&] { return texture->GetPreviewState() == QorTexture::kPreviewCurrent; }));
    EXPECT_EQ(definition->count.load(), kPixels);
}

TEST_F(ThumbnailThread, QuitInTheMiddleEndsAfterOnePixel) {
    auto [texture, definition] = AddTexture(1, QorTexture::kPreviewNew, 50);
    ASSERT_TRUE(Start());
    SendWhileHeld(
        *definition, [&] { thread.Quit(); }, Job::kCommandQuit);
    EXPECT_EQ(thread.GetJob(), nullptr);
    EXPECT_EQ(thread.GetState(), Job::kStateEnded);
    EXPECT_EQ(definition->count.load(), 50);
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewNew);
    // Ended: commands go nowhere.
    thread.SendThumbnailCommand(Job::kCommandStart);
    EXPECT_EQ(definition->count.load(), 50);
}

TEST_F(ThumbnailThread, CrashedEngineEndsTheWaits) {
    auto [texture, definition] = AddTexture(1, QorTexture::kPreviewNew, 50);
    ASSERT_TRUE(Start());
    definition->WaitEntered();
    crashed.store(true);
    // The thread is held and never takes it: the wait ends on the crash.
    thread.SendThumbnailCommand(Job::kCommandStop);
    EXPECT_EQ(thread.GetJob()->command.load(), Job::kCommandStop);
    crashed.store(false);
    definition->Open();
    thread.Quit();
    EXPECT_EQ(definition->count.load(), 50);
}

TEST(TexturePreviewPixels, SphereCornerIsOpaqueBlack) {
    QorTexture texture;
    double x = 0, y = 0, z = 0, shade = 0;
    for (const auto& [u, v] : std::initializer_list<std::pair<double, double>>{
             {0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {0.99, 0.99}, {0.5, 0.04}}) {
        EXPECT_FALSE(QorTexturePreviewPixels::SpherePoint(u, v, 1.0, x, y, z, shade)) << u << "," << v;
        const QorColor c = QorTexturePreviewPixels::RenderSpherePixel(texture, u, v, 1.0);
        EXPECT_EQ(c.ToARGB(), 0xFF000000u);
    }
}

TEST(TexturePreviewPixels, SphereCentreLooksUpTheRotatedPointAndShades) {
    double x = 0, y = 0, z = 0, shade = 0;
    ASSERT_TRUE(QorTexturePreviewPixels::SpherePoint(0.5, 0.5, 1.0, x, y, z, shade));
    EXPECT_NEAR(shade, 0.4 + 0.6 / std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(shade, 0.7464, 1e-4);
    EXPECT_NEAR(x, 0.707 * 0.45 + 0.5, 1e-12);
    EXPECT_NEAR(y, 0.5, 1e-12);
    EXPECT_NEAR(z, 0.5 - 0.707 * 0.45, 1e-12);
    // With s = 3 each component wraps into 0..1.
    ASSERT_TRUE(QorTexturePreviewPixels::SpherePoint(0.5, 0.5, 3.0, x, y, z, shade));
    EXPECT_NEAR(x, std::fmod(0.707 * 3 * 0.45 + 0.5, 1.0), 1e-12);
    EXPECT_NEAR(z, 0.5 - 0.707 * 3 * 0.45 + 1.0, 1e-12);
}

TEST(TexturePreviewPixels, TilesStartAtMultiplesOfTheTileWidth) {
    std::vector<int32_t> starts;
    for (int32_t x = 0; x < 148; ++x)
        if (QorTexturePreviewPixels::TileCoordinate(x, 148, 3) == 0.0)
            starts.push_back(x);
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 49, 98, 147}));
    EXPECT_NEAR(QorTexturePreviewPixels::TileCoordinate(50, 148, 3), 1.0 / 49.0, 1e-12);
}

TEST(TexturePreviewPixels, PreviewNarrowerThanItsTilesEnds) {
    // 2 div 16 is 0: the tile is one pixel wide and every coordinate finite.
    for (int32_t x = 0; x < 2; ++x) {
        const double u = QorTexturePreviewPixels::TileCoordinate(x, 2, 16);
        EXPECT_TRUE(std::isfinite(u));
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
    EXPECT_EQ(QorTexturePreviewPixels::TileCoordinate(5, 100, 0), 0.05);
}

} // namespace
