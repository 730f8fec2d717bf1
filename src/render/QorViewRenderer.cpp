/*
 * Ray-traces a view into a caller's pixel buffer in bands of rows. Render starts a frame on one
 * context, lends it to a worker pool, and for each band lets the workers fill a scratch buffer
 * that the calling thread then copies out. Callbacks between bands, and the poll inside the pool's
 * Run, can end the loop early, and what was finished by then stays in the buffer.
 */
#include "render/QorViewRenderer.h"

#include "core/QorCancel.h"
#include "core/QorColor.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderJob.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderWorkerPool.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t kViewMaxRays = 4;

} // namespace

std::unique_ptr<QorRenderSettings> QorViewRenderer::MakeSettings(const QorRenderSettings& user, int32_t width,
                                                                 int32_t height, bool selectedOnly) {
    std::unique_ptr<QorRenderSettings> copy(user.Clone());
    copy->SetWidth(width);
    copy->SetHeight(height);
    copy->SetShadows(true);
    copy->SetSoftShadows(false);
    copy->SetSecondaryRays(true);
    copy->SetMaxRays(kViewMaxRays);
    copy->SetGI(false);
    copy->SetMedia(false);
    copy->SetFocusBlur(false);
    copy->SetMotionBlur(false);
    copy->SetFog(false);
    copy->SetPostProcessing(false);
    copy->SetSelectionOnly(selectedOnly);
    return copy;
}

QorViewRenderer::Bounds QorViewRenderer::ClampRectangle(const Bounds& rectangle, int32_t width, int32_t height) {
    Bounds b = rectangle;
    b.firstColumn = std::max(b.firstColumn, 0);
    b.firstRow = std::max(b.firstRow, 0);
    b.lastColumn = std::min(b.lastColumn, width - 1);
    b.lastRow = std::min(b.lastRow, height - 1);
    // The comparison includes equality, so a single column or row also counts as having no size. A
    // rectangle outside the view ends here too: columns 120 to 150 in a width of 100 become 120 to
    // 99, which gives the whole view.
    if (b.firstColumn >= b.lastColumn || b.firstRow >= b.lastRow)
        return WholeView(width, height);
    return b;
}

int32_t QorViewRenderer::ProgressPercent(int32_t row, int32_t height) {
    if (height < 1)
        return 0;
    // The product is taken in 64 bits, since row * 100 could overflow 32. Row 50 of 480 gives 5000
    // / 480 = 10.
    return static_cast<int32_t>(static_cast<int64_t>(row) * 100 / height);
}

bool QorViewRenderer::Render(const Scene& scene, const QorViewState& view, uint32_t* pixels, int32_t width,
                             int32_t height, const Bounds& bounds, const RowsDone& rowsDone,
                             const KeepGoing& keepGoing) const {
    if (pixels == nullptr || width < 1 || height < 1 || scene.settings == nullptr || scene.world == nullptr)
        return false;
    // Unlike ClampRectangle, this pulls each bound in by itself, so bounds beyond an edge shrink
    // to the last column or row. These limits keep every later index inside the buffer.
    const int32_t left = std::clamp(bounds.firstColumn, 0, width - 1);
    const int32_t right = std::clamp(bounds.lastColumn, 0, width - 1);
    const int32_t top = std::clamp(bounds.firstRow, 0, height - 1);
    const int32_t bottom = std::clamp(bounds.lastRow, 0, height - 1);

    // The view keeps its own pixels: the job carries only the command word the pool polls, the
    // progress and the statistics slots.
    QorRenderJob job(0, 0, scene.host);
    job.TakeCommand();
    QorRenderContext context(nullptr, scene.host);
    bool rendered = false;
    if (context.StartFrameForView(scene.settings, scene.environment, scene.world, view, scene.time)) {
        context.TessellateScene();
        context.SnapshotRenderCopies();
        QorCancel::Clear();
        QorRenderWorkerPool pool(job, threads_);
        // The workers borrow the context's data, so this follows tessellation and the snapshot,
        // and ReturnFrame must come before EndFrame.
        pool.BorrowFrame(context);
        const int32_t band = std::max(pool.GetThreadCount(), 1);
        // The workers write a band of their own; the caller's buffer changes only with the pool
        // idle, so the caller may paint it from inside its poll.
        const size_t span = static_cast<size_t>(width);
        std::vector<uint32_t> scratch(static_cast<size_t>(band) * span);
        const auto deliver = [&](int32_t first, int32_t last) {
            for (int32_t y = first; y <= last; ++y) {
                const uint32_t* from = scratch.data() + static_cast<size_t>(y - first) * span;
                std::copy(from + left, from + right + 1, pixels + static_cast<size_t>(y) * span + left);
            }
        };
        for (int32_t first = top; first <= bottom; first += band) {
            const int32_t last = std::min(first + band - 1, bottom);
            uint32_t* out = scratch.data();
            // The pool keeps this function and runs it on several threads, so it captures by
            // value. Each point has its own element of scratch, which is why the writes need no
            // lock.
            pool.BeginPass(first, last, left, right,
                           [out, first, span](QorRenderContext& worker, int32_t x, int32_t y) {
                               QorColor glow(0.0f, 0.0f, 0.0f, 1.0f);
                               QorColor colour = worker.RenderPixel(x - 0.5, y - 0.5, glow);
                               colour.Clamp();
                               out[static_cast<size_t>(y - first) * span + static_cast<size_t>(x)] = colour.ToARGB();
                           });
            if (!pool.Run(keepGoing)) {
                // The rows finished before the stop are kept.
                const int32_t done = job.watermark.load(std::memory_order_acquire);
                if (done >= first)
                    deliver(first, std::min(done, last));
                break;
            }
            deliver(first, last);
            if (rowsDone && !rowsDone(first, last))
                break;
            if (keepGoing && !keepGoing())
                break;
        }
        pool.AddCountsTo(context);
        pool.ReturnFrame();
        // Set after an early stop as well: true means that the frame was started, not that every
        // row was drawn.
        rendered = true;
    }
    context.EndFrame();
    return rendered;
}
