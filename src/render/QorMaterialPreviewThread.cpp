/*
 * Runs the preview thread's command loop and the host's side of it. The host writes a command and
 * waits until the thread swaps it back to none; each rendered pixel ends with a look at that same
 * word, so a new command cuts the running job short. Large previews and thumbnails share one
 * renderer of one or two passes and differ in where the pixels go. Both chain a stale command when
 * they end, so the thread works through outdated thumbnails until none is left or a command comes.
 * Counters of large previews asked and shown let an interrupted one be taken up again.
 */
#include "render/QorMaterialPreviewThread.h"

#include "core/QorResourceManager.h"
#include "platform/QorWorkerThreads.h"
#include "render/QorMaterialPreviewRenderer.h"
#include "shading/QorMaterial.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace {

using Job = QorMaterialPreviewJob;

// Takes the command the loop saw; false when another was written in between.
bool Take(Job& job, int32_t seen) {
    // On a mismatch just the local copy of seen changes, and the newer command stays for the next
    // round of the loop. A plain store of none would wipe out a quit written after the loop's
    // load.
    return job.command.compare_exchange_strong(seen, Job::kCommandNone);
}

// After a large preview or one thumbnail the stale thumbnails follow, unless a command came.
void ChainStale(Job& job) {
    int32_t none = Job::kCommandNone;
    job.command.compare_exchange_strong(none, Job::kCommandStale);
}

// The running job's own command went back to none when it was taken, so whatever stands here now
// is newer, even if it is of the same kind.
bool Aborted(const Job& job) {
    return job.command.load() != Job::kCommandNone;
}

// Splits 0xAARRGGBB into red, green, blue and alpha from 0 to 1: 0xFF804000 becomes 0.502, 0.251,
// 0 and 1.
void Unpack(uint32_t pixel, float* to) {
    to[0] = static_cast<float>((pixel >> 16) & 0xFF) / 255.0f;
    to[1] = static_cast<float>((pixel >> 8) & 0xFF) / 255.0f;
    to[2] = static_cast<float>(pixel & 0xFF) / 255.0f;
    to[3] = static_cast<float>((pixel >> 24) & 0xFF) / 255.0f;
}

// One pass over width × height pixels; put(x, y, pixel) stores it. False when a command aborted it.
template <typename Pixel, typename Put, typename Row>
bool RunPass(Job& job, int32_t width, int32_t height, Pixel pixel, Put put, Row row) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The pixel is stored before the command is looked at, so within a pass a command
            // waits for one pixel at the longest. An abort seen after the very last pixel still
            // counts as one, and row is not called for that row.
            put(x, y, QorMaterialPreviewThread::PackColour(pixel(x, y)));
            if (Aborted(job))
                return false;
        }
        row(y);
    }
    return true;
}

// The first pass, then with anti-aliasing the second from the packed first-pass colours. shown
// is called with the first-pass image before the second pass runs.
template <typename Shown>
bool RenderImage(Job& job, int32_t width, int32_t height, std::vector<uint32_t>& pixels, int32_t stride, int32_t scale,
                 Shown shown, bool reportProgress) {
    QorMaterialPreviewRenderer& renderer = *job.renderer;
    // Writes one rendered pixel as a block of scale × scale; stride is the full image's width.
    // With scale 2 and stride 101, pixel (3, 1) fills indices 208, 209, 309 and 310.
    const auto put = [&](int32_t x, int32_t y, uint32_t c) {
        for (int32_t dy = 0; dy < scale; ++dy)
            for (int32_t dx = 0; dx < scale; ++dx)
                pixels[static_cast<size_t>((y * scale + dy) * stride + x * scale + dx)] = c;
    };
    // With a second pass to come the first one gets half the range: row 50 of 100 reports 250 with
    // anti-aliasing and 500 without. The second pass starts from 500, so its row 50 reports 750.
    const int32_t firstShare = job.antiAliasing ? Job::kProgressMax / 2 : Job::kProgressMax;
    const auto firstRow = [&](int32_t y) {
        if (!reportProgress)
            return;
        job.progress.store(y * firstShare / height);
        job.progressChanged.store(true);
    };
    if (!RunPass(
            job, width, height, [&](int32_t x, int32_t y) { return renderer.RenderPixel(x, y); }, put, firstRow))
        return false;
    if (!job.antiAliasing)
        return true;
    // The picture is complete here, if still rough. It stays shown when the second pass is
    // aborted, but the false returned then keeps the caller from counting the job as done.
    shown();
    // The second pass overwrites pixels as it goes, so it reads from this copy; otherwise later
    // pixels would be refined from neighbours already refined. One sample is taken from each
    // block, at its top left.
    std::vector<float> colours(static_cast<size_t>(width) * height * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            Unpack(pixels[static_cast<size_t>(y * scale * stride + x * scale)],
                   &colours[static_cast<size_t>(y * width + x) * 4]);
    const auto secondRow = [&](int32_t y) {
        if (!reportProgress)
            return;
        job.progress.store(Job::kProgressMax / 2 + y * (Job::kProgressMax / 2) / height);
        job.progressChanged.store(true);
    };
    return RunPass(
        job, width, height,
        [&](int32_t x, int32_t y) { return renderer.RefinePixel(x, y, width, height, colours.data()); }, put,
        secondRow);
}

// In half size an odd last column or row is not rendered: it copies its neighbour.
void FillOddEdges(std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    // Columns come first, so the corner is filled too: at 5 × 3, column 4 copies column 3, then
    // row 2 copies row 1 with its last pixel already set.
    if (width >= 2 && width % 2 != 0)
        for (int32_t y = 0; y < height; ++y)
            pixels[static_cast<size_t>(y * width + width - 1)] = pixels[static_cast<size_t>(y * width + width - 2)];
    if (height >= 2 && height % 2 != 0)
        std::copy_n(pixels.begin() + static_cast<ptrdiff_t>((height - 2) * width), width,
                    pixels.begin() + static_cast<ptrdiff_t>((height - 1) * width));
}

// Takes the pixels by value: after the first pass a copy goes out while the second works on in the
// original, and at the end the buffer is moved in. The edges are filled before the lock is taken,
// so the host waits just for the exchange of vectors. imageReady is set last, so a host that sees
// it finds the new image in place.
void Show(Job& job, std::vector<uint32_t> pixels, bool halfSize) {
    if (halfSize)
        FillOddEdges(pixels, job.imageWidth, job.imageHeight);
    {
        std::lock_guard<std::mutex> guard(job.imageLock);
        job.image = std::move(pixels);
    }
    job.imageReady.store(true);
}

bool LargeDue(const Job& job) {
    return job.largeAsked.load() != job.largeShown.load();
}

void RunLargePreview(Job& job) {
    // Read before the material id, while SendPreviewCommand stores them the other way round: a
    // count seen here has its material in place. A request arriving during the render leaves
    // largeAsked ahead of this value, so it stays due.
    const uint32_t asked = job.largeAsked.load();
    const int32_t fullWidth = std::max(job.imageWidth, 0);
    const int32_t fullHeight = std::max(job.imageHeight, 0);
    const int32_t scale = job.halfSize ? 2 : 1;
    // Half size rounds down: 101 × 75 renders 50 × 37 pixels, whose blocks cover 100 × 74, and
    // Show fills the rest. A side of 1 becomes 0 and nothing is rendered.
    const int32_t width = fullWidth / scale;
    const int32_t height = fullHeight / scale;
    if (job.renderer != nullptr && width > 0 && height > 0 &&
        job.renderer->Prepare(width, height, job.largeMaterialId.load()) && !Aborted(job)) {
        std::vector<uint32_t> pixels(static_cast<size_t>(fullWidth) * fullHeight, 0xFF000000u);
        const bool done = RenderImage(
            job, width, height, pixels, fullWidth, scale, [&] { Show(job, pixels, job.halfSize); }, true);
        if (done) {
            Show(job, std::move(pixels), job.halfSize);
            job.largeShown.store(asked);
        }
    } else if (!Aborted(job)) {
        // Nothing to render (no size, or the scene refused): asking again would change nothing.
        job.largeShown.store(asked);
    }
    // Done, refused or aborted, the progress returns to 0; the rows alone never report the full
    // value.
    job.progress.store(0);
    job.progressChanged.store(true);
    ChainStale(job);
}

// Renders the material's thumbnail into it; false when a command aborted it.
bool RenderThumbnail(Job& job, QorMaterial& material, std::vector<uint32_t>& pixels) {
    constexpr int32_t side = Job::kThumbnailSide;
    // A refusal by Prepare returns false as well. RunStale then stops, where going on would pick
    // the same material again and again.
    if (!job.renderer->Prepare(side, side, material.GetId()) || Aborted(job))
        return false;
    const bool done = RenderImage(
        job, side, side, pixels, side, 1,
        [&] {
            QorMaterialPreviewThread::WriteThumbnail(job, material, pixels);
            job.thumbnailsChanged.store(true);
        },
        false);
    if (!done)
        return false;
    // The state becomes 2 once the final pixels are in. A thumbnail cut short keeps its former
    // state, even if its first pass was shown, so NextStale finds it again.
    QorMaterialPreviewThread::WriteThumbnail(job, material, pixels);
    material.SetPreviewState(2);
    job.thumbnailsChanged.store(true);
    return true;
}

void RunThumbnail(Job& job) {
    std::vector<uint32_t> pixels(static_cast<size_t>(Job::kThumbnailSide) * Job::kThumbnailSide, 0xFF000000u);
    if (job.renderer != nullptr && job.resources != nullptr) {
        // Held while it renders: a deleted material goes only once the job has let it go.
        QorResource* found = job.resources->Find(job.materialId.load(), true);
        // An id that is unknown or belongs to another kind of resource renders nothing, and the
        // stale thumbnails follow all the same.
        if (auto* material = dynamic_cast<QorMaterial*>(found))
            RenderThumbnail(job, *material, pixels);
        if (found != nullptr)
            found->Release();
    }
    ChainStale(job);
}

QorMaterial* NextStale(const QorResourceManager& resources) {
    // One walk of the list: a count of the visible ones before each would cost a thousand stale
    // thumbnails hundreds of millions of steps.
    const std::vector<QorResource*> materials = resources.GetVisible(QorResource::kMaterial);
    // The first round looks for state 0, the second for anything but 2. With states 2, 1, 0 the
    // third material is returned first, the second after it, and then null.
    for (int32_t wanted : {0, 1}) {
        for (QorResource* resource : materials) {
            auto* material = dynamic_cast<QorMaterial*>(resource);
            if (material == nullptr)
                continue;
            const int32_t state = material->GetPreviewState();
            if (wanted == 0 ? state == 0 : state != 2)
                return material;
        }
    }
    return nullptr;
}

void RunStale(Job& job) {
    if (job.renderer == nullptr || job.resources == nullptr)
        return;
    std::vector<uint32_t> pixels(static_cast<size_t>(Job::kThumbnailSide) * Job::kThumbnailSide, 0xFF000000u);
    // Each thumbnail finished turns its material's state to 2, which lets the loop run out. The
    // list is fetched anew every time, so a material marked stale meanwhile is still picked up.
    while (QorMaterial* material = NextStale(*job.resources)) {
        if (!RenderThumbnail(job, *material, pixels))
            return;
    }
}

// The command is tested before the first wait, so one already written costs no delay. The time
// limit brings the loop round even without a wake.
void WaitForCommand(Job& job, std::mutex& wakeLock, std::condition_variable& wake) {
    std::unique_lock<std::mutex> lock(wakeLock);
    wake.wait_for(lock, std::chrono::milliseconds(Job::kPollMs),
                  [&] { return job.command.load() != Job::kCommandNone; });
}

} // namespace

QorMaterialPreviewThread::QorMaterialPreviewThread() = default;

QorMaterialPreviewThread::~QorMaterialPreviewThread() {
    Quit();
}

// Clamps each channel and cuts off the fraction: 0.5 gives 127, and anything from 1 up gives 255,
// so values brighter than 1 are lost to the second pass too.
uint32_t QorMaterialPreviewThread::PackColour(const QorColor& colour) {
    const auto byte = [](float v) {
        const float clamped = std::clamp(v, 0.0f, 1.0f);
        return static_cast<uint32_t>(clamped * 255.0f);
    };
    return byte(colour.a) << 24 | byte(colour.r) << 16 | byte(colour.g) << 8 | byte(colour.b);
}

void QorMaterialPreviewThread::WriteThumbnail(QorMaterialPreviewJob& job, QorMaterial& material,
                                              const std::vector<uint32_t>& pixels) {
    auto& preview = material.GetPreview();
    std::lock_guard<std::mutex> guard(job.imageLock);
    // Stores the bytes as blue, green, red, alpha. The loop ends at the shorter of the two
    // buffers, so a preview of another size is filled as far as it goes.
    for (size_t i = 0; i < pixels.size() && i * 4 + 3 < preview.size(); ++i) {
        const uint32_t p = pixels[i];
        preview[i * 4] = static_cast<uint8_t>(p);
        preview[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        preview[i * 4 + 2] = static_cast<uint8_t>(p >> 16);
        preview[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
}

void QorMaterialPreviewThread::PreviewThreadProc(QorMaterialPreviewJob& job, std::mutex& wakeLock,
                                                 std::condition_variable& wake) {
    QorReaderPause::MarkReaderThread();
    for (;;) {
        const int32_t command = job.command.load();
        switch (command) {
        case Job::kCommandNone:
            job.state.store(Job::kStateIdle);
            WaitForCommand(job, wakeLock, wake);
            break;
        case Job::kCommandQuit:
            // If the take fails, a newer command has replaced the quit and the next round deals
            // with that one instead.
            if (Take(job, command)) {
                job.state.store(Job::kStateEnded);
                return;
            }
            break;
        case Job::kCommandStop:
            if (Take(job, command)) {
                job.state.store(Job::kStateIdle);
                WaitForCommand(job, wakeLock, wake);
            }
            break;
        case Job::kCommandLarge:
        case Job::kCommandThumbnail:
        case Job::kCommandStale:
            // Busy before the command reads taken, so a pausing writer that sees it taken knows
            // the job is on.
            job.state.store(Job::kStateBusy);
            if (!Take(job, command))
                break;
            // A large preview asked for and cut short comes before the stale thumbnails. A job
            // that runs out of memory ends there, the thread waiting for the next command.
            try {
                // A stale command doubles as the way back to an interrupted large preview. Once
                // that is shown, its chained stale command finds none due and reaches the
                // thumbnails.
                if (command == Job::kCommandLarge || (command == Job::kCommandStale && LargeDue(job)))
                    RunLargePreview(job);
                else if (command == Job::kCommandThumbnail)
                    RunThumbnail(job);
                else
                    RunStale(job);
            } catch (const std::bad_alloc&) {
                job.outOfMemory.store(true);
            }
            // Busy until a later pass finds no command.
            break;
        default:
            break;
        }
    }
}

bool QorMaterialPreviewThread::StartPreviewThread(QorResourceManager* resources, QorMaterialPreviewRenderer* renderer,
                                                  CrashedQuery crashed) {
    if (started_)
        return false;
    // The job block is filled before the thread exists, so its first look finds everything in
    // place, and no command of an earlier run.
    job_.resources = resources;
    job_.renderer = renderer;
    crashed_ = std::move(crashed);
    job_.command.store(Job::kCommandNone);
    job_.state.store(Job::kStateIdle);
    started_ = QorWorkerThreads::StartGuarded(thread_, QorWorkerThreads::kPreviewThread,
                                              [this] { PreviewThreadProc(job_, wakeLock_, wake_); });
    if (started_)
        QorReaderPause::Register(this);
    return started_;
}

// Taking the lock for a moment makes sure the thread is either still ahead of its test, and will
// see the command, or already waiting and reached by the notify. The command must be stored before
// this call.
void QorMaterialPreviewThread::Wake() {
    { std::lock_guard<std::mutex> guard(wakeLock_); }
    wake_.notify_one();
}

void QorMaterialPreviewThread::SendPreviewCommand(int32_t command) {
    if (!started_)
        return;
    // Held until the command is taken, so a second caller cannot overwrite it. Returning means the
    // command was taken, not that its job is finished.
    std::lock_guard<std::mutex> guard(commandLock_);
    if (job_.state.load() == Job::kStateEnded)
        return;
    if (command == Job::kCommandLarge) {
        // The id is copied now, so a later SetPreviewMaterial does not change what this large
        // preview shows.
        job_.largeMaterialId.store(job_.materialId.load());
        job_.largeAsked.fetch_add(1);
    }
    job_.command.store(command);
    Wake();
    // A short yield, not a sleep: the thread takes it within one pixel.
    while (job_.command.load() != Job::kCommandNone && job_.state.load() != Job::kStateEnded && thread_.IsRunning() &&
           !IsCrashed())
        std::this_thread::yield();
}

// A thread that was not started, or was quit, reads as ended.
int32_t QorMaterialPreviewThread::GetPreviewState() const {
    return started_ ? job_.state.load() : static_cast<int32_t>(Job::kStateEnded);
}

void QorMaterialPreviewThread::SetPreviewMaterial(int32_t id) {
    job_.materialId.store(id);
}

void QorMaterialPreviewThread::Quit() {
    if (!started_)
        return;
    // Unregistered first, so the thread is out of the pausing writers' reach before it ends.
    QorReaderPause::Unregister(this);
    SendPreviewCommand(Job::kCommandQuit);
    while (job_.state.load() != Job::kStateEnded && thread_.IsRunning() && !IsCrashed())
        std::this_thread::yield();
    // A crashed thread never returns: it is left to the crash report rather than joined.
    if (!IsCrashed() || !thread_.IsRunning())
        thread_.Join();
    started_ = false;
}

void QorMaterialPreviewThread::PauseReading() {
    if (!started_ || job_.state.load() == Job::kStateEnded)
        return;
    // An idle thread with nothing waiting is left alone, and ResumeIfPaused then has nothing to
    // resume. Otherwise the loop takes the stop between jobs, so when the send returns from a
    // running thread the cut job has let go of what it was reading.
    if (job_.state.load() == Job::kStateBusy || job_.command.load() != Job::kCommandNone) {
        paused_.store(true);
        SendPreviewCommand(Job::kCommandStop);
    }
}

bool QorMaterialPreviewThread::ResumeIfPaused() {
    // The exchange clears the flag as it reads it, so one pause leads to one resume even with
    // several callers.
    if (!paused_.exchange(false))
        return false;
    // A stale command is enough, as it takes up a large preview cut short before the thumbnails.
    // If the thread is busy again, nothing is sent, so the job it is on is not cut off; the result
    // is true all the same.
    if (GetPreviewState() == Job::kStateIdle)
        SendPreviewCommand(Job::kCommandStale);
    return true;
}
