#include "platform/QorParallelFor.h"

#include "platform/QorThread.h"
#include "platform/QorWorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// Each pool thread is this name followed by its number from 1.
constexpr const char* kParallelThread = "Vantor Worker ";
// How long a worker stays awake after a loop for the next, and the caller for the last blocks.
constexpr std::chrono::microseconds kAwake{200};

// A loop in flight: blocks are claimed by counter, so whoever is free takes the next one.
struct Loop {
    const std::function<void(size_t, size_t)>* body = nullptr;
    size_t count = 0;
    size_t block = 0;
    size_t blocks = 0;
    int32_t helpers = 0; // workers that may take part
    std::atomic<size_t> next{0};
    std::mutex errorLock;
    std::exception_ptr error;

    void Work() {
        for (;;) {
            const size_t b = next.fetch_add(1, std::memory_order_relaxed);
            if (b >= blocks)
                return;
            const size_t begin = b * block;
            const size_t end = std::min(count, begin + block);
            try {
                (*body)(begin, end);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorLock);
                if (!error)
                    error = std::current_exception();
            }
        }
    }
};

thread_local bool insideLoop = false;

class Pool {
public:
    // One loop at a time; a second caller runs its loop alone rather than wait.
    std::mutex callLock;

    void Run(Loop& loop) {
        Start(loop.helpers);
        {
            std::lock_guard<std::mutex> lock(lock_);
            current_ = &loop;
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        loop.Work();
        std::unique_lock<std::mutex> lock(lock_);
        // Blocks are all claimed once the caller's Work returns; wait for those still running,
        // awake at first, as the last blocks end about together.
        current_ = nullptr;
        lock.unlock();
        SpinWhile([this] { return busy_.load(std::memory_order_acquire) != 0; });
        lock.lock();
        idle_.wait(lock, [this] { return busy_.load(std::memory_order_relaxed) == 0; });
    }

private:
    void Start(int32_t wanted) {
        while (static_cast<int32_t>(threads_.size()) < wanted) {
            auto thread = std::make_unique<QorThread>();
            const int32_t index = static_cast<int32_t>(threads_.size());
            const std::string name = kParallelThread + std::to_string(index + 1);
            if (!QorWorkerThreads::StartGuarded(*thread, name.c_str(), [this, index] { Serve(index); }))
                return; // fewer helpers: the blocks are shared by those there are
            threads_.push_back(std::move(thread));
        }
    }

    void Serve(int32_t index) {
        insideLoop = true;
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            // Loops come in runs (a drag step is a dozen), and a thread woken from its sleep takes
            // tens of microseconds to start: wait for the next loop awake a short while first.
            lock.unlock();
            SpinWhile([&] { return generation_.load(std::memory_order_acquire) == seen; });
            lock.lock();
            wake_.wait(lock, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
            seen = generation_.load(std::memory_order_relaxed);
            Loop* loop = current_;
            if (loop == nullptr || index >= loop->helpers)
                continue;
            busy_.fetch_add(1, std::memory_order_relaxed);
            lock.unlock();
            loop->Work();
            lock.lock();
            if (busy_.fetch_sub(1, std::memory_order_release) == 1)
                idle_.notify_all();
        }
    }

    // Spins while waiting() holds, for at most kAwake; the caller then sleeps on its condition.
    template <typename Waiting> static void SpinWhile(Waiting&& waiting) {
        const auto until = std::chrono::steady_clock::now() + kAwake;
        for (uint32_t n = 1; waiting(); ++n) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if ((n & 255) == 0 && std::chrono::steady_clock::now() > until)
                return;
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    Loop* current_ = nullptr;
    // Changed under lock_, read awake without it.
    std::atomic<uint64_t> generation_{0};
    std::atomic<int32_t> busy_{0};
    std::vector<std::unique_ptr<QorThread>> threads_;
};

// Never destroyed: its threads stay parked until the process ends.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

std::atomic<int32_t> chosenThreads{0};

// The processors this process may run on (a program started under taskset gets fewer than the
// machine has): more threads than that would only take turns on them.
int32_t UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    return std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
}

} // namespace

int32_t QorParallel::ThreadCount() {
    const int32_t chosen = chosenThreads.load(std::memory_order_relaxed);
    if (chosen > 0)
        return chosen;
    static const int32_t usable = UsableProcessors();
    return usable;
}

void QorParallel::SetThreadCount(int32_t count) {
    chosenThreads.store(std::max(count, 0), std::memory_order_relaxed);
}

void QorParallel::For(size_t count, size_t grain, const std::function<void(size_t, size_t)>& body) {
    if (count == 0)
        return;
    grain = std::max<size_t>(grain, 1);
    const int32_t threads = ThreadCount();
    if (count <= grain || threads <= 1 || insideLoop) {
        body(0, count);
        return;
    }
    Pool& pool = ThePool();
    std::unique_lock<std::mutex> call(pool.callLock, std::try_to_lock);
    if (!call.owns_lock()) {
        body(0, count);
        return;
    }
    Loop loop;
    loop.body = &body;
    loop.count = count;
    // About eight blocks a thread, so a slow block (or a thread the system set aside a while) does
    // not hold the others up.
    const size_t parts = static_cast<size_t>(threads) * 8;
    loop.block = std::max(grain, (count + parts - 1) / parts);
    loop.blocks = (count + loop.block - 1) / loop.block;
    loop.helpers = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(threads - 1), loop.blocks - 1));
    struct Inside {
        Inside() { insideLoop = true; }
        ~Inside() { insideLoop = false; }
    } inside;
    pool.Run(loop);
    if (loop.error)
        std::rethrow_exception(loop.error);
}
