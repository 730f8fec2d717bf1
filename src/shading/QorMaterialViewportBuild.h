#pragma once

#include "core/QorReaderPause.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QorTexture;

// The viewport images of one or more materials, built on a thread of their own so that the
// interface never waits for them. Each image goes into the build's own buffer; the interface takes
// finished ones and hands them to their materials, since the views read a material's pixels while
// they paint. A writer's pause or a cancel stops the build after the row in progress; the rows done
// stay.
class QorMaterialViewportBuild : public QorReaderPause::Reader {
public:
    struct Job {
        int32_t materialId = -1;
        // Null: the placeholder picture.
        const QorTexture* texture = nullptr;
        int32_t size = 0;
        std::vector<uint32_t> pixels;
    };

    // single: progress counts the rows of the one image, otherwise the images done.
    QorMaterialViewportBuild(std::vector<Job> jobs, bool single);
    ~QorMaterialViewportBuild() override;
    QorMaterialViewportBuild(const QorMaterialViewportBuild&) = delete;
    QorMaterialViewportBuild& operator=(const QorMaterialViewportBuild&) = delete;

    void Cancel() { cancel_ = true; }
    bool IsCancelRequested() const { return cancel_; }
    bool IsFinished() const { return finished_; }
    bool WasCanceled() const { return canceled_; }
    // 0..1000.
    int32_t GetProgress() const { return progress_; }
    // The next finished image, in order; false when none is waiting.
    bool TakeFinished(Job& job);
    void Join();

    void PauseReading() override;

    // Called on the build's thread after every row (tests stand in for a user there).
    static void SetRowHook(std::function<void(int32_t row)> hook);

private:
    void Run();

    std::vector<Job> jobs_;
    bool single_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> canceled_{false};
    std::atomic<int32_t> progress_{0};
    std::mutex lock_;
    std::deque<Job> done_;
    std::mutex joinLock_;
    std::thread thread_;
};
