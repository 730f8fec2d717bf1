#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QorRenderHost;
class QorRenderSettings;
class QorStructEnviorment;
class QorViewState;
class QorWorld;

// The engine half of a quick ray-traced picture of what a view sees: one sample per pixel through
// the view record's own camera, with the expensive effects off, into the view's 32-bit pixel
// buffer. The rows are dealt to the render worker pool a band at a time (one row per worker); after
// each band the caller shows the rows and may stop the render, and while a band runs the caller's
// poll can stop it after the pixels in hand. Only tessellation prepares the frame.
class QorViewRenderer {
public:
    // First and last column and row, both included.
    struct Bounds {
        int32_t firstColumn = 0;
        int32_t firstRow = 0;
        int32_t lastColumn = 0;
        int32_t lastRow = 0;
    };
    struct Scene {
        QorRenderSettings* settings = nullptr;
        QorStructEnviorment* environment = nullptr;
        QorWorld* world = nullptr;
        QorRenderHost* host = nullptr;
        double time = 0.0;
    };
    // After each band of rows (first..last, done and written); false ends the render.
    using RowsDone = std::function<bool(int32_t firstRow, int32_t lastRow)>;
    // Asked between bands and, while a band runs, at least every
    // QorRenderWorkerPool::kPollMilliseconds; false ends the render after the pixels in hand.
    using KeepGoing = std::function<bool()>;

    // The user's settings for a view of width × height: shadows on, soft shadows off, secondary
    // rays on at most 4 deep; gi, media, focus blur, motion blur, fog and post processing off; the
    // selection-only switch as asked. Everything else (gamma among it) is the user's.
    static std::unique_ptr<QorRenderSettings> MakeSettings(const QorRenderSettings& user, int32_t width, int32_t height,
                                                           bool selectedOnly);
    // A rectangle pulled inside the view; one without width or height gives the whole view.
    static Bounds ClampRectangle(const Bounds& rectangle, int32_t width, int32_t height);
    static Bounds WholeView(int32_t width, int32_t height) { return {0, 0, width - 1, height - 1}; }
    // The status bar's percentage after a row: row / height × 100, truncated.
    static int32_t ProgressPercent(int32_t row, int32_t height);

    // threads < 1: one worker per processor.
    explicit QorViewRenderer(int32_t threads = 0) : threads_(threads) {}

    // Renders the bounds of a width × height buffer (0xAARRGGBB, rows top first) with the given
    // settings (MakeSettings' copy). Clears the Escape flag once the frame is prepared. False when
    // nothing could be rendered: no settings or world, a view type without a camera, or a camera or
    // spotlight node that is gone.
    bool Render(const Scene& scene, const QorViewState& view, uint32_t* pixels, int32_t width, int32_t height,
                const Bounds& bounds, const RowsDone& rowsDone, const KeepGoing& keepGoing = nullptr) const;

private:
    int32_t threads_;
};
