#pragma once

// A material preview renderer that needs no scene: the colour is a function of the pixel, and a
// gate can hold a chosen pixel until the test releases it.

#include "render/QorMaterialPreviewRenderer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace preview_test {

inline QorColor FirstColour(double x, double y) {
    return QorColor(static_cast<float>(x) / 255.0f, static_cast<float>(y) / 255.0f, 0.5f, 1.0f);
}
inline QorColor SecondColour(int32_t x, int32_t y) {
    return QorColor(static_cast<float>(y) / 255.0f, static_cast<float>(x) / 255.0f, 0.25f, 1.0f);
}

// A renderer that needs no scene. A gate holds the first pass's pixel number holdAt (counted from
// 1), or the second pass's refineHoldAt, until it is released.
class FakeRenderer : public QorMaterialPreviewRenderer {
public:
    bool Prepare(int32_t width, int32_t height, int32_t materialId) override {
        std::lock_guard<std::mutex> guard(lock_);
        prepared.push_back({width, height, materialId});
        return true;
    }
    QorColor RenderPixel(double x, double y) override {
        Gate(++pixels == holdAt);
        return FirstColour(x, y);
    }
    QorColor RefinePixel(int32_t x, int32_t y, int32_t width, int32_t height, const float* colours) override {
        // The second pass sees the packed first-pass colours.
        const float* own = colours + static_cast<size_t>(y * width + x) * 4;
        firstPassSeen = firstPassSeen && own[0] == static_cast<float>(x) / 255.0f && width > 0 && height > 0;
        Gate(++refined == refineHoldAt);
        return SecondColour(x, y);
    }

    // Waits until the gate holds a pixel.
    bool WaitHolding() {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return holding_; });
    }
    void Release() {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<int32_t> PreparedIds() {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<int32_t> ids;
        for (const Prepared& p : prepared)
            ids.push_back(p.materialId);
        return ids;
    }

    struct Prepared {
        int32_t width, height, materialId;
    };
    std::vector<Prepared> prepared;
    std::atomic<int> pixels{0};
    std::atomic<int> refined{0};
    std::atomic<int> holdAt{-1};
    std::atomic<int> refineHoldAt{-1};
    std::atomic<bool> firstPassSeen{true};

private:
    void Gate(bool hold) {
        if (!hold)
            return;
        std::unique_lock<std::mutex> lock(lock_);
        holding_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
        holding_ = false;
    }

    std::mutex lock_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool released_ = false;
};

} // namespace preview_test
