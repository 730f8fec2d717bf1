#include "render/QorLightFXPreview.h"

#include "platform/QorWorkerThreads.h"
#include "render/QorLightFXRender.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

namespace QorLightFXPreview {

namespace {

// Rows are dealt in small runs: a run costs far more to paint than to take.
constexpr int32_t kRunRows = 4;
constexpr int32_t kMaxHelpers = 7;
constexpr const char* kHelperThread = "LightFX Preview";

struct Job {
    const QorLightFX& effects;
    double zoom;
    bool checker;
    int32_t width;
    int32_t height;
    float* image;
    std::atomic<int32_t> next{0};
};

void PaintRows(const Job& job, int32_t first, int32_t end) {
    float* point = job.image + static_cast<size_t>(first) * static_cast<size_t>(job.width) * 4;
    for (int32_t y = first; y < end; ++y) {
        for (int32_t x = 0; x < job.width; ++x, point += 4) {
            float grey = 0.0f;
            if (job.checker)
                grey = (x / kCheckerSquare + y / kCheckerSquare) % 2 == 0 ? kCheckerLight : kCheckerDark;
            point[0] = point[1] = point[2] = grey;
            point[3] = 1.0f;
        }
    }
    QorLightFXRender::RenderEffectRows(job.effects, 0.5, 0.5, 1.0, job.zoom, job.width, job.height, job.image, first,
                                       end);
}

// Takes runs of rows until none is left.
void Work(Job& job) {
    for (;;) {
        const int32_t first = job.next.fetch_add(kRunRows);
        if (first >= job.height)
            return;
        PaintRows(job, first, std::min(job.height, first + kRunRows));
    }
}

} // namespace

double ZoomFactor(int32_t index) {
    return index >= 0 && index < kZoomCount ? kZoomFactors[index] : 1.0;
}

void Render(const QorLightFX& effects, double zoom, bool checker, int32_t width, int32_t height,
            std::vector<float>& image, int32_t helpers) {
    if (width < 1 || height < 1) {
        image.clear();
        return;
    }
    image.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    Job job{effects, zoom, checker, width, height, image.data()};
    // The glow's noise makes every point costly: helpers take runs of rows beside the calling
    // thread, which works until every run is taken and then waits for those in hand. A helper that
    // starts late finds nothing left, so a busy machine costs no more than painting alone.
    const auto processors = static_cast<int32_t>(std::thread::hardware_concurrency());
    const int32_t wanted = helpers < 0 ? processors - 1 : helpers;
    const int32_t count = std::min({wanted, kMaxHelpers, (height - 1) / kRunRows});
    std::vector<std::unique_ptr<QorThread>> threads;
    for (int32_t i = 0; i < count; ++i) {
        auto thread = std::make_unique<QorThread>();
        if (!QorWorkerThreads::StartGuarded(*thread, kHelperThread, [&job] { Work(job); }))
            break;
        threads.push_back(std::move(thread));
    }
    Work(job);
    for (const std::unique_ptr<QorThread>& thread : threads)
        thread->Join();
}

} // namespace QorLightFXPreview
